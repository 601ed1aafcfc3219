// Print sinks and the formatted-print engine.
#pragma once

#include <cstdarg>

#include "py/compressed.h"
#include "py/obj.h"

typedef void (*kt_print_strn_t)(void *data, const char *str, size_t len);

struct kt_print_t {
    void *data;
    kt_print_strn_t print_strn;
};

// A sink with the separators used by JSON output.
struct kt_print_ext_t {
    kt_print_t base;
    const char *item_separator;
    const char *key_separator;
};

// Flags of the padding and number printers.
#define KT_PRINT_LEFT (0x001)
#define KT_PRINT_PLUS (0x002)
#define KT_PRINT_SPACE (0x004)
#define KT_PRINT_PREFIX (0x008)
#define KT_PRINT_ZERO_AFTER_SIGN (0x010)
#define KT_PRINT_CENTER (0x020)
#define KT_PRINT_PERCENT (0x040)
#define KT_PRINT_OCTAL_O (0x080)
#define KT_PRINT_FORCE_POINT (0x100)
#define KT_PRINT_SEP_SHIFT (9) // bits 9-16: thousands separator, 0 for none
// Decimal numbers group digits by 3; zero padding must continue that grouping.
#define KT_PRINT_SEP_GROUP_3 (0x20000)

extern const kt_print_t kt_plat_print;       // the console, LF sent as CR LF
extern const kt_print_t kt_sys_stdout_print; // follows sys.stdout
extern const kt_print_t kt_stderr_print;     // standard error: the console on the board

// The console's cooked output (provided by the console layer).
void kt_hal_stdout_tx_strn_cooked(const char *str, size_t len);
// Standard error; the console unless a port provides its own (the host runner does).
void kt_hal_stderr_tx_strn_cooked(const char *str, size_t len);

int kt_print_str(const kt_print_t *print, const char *str);
int kt_print_strn(const kt_print_t *print, const char *str, size_t len, unsigned int flags, char fill, int width);
int kt_print_kt_int(const kt_print_t *print, kt_obj_t x, unsigned int base, int base_char, unsigned int flags,
                    char fill, int width, int prec);
int kt_print_float(const kt_print_t *print, char fmt, unsigned int flags, char fill, kt_float_t f, int width,
                   int prec);

int kt_printf(const kt_print_t *print, const char *fmt, ...);
int kt_vprintf(const kt_print_t *print, const char *fmt, va_list args);
int kt_cprintf(const kt_print_t *print, const compressed_string *compressed_fmt, ...);
int kt_vcprintf(const kt_print_t *print, const compressed_string *compressed_fmt, va_list args);
