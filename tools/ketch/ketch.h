// The host runner's pieces: options, the outer heap and the program run.
#pragma once

#include <cstddef>

struct ketch_options_t {
    size_t heap_bytes = 1024 * 1024;          // the first heap area
    size_t heap_limit_bytes = 1024u << 20;    // how far the heap may grow beyond it, in total
    size_t pystack_bytes = 256 * 1024;
    const char *file = nullptr;               // null: -c or standard input
    const char *code = nullptr;               // -c CODE
    int argc = 0;                             // the program's own arguments (sys.argv)
    char **argv = nullptr;
};

// The outer heap: the host's allocator, limited to limit_bytes in use at once.
void host_heap_init(size_t limit_bytes);

// Mounts the host's directories at "/" (relative paths from the working directory).
void host_volume_mount();

// Runs the program on the calling thread and returns the process exit status.
int ketch_run_program(const ketch_options_t &options);
