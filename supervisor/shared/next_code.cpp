// The next-code configuration block.

#include "supervisor/shared/next_code.h"

#include <cstring>

#include "ports/zephyr/supervisor/port_heap.h"

// Null when nothing is configured. Otherwise it owns one port_malloc block whose name and
// directory pointers point into that same block, so a single port_free releases everything.
supervisor_next_code_info_t *next_code_configuration = nullptr;

void supervisor_free_next_code(void) {
    if (next_code_configuration != nullptr) {
        port_free(next_code_configuration);
        next_code_configuration = nullptr;
    }
}

bool supervisor_set_next_code(const char *filename, const char *working_directory, uint8_t options,
                              size_t *block_size) {
    // The old block goes before the arguments are read, so neither string may point into it. If
    // the allocation below fails, no configuration is left.
    supervisor_free_next_code();
    size_t name_length = strlen(filename);
    if (options == 0 && name_length == 0) {
        return true;
    }
    // For "main.py" with directory "/lib" the block is the header plus 8 plus 5 bytes, terminators
    // included.
    size_t size = sizeof(supervisor_next_code_info_t) + name_length + 1;
    size_t directory_length = working_directory != nullptr ? strlen(working_directory) : 0;
    if (working_directory != nullptr) {
        size += directory_length + 1;
    }
    *block_size = size;
    char *block = (char *)port_malloc(size, false);
    if (block == nullptr) {
        return false;
    }
    supervisor_next_code_info_t *info = (supervisor_next_code_info_t *)block;
    char *name = block + sizeof(supervisor_next_code_info_t);
    memcpy(name, filename, name_length + 1);
    info->filename = name;
    info->working_directory = nullptr;
    if (working_directory != nullptr) {
        char *directory = name + name_length + 1;
        memcpy(directory, working_directory, directory_length + 1);
        info->working_directory = directory;
    }
    // This bit keeps the block past the end of the run that set it; run_next_code_file clears it
    // when the next run takes the block up.
    info->options = options | SUPERVISOR_NEXT_CODE_OPT_NEWLY_SET;
    next_code_configuration = info;
    return true;
}
