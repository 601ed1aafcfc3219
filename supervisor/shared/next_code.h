// The next-code configuration: which file the next program run starts, and whether it stays
// set after runs that end well, badly or by a reload. It lives in the port heap, outside every
// interpreter heap.
#pragma once

#include <cstddef>
#include <cstdint>

#define SUPERVISOR_NEXT_CODE_OPT_RELOAD_ON_SUCCESS (0x01)
#define SUPERVISOR_NEXT_CODE_OPT_RELOAD_ON_ERROR (0x02)
#define SUPERVISOR_NEXT_CODE_OPT_STICKY_ON_SUCCESS (0x04)
#define SUPERVISOR_NEXT_CODE_OPT_STICKY_ON_ERROR (0x08)
#define SUPERVISOR_NEXT_CODE_OPT_STICKY_ON_RELOAD (0x10)
#define SUPERVISOR_NEXT_CODE_OPT_NEWLY_SET (0x20)

// One block: this header, then the file name and the directory, each NUL-terminated.
struct supervisor_next_code_info_t {
    uint8_t options;
    const char *working_directory; // null: stay where the run starts
    const char *filename;          // may be empty: the standard names
};

extern supervisor_next_code_info_t *next_code_configuration;

// Replaces the configuration (none when options is 0 and the name is empty). False when the
// block could not be allocated; *block_size then holds its size.
bool supervisor_set_next_code(const char *filename, const char *working_directory, uint8_t options,
                              size_t *block_size);
void supervisor_free_next_code(void);
