// Running Python source for the run cycle, and the two prompts on the console: the friendly
// prompt for people and the raw prompt for programs on the host.
#pragma once

#include <cstdint>

#include "py/obj.h"
#include "py/parse.h"

// How a run ended.
#define EXEC_RESULT_EXCEPTION (1)
#define EXEC_RESULT_KEYBOARD_INTERRUPT (130)
#define EXEC_RESULT_SYSTEM_EXIT (0x100) // OR-ed with the exit status (0-255)
#define EXEC_RESULT_RELOAD (0x800)

// Options of parse_compile_execute.
#define EXEC_OPT_PRINT_EOT (0x01)
#define EXEC_OPT_IS_REPL (0x04)
#define EXEC_OPT_SOURCE_TEXT (0x10)     // source is a vstr_t
#define EXEC_OPT_SOURCE_FILENAME (0x20) // source is a NUL-terminated file name
#define EXEC_OPT_SOURCE_READER (0x40)   // source is a kt_reader_t
#define EXEC_OPT_NO_INTERRUPT (0x80)

struct pyexec_result_t {
    int return_code;
    kt_obj_t exception;
    int exception_line; // innermost traceback entry, -1 when none
    char exception_filename[33];
};

typedef enum : uint8_t {
    PYEXEC_MODE_FRIENDLY_REPL = 0,
    PYEXEC_MODE_RAW_REPL = 1,
} pyexec_mode_kind_t;

// The prompt kind; it outlives interpreter instances.
extern pyexec_mode_kind_t pyexec_mode_kind;

// Never lets an exception escape: errors are printed and become the result code.
int parse_compile_execute(const void *source, kt_parse_input_kind_t input_kind, unsigned options,
                          pyexec_result_t *result);
int pyexec_file(const char *filename, pyexec_result_t *result);
int pyexec_friendly_repl(void);
// Reads and drops console input up to the Ctrl-C or Ctrl-D that ends what is being sent (the
// rest of a paste or a command that cannot be taken); returns that byte, or Ctrl-C when an
// exception stopped the reading.
int pyexec_drop_input_to_end(void);
int pyexec_raw_repl(void);
