// The host runner's pieces: options, the outer heap and the program run.
#pragma once

#include <cstddef>

struct kt_obj_dict_t;

struct ketch_options_t {
    size_t heap_bytes = 1024 * 1024;          // the first heap area
    size_t heap_limit_bytes = 1024u << 20;    // how far the heap may grow beyond it, in total
    size_t pystack_bytes = 256 * 1024;
    size_t stack_bytes = 64u << 20;           // the interpreter thread's machine stack
    const char *file = nullptr;               // null: -c or standard input
    const char *code = nullptr;               // -c CODE
    int argc = 0;                             // the program's own arguments (sys.argv)
    char **argv = nullptr;
};

// Sets the recursion guard from the calling thread's stack, leaving room below the limit for the
// deepest native frames between two checks.
void host_stack_guard_set();

// The outer heap: the host's allocator, limited to limit_bytes in use at once.
void host_heap_init(size_t limit_bytes);

// Mounts the host's directories at "/" (relative paths from the working directory).
void host_volume_mount();

// A program file that is a precompiled module: loads it into main_dict (raising OSError when it
// cannot be read, before have_program is set) and runs it there.
bool ketch_is_kty(const char *file);
void ketch_run_kty(const char *file, kt_obj_dict_t *main_dict, volatile bool *have_program);

// Runs the program on the calling thread and returns the process exit status.
int ketch_run_program(const ketch_options_t &options);
