// ketch [--heap SIZE] [--heap-limit SIZE] [--pystack SIZE] [--stack SIZE] [FILE [ARG...] | -c CODE | -]
//
// Runs a Python program with the Ketch core; a FILE ending in .kty is a precompiled module
// (ketch-compile) and runs as the source it was compiled from would. Exit status: 0 for a normal end, 1 for an uncaught
// exception, 130 for KeyboardInterrupt, the code of SystemExit; 2 for a usage error or a
// program file that cannot be read.

#include <pthread.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/ketch/ketch.h"

namespace {

// The interpreter's thread gets a stack of known bounds (large by default): the recursion guard
// works from its top and its size.
constexpr size_t MIN_STACK_BYTES = 64 * 1024;

void usage() {
    std::fprintf(stderr,
                 "usage: ketch [--heap SIZE] [--heap-limit SIZE] [--pystack SIZE] [--stack SIZE]\n"
                 "             [FILE [ARG...] | -c CODE | -]\n"
                 "  --heap SIZE        first heap area (default 1M)\n"
                 "  --heap-limit SIZE  most memory the heap may take in all (default 1G)\n"
                 "  --pystack SIZE     Python frame stack (default 256K)\n"
                 "  --stack SIZE       machine stack of the interpreter (default 64M)\n"
                 "FILE may be a precompiled module (.kty).\n"
                 "SIZE is bytes, or a number followed by K, M or G.\n");
}

bool parse_size(const char *text, size_t *out) {
    char *end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(text, &end, 10);
    if (end == text || errno != 0) {
        return false;
    }
    unsigned long long scale = 1;
    if (*end == 'K' || *end == 'k') {
        scale = 1024, ++end;
    } else if (*end == 'M' || *end == 'm') {
        scale = 1024 * 1024, ++end;
    } else if (*end == 'G' || *end == 'g') {
        scale = 1024 * 1024 * 1024, ++end;
    }
    if (*end != '\0' || v > (0xffffffffull / scale)) {
        return false;
    }
    *out = (size_t)(v * scale);
    return true;
}

// Returns false on a usage error.
bool parse_options(int argc, char **argv, ketch_options_t *o) {
    int i = 1;
    for (; i < argc; ++i) {
        const char *a = argv[i];
        size_t *size_target = nullptr;
        if (std::strcmp(a, "--heap") == 0) {
            size_target = &o->heap_bytes;
        } else if (std::strcmp(a, "--heap-limit") == 0) {
            size_target = &o->heap_limit_bytes;
        } else if (std::strcmp(a, "--pystack") == 0) {
            size_target = &o->pystack_bytes;
        } else if (std::strcmp(a, "--stack") == 0) {
            size_target = &o->stack_bytes;
        } else if (std::strcmp(a, "-c") == 0) {
            if (i + 1 >= argc) {
                return false;
            }
            o->code = argv[++i];
            ++i;
            break;
        } else if (std::strcmp(a, "-") == 0) {
            ++i;
            break;
        } else if (a[0] == '-') {
            return false;
        } else {
            o->file = a;
            ++i;
            break;
        }
        if (i + 1 >= argc || !parse_size(argv[++i], size_target)) {
            return false;
        }
    }
    o->argc = argc - i;
    o->argv = argv + i;
    return o->heap_bytes >= 8 * 1024 && o->pystack_bytes >= 1024 && o->stack_bytes >= MIN_STACK_BYTES &&
           o->heap_limit_bytes >= o->heap_bytes;
}

struct run_t {
    ketch_options_t options;
    int status;
};

void *interpreter_thread(void *arg) {
    run_t *run = (run_t *)arg;
    run->status = ketch_run_program(run->options);
    return nullptr;
}

} // namespace

int main(int argc, char **argv) {
    run_t run;
    if (!parse_options(argc, argv, &run.options)) {
        usage();
        return 2;
    }
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, run.options.stack_bytes);
    pthread_t thread;
    if (pthread_create(&thread, &attr, interpreter_thread, &run) != 0) {
        std::fprintf(stderr, "ketch: cannot start the interpreter thread\n");
        return 2;
    }
    pthread_attr_destroy(&attr);
    pthread_join(thread, nullptr);
    std::fflush(stdout);
    return run.status;
}
