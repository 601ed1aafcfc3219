// The formatted-print engine and the padding and number printers.

#include "py/print.h"

#include <cstdio>
#include <cstring>

#include "py/misc.h"
#include "py/modsys.h"
#include "py/stream.h"
#include "py/objint.h"

#if __has_include("py/formatfloat.h")
#include "py/formatfloat.h"
#define KT_HAVE_FORMAT_FLOAT 1
#else
#define KT_HAVE_FORMAT_FLOAT 0
#endif

namespace {

// Ignores data, which is why both printer objects below can carry a null data pointer.
void plat_print_strn(void *data, const char *str, size_t len) {
    (void)data;
    kt_hal_stdout_tx_strn_cooked(str, len);
}

// Whatever a program made sys.stdout, else the console.
void sys_stdout_print_strn(void *data, const char *str, size_t len) {
    kt_obj_t replaced = KT_STATE_VM(sys_mutable)[KT_SYS_MUTABLE_STDOUT];
    if (replaced == KT_OBJ_NULL) {
        plat_print_strn(data, str, len);
    } else {
        kt_object_write_adaptor(KT_OBJ_TO_PTR(replaced), str, len);
    }
}

const char pad_spaces[] = "                ";
const char pad_zeros[] = "0000000000000000";
// Must equal the length of both strings above, since write_pad sends up to this many characters
// from them in one call.
constexpr int PAD_CHUNK = 16;

// How one kind of padding is produced. A null text means there is no ready-made run and the fill
// character is sent one at a time.
struct pad_text {
    const char *text; // repeating text
    int period;       // its length; a separator sits at offset period - 1 when grouped
    bool grouped;
};

// The separator character travels inside flags, in the eight bits from KT_PRINT_SEP_SHIFT up. It
// matters only for '0' fill; spaces and other fills are never grouped.
pad_text choose_pad(char fill, unsigned int flags) {
    char sep = (char)((flags >> KT_PRINT_SEP_SHIFT) & 0xff);
    if (fill == ' ') {
        return {pad_spaces, PAD_CHUNK, false};
    }
    if (fill == '0' && sep == 0) {
        return {pad_zeros, PAD_CHUNK, false};
    }
    if (fill == '0') {
        if (sep == ',') {
            return {"000,", 4, true};
        }
        // Decimal digits group by 3, the other bases by 4.
        return (flags & KT_PRINT_SEP_GROUP_3) ? pad_text{"000_", 4, true} : pad_text{"0000_", 5, true};
    }
    return {nullptr, 1, false};
}

// Writes count padding characters that start at field_pos in a field of field_width; grouped
// padding keeps a separator at every period-th position counted from the field's right end.
void write_pad(const kt_print_t *print, const pad_text &pad, char fill, int count, int field_pos, int field_width) {
    if (pad.text == nullptr) {
        for (int i = 0; i < count; ++i) {
            print->print_strn(print->data, &fill, 1);
        }
        return;
    }
    if (!pad.grouped) {
        while (count > 0) {
            int n = count < pad.period ? count : pad.period;
            print->print_strn(print->data, pad.text, (size_t)n);
            count -= n;
        }
        return;
    }
    int p = pad.period;
    // Finds where in the pattern the first character falls, so that the pattern ends flush with
    // the field's right end. With "000," and field_width 6 at position 0, (3 - 6) % 4 is -3, which
    // becomes 1, giving "00,000". C++ keeps the dividend's sign in %, hence the extra + p and
    // second % p.
    int offset = (((p - 1 - field_width + field_pos) % p) + p) % p;
    while (count > 0) {
        // Only the first piece may start inside the pattern; later ones start at offset 0.
        int n = p - offset;
        if (n > count) {
            n = count;
        }
        print->print_strn(print->data, pad.text + offset, (size_t)n);
        count -= n;
        offset = 0;
    }
}

// Formats an unsigned machine word into buf (at least 16 bytes); returns the text's start.
char *format_uint(char *buf_end, kt_uint_t v, unsigned base, char base_char) {
    // Digits come out lowest first, so they are written backwards from buf_end. No terminator is
    // added; callers take the length as buf_end minus the returned pointer.
    char *p = buf_end;
    // Testing after the body makes zero print as "0" rather than as an empty text.
    do {
        unsigned d = v % base;
        *--p = (char)(d < 10 ? '0' + d : base_char + d - 10);
        v /= base;
    } while (v != 0);
    return p;
}

// A negative prec means no limit, and one beyond the text's length changes nothing. The cut counts
// bytes and happens before padding, so width applies to the shortened text.
int print_text_cut(const kt_print_t *print, const char *text, size_t len, int prec, unsigned int flags, char fill,
                   int width) {
    if (prec >= 0 && (size_t)prec < len) {
        len = (size_t)prec;
    }
    return kt_print_strn(print, text, len, flags, fill, width);
}

int format_float_text(char *buf, size_t size, char fmt, int prec, kt_float_t f, char sign) {
#if KT_HAVE_FORMAT_FLOAT
    return kt_format_float(buf, size, fmt, prec, f, sign);
#else
    // Builds a printf conversion piece by piece: sign '+' and fmt 'f' give "%+.*f", with the
    // precision passed as an argument.
    char conversion[8] = "%";
    size_t k = 1;
    if (sign) {
        conversion[k++] = sign;
    }
    conversion[k++] = '.';
    conversion[k++] = '*';
    conversion[k++] = fmt;
    conversion[k] = '\0';
    // A negative precision becomes 6 and one above 20 becomes 20. snprintf returns the length the
    // whole text would have had, which can exceed size; kt_print_float cuts it back.
    return std::snprintf(buf, size, conversion, prec < 0 ? 6 : (prec > 20 ? 20 : prec), (double)f);
#endif
}

// Puts sep between groups of three in the integer digits of a number's text, in place (buf has
// room for a separator per three of its at most 32 characters). Gives the new length and the
// digits' bounds; false for a text without them (inf, nan).
bool group_integer_digits(char *buf, int *len, char sep, int *start, int *end) {
    int i = 0;
    while (i < *len && (buf[i] == '-' || buf[i] == '+' || buf[i] == ' ')) {
        ++i;
    }
    int j = i;
    while (j < *len && buf[j] >= '0' && buf[j] <= '9') {
        ++j;
    }
    if (j == i) {
        return false;
    }
    // One separator for every full group of three that still has a digit to its left: 3 digits
    // need 0, 4 to 6 need 1, 7 need 2.
    int n_seps = (j - i - 1) / 3;
    // Moves the fraction, exponent or suffix out of the way first; the + 1 takes the terminator
    // along.
    std::memmove(buf + j + n_seps, buf + j, (size_t)(*len - j + 1));
    // Copies from right to left, so no digit is overwritten before it has been moved. For
    // "1234567.5" the tail moves from index 7 to 9 and the result is "1,234,567.5". The from > i
    // test keeps a separator from landing ahead of the first digit.
    for (int from = j - 1, to = j + n_seps - 1, run = 0; from >= i; --from, --to) {
        buf[to] = buf[from];
        if (++run == 3 && from > i) {
            buf[--to] = sep;
            run = 0;
        }
    }
    *len += n_seps;
    *start = i;
    *end = j + n_seps;
    return true;
}

void stderr_print_strn(void *data, const char *str, size_t len) {
    (void)data;
    kt_hal_stderr_tx_strn_cooked(str, len);
}

} // namespace

// The board has one console: standard error is standard output unless the port says otherwise.
__attribute__((weak)) void kt_hal_stderr_tx_strn_cooked(const char *str, size_t len) {
    kt_hal_stdout_tx_strn_cooked(str, len);
}

constinit const kt_print_t kt_plat_print = {nullptr, plat_print_strn};
constinit const kt_print_t kt_stderr_print = {nullptr, stderr_print_strn};
// sys.stdout: the console, or the object a program put in its place.
constinit const kt_print_t kt_sys_stdout_print = {nullptr, sys_stdout_print_strn};

int kt_print_str(const kt_print_t *print, const char *str) {
    size_t len = std::strlen(str);
    if (len != 0) {
        print->print_strn(print->data, str, len);
    }
    return (int)len;
}

// Pads str to width and returns the characters written, which may exceed width. Text longer than
// width is written whole, and a zero fill stands for a space. Left and right padding share one
// field, so grouped zeros line up on both sides of the text.
int kt_print_strn(const kt_print_t *print, const char *str, size_t len, unsigned int flags, char fill, int width) {
    if (fill == 0) {
        fill = ' ';
    }
    int pad = width - (int)len;
    int left = 0, right = 0;
    pad_text text = {nullptr, 1, false};
    if (pad > 0) {
        text = choose_pad(fill, flags);
        // At such a width the leftmost position would hold a separator, so the field grows by one.
        // Text "1" with "000," padding and width 8 gives "0,000,001", and 9 is returned.
        if (text.grouped && width % text.period == 0) {
            ++pad; // the field never begins with a separator
            ++width;
        }
        if (flags & KT_PRINT_CENTER) {
            // An odd amount leaves the extra character on the right: 5 splits into 2 and 3.
            left = pad / 2;
            right = pad - left;
        } else if (flags & KT_PRINT_LEFT) {
            right = pad;
        } else {
            left = pad;
        }
    }
    int field = left + (int)len + right;
    write_pad(print, text, fill, left, 0, field);
    if (len != 0) {
        print->print_strn(print->data, str, len);
    }
    write_pad(print, text, fill, right, left + (int)len, field);
    return field;
}

int kt_print_kt_int(const kt_print_t *print, kt_obj_t x, unsigned int base, int base_char, unsigned int flags,
                    char fill, int width, int prec) {
    if (!kt_obj_is_small_int(x) && !kt_obj_is_exact_type(x, &kt_type_int)) {
        x = kt_obj_new_int(kt_obj_get_int(x));
    }
    if (!(flags & (KT_PRINT_LEFT | KT_PRINT_CENTER)) && fill == '0') {
        if (prec > width) {
            width = prec;
        }
        prec = 0;
    }
    bool negative = kt_obj_int_sign(x) < 0;
    char prefix[4];
    size_t prefix_len = 0;
    if (!negative) {
        if (flags & KT_PRINT_PLUS) {
            prefix[prefix_len++] = '+';
        } else if (flags & KT_PRINT_SPACE) {
            prefix[prefix_len++] = ' ';
        }
    }
    size_t sign_len = prefix_len;
    if (flags & KT_PRINT_PREFIX) {
        if (base == 2) {
            prefix[prefix_len++] = '0';
            prefix[prefix_len++] = (char)(base_char + 1);
        } else if (base == 8) {
            prefix[prefix_len++] = '0';
            if (flags & KT_PRINT_OCTAL_O) {
                prefix[prefix_len++] = (char)(base_char + 14);
            }
        } else if (base == 16) {
            prefix[prefix_len++] = '0';
            prefix[prefix_len++] = (char)(base_char + 23);
        }
    }
    prefix[prefix_len] = '\0';
    if (prec > 1) {
        flags |= KT_PRINT_ZERO_AFTER_SIGN;
    }
    if (base == 10) {
        flags |= KT_PRINT_SEP_GROUP_3;
    }
    char comma = (char)((flags >> KT_PRINT_SEP_SHIFT) & 0xff);
    char stack_buf[16];
    char *buf = stack_buf;
    size_t buf_size = sizeof(stack_buf);
    size_t fmt_size = 0;
    int written = 0;
    if (flags & KT_PRINT_ZERO_AFTER_SIGN) {
        char *digits = kt_obj_int_formatted(&buf, &buf_size, &fmt_size, x, (int)base, nullptr, (char)base_char, comma);
        char sign[2] = {0, 0};
        size_t n_sign = 0;
        if (*digits == '-') {
            sign[n_sign++] = '-';
            ++digits;
            --fmt_size;
        } else if (sign_len != 0) {
            sign[n_sign++] = prefix[0];
        }
        const char *letters = prefix + sign_len;
        size_t n_letters = prefix_len - sign_len;
        if (prec > 1) {
            size_t body = (fmt_size > (size_t)prec ? fmt_size : (size_t)prec) + n_sign + n_letters;
            int spaces = width > 0 && (size_t)width > body ? width - (int)body : 0;
            if (!(flags & KT_PRINT_LEFT)) {
                written += kt_print_strn(print, "", 0, 0, ' ', spaces);
            }
            written += kt_print_strn(print, sign, n_sign, 0, ' ', 0);
            written += kt_print_strn(print, letters, n_letters, 0, ' ', 0);
            written += kt_print_strn(print, digits, fmt_size, 0, '0', prec);
            if (flags & KT_PRINT_LEFT) {
                written += kt_print_strn(print, "", 0, 0, ' ', spaces);
            }
        } else {
            written += kt_print_strn(print, sign, n_sign, 0, ' ', 0);
            written += kt_print_strn(print, letters, n_letters, 0, ' ', 0);
            written += kt_print_strn(print, digits, fmt_size, flags, fill, width - (int)(n_sign + n_letters));
        }
    } else {
        char *text = kt_obj_int_formatted(&buf, &buf_size, &fmt_size, x, (int)base, prefix, (char)base_char, comma);
        written = kt_print_strn(print, text, fmt_size, flags, fill, width);
    }
    if (buf != stack_buf) {
        m_del(char, buf, buf_size);
    }
    return written;
}

int kt_print_float(const kt_print_t *print, char fmt, unsigned int flags, char fill, kt_float_t f, int width,
                   int prec) {
    // Room for 32 characters and a terminator, then for ".0" and '%', then for separators, of
    // which 32 digits need at most 10.
    char buf[33 + 3 + 16];
    char sign = (flags & KT_PRINT_PLUS) ? '+' : (flags & KT_PRINT_SPACE) ? ' ' : 0;
    int len = format_float_text(buf, 33, fmt, prec, f, sign);
    if (len < 0) {
        len = 0;
    }
    // The formatter may report more characters than it could store; only the first 32 are used.
    if (len > 32) {
        len = 32;
    }
    buf[len] = '\0';
    // Makes a whole number still look like a float: "5" becomes "5.0". A text with a point or an
    // exponent stays as it is, and the 'n' in the set exempts "inf" and "nan".
    if ((flags & KT_PRINT_FORCE_POINT) && std::strpbrk(buf, ".en") == nullptr) {
        buf[len++] = '.';
        buf[len++] = '0';
    }
    if (flags & KT_PRINT_PERCENT) {
        buf[len++] = '%';
    }
    buf[len] = '\0';
    unsigned int sep_flags = flags & (0xffu << KT_PRINT_SEP_SHIFT);
    // Padding is plain unless zeros continue the integer digits' groups.
    flags &= ~sep_flags;
    int digits = 0, point = 0;
    // The order of the tests matters: group_integer_digits changes buf and len whenever a
    // separator was asked for, even if a later test fails. The grouped text then goes through the
    // ordinary padding below.
    if (sep_flags != 0 && group_integer_digits(buf, &len, (char)(sep_flags >> KT_PRINT_SEP_SHIFT), &digits, &point) &&
        (flags & KT_PRINT_ZERO_AFTER_SIGN) && fill == '0' && !(flags & (KT_PRINT_LEFT | KT_PRINT_CENTER))) {
        int n = kt_print_strn(print, buf, (size_t)digits, 0, ' ', 0);
        // Pads only the integer digits, with the sign before and the fraction after at their
        // natural size. For "1,234.5" at width 10 the digits get width 8, which is widened to 9 to
        // avoid a leading comma, giving "0,001,234.5".
        n += kt_print_strn(print, buf + digits, (size_t)(point - digits), flags | sep_flags | KT_PRINT_SEP_GROUP_3, '0',
                           width - digits - (len - point));
        return n + kt_print_strn(print, buf + point, (size_t)(len - point), 0, ' ', 0);
    }
    // '+', '-' and ' ' all sort below '0', so this detects a sign. It is printed first and the
    // zeros follow it.
    if ((flags & KT_PRINT_ZERO_AFTER_SIGN) && len > 0 && buf[0] < '0') {
        int n = kt_print_strn(print, buf, 1, 0, ' ', 0);
        return n + kt_print_strn(print, buf + 1, (size_t)len - 1, flags, fill, width - 1);
    }
    return kt_print_strn(print, buf, (size_t)len, flags, fill, width);
}

int kt_printf(const kt_print_t *print, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int n = kt_vprintf(print, fmt, ap);
    va_end(ap);
    return n;
}

int kt_vprintf(const kt_print_t *print, const char *fmt, va_list args) {
    int written = 0;
    for (;;) {
        const char *plain = fmt;
        while (*fmt != '\0' && *fmt != '%') {
            ++fmt;
        }
        if (fmt > plain) {
            print->print_strn(print->data, plain, (size_t)(fmt - plain));
            written += (int)(fmt - plain);
        }
        if (*fmt == '\0') {
            break;
        }
        ++fmt; // the '%'
        unsigned int flags = 0;
        char fill = ' ';
        for (;; ++fmt) {
            if (*fmt == '-') {
                flags |= KT_PRINT_LEFT;
            } else if (*fmt == '+') {
                flags |= KT_PRINT_PLUS;
            } else if (*fmt == ' ') {
                flags |= KT_PRINT_SPACE;
            } else if (*fmt == '0') {
                flags |= KT_PRINT_ZERO_AFTER_SIGN;
                fill = '0';
            } else {
                break;
            }
        }
        if (flags & KT_PRINT_LEFT) {
            // As in C, left adjustment overrides zero padding.
            flags &= ~KT_PRINT_ZERO_AFTER_SIGN;
            fill = ' ';
        }
        int width = 0;
        while (*fmt >= '0' && *fmt <= '9') {
            width = width * 10 + (*fmt++ - '0');
        }
        int prec = -1;
        if (*fmt == '.') {
            ++fmt;
            if (*fmt == '*') {
                ++fmt;
                prec = va_arg(args, int);
            } else {
                prec = 0;
                while (*fmt >= '0' && *fmt <= '9') {
                    prec = prec * 10 + (*fmt++ - '0');
                }
            }
            if (prec < 0) {
                prec = 0;
            }
        }
        if (*fmt == 'l') {
            ++fmt;
        }
        if (*fmt == '\0') {
            break;
        }
        char conv = *fmt++;
        char num_buf[16];
        char *num_end = num_buf + sizeof(num_buf);
        switch (conv) {
            case 'd': {
                kt_int_t v = va_arg(args, kt_int_t);
                kt_uint_t mag = v < 0 ? 0u - (kt_uint_t)v : (kt_uint_t)v;
                char *digits = format_uint(num_end, mag, 10, 'a');
                char sign = v < 0 ? '-' : (flags & KT_PRINT_PLUS) ? '+' : (flags & KT_PRINT_SPACE) ? ' ' : 0;
                if (flags & KT_PRINT_ZERO_AFTER_SIGN) {
                    if (sign) {
                        written += kt_print_strn(print, &sign, 1, 0, ' ', 0);
                        --width;
                    }
                } else if (sign) {
                    *--digits = sign;
                }
                written += kt_print_strn(print, digits, (size_t)(num_end - digits), flags, fill, width);
                break;
            }
            case 'u':
            case 'x':
            case 'X': {
                kt_uint_t v = va_arg(args, kt_uint_t);
                char *digits = format_uint(num_end, v, conv == 'u' ? 10 : 16, conv == 'X' ? 'A' : 'a');
                written += kt_print_strn(print, digits, (size_t)(num_end - digits), flags, fill, width);
                break;
            }
            case 'p':
            case 'P': {
                uintptr_t v = (uintptr_t)va_arg(args, void *);
                written += kt_print_strn(print, "0x", 2, flags, fill, width);
                char *digits = format_uint(num_end, (kt_uint_t)v, 16, conv == 'P' ? 'A' : 'a');
                written += kt_print_strn(print, digits, (size_t)(num_end - digits), 0, ' ', 0);
                break;
            }
            case 'e':
            case 'f':
            case 'g':
            case 'E':
            case 'F':
            case 'G': {
                double d = va_arg(args, double);
                written += kt_print_float(print, conv, flags, fill, (kt_float_t)d, width, prec);
                break;
            }
            case 'c': {
                char c = (char)va_arg(args, int);
                written += kt_print_strn(print, &c, 1, flags, fill, width);
                break;
            }
            case 'b': {
                bool b = va_arg(args, int) != 0;
                written += kt_print_strn(print, b ? "true" : "false", b ? 4 : 5, flags, fill, width);
                break;
            }
            case 'q': {
                size_t len;
                const char *text = qstr_data((qstr)va_arg(args, qstr), &len);
                written += print_text_cut(print, text, len, prec, flags, fill, width);
                break;
            }
            case 's': {
                const char *text = va_arg(args, const char *);
                if (text == nullptr) {
                    text = "(null)";
                }
                // With a precision the text need not be terminated: read no further than it.
                size_t len = prec >= 0 ? strnlen(text, (size_t)prec) : std::strlen(text);
                written += print_text_cut(print, text, len, prec, flags, fill, width);
                break;
            }
            case 'S': {
                const compressed_string *msg = va_arg(args, const compressed_string *);
                char text[KT_COMPRESSED_MAX_LENGTH + 1];
                decompress(msg, text);
                written += print_text_cut(print, text, std::strlen(text), prec, flags, fill, width);
                break;
            }
            default:
                print->print_strn(print->data, &conv, 1);
                ++written;
                break;
        }
    }
    return written;
}

// The format is expanded on the stack first and then handled like a plain one, so the conversions
// are the same as in kt_vprintf.
int kt_vcprintf(const kt_print_t *print, const compressed_string *compressed_fmt, va_list args) {
    char fmt[KT_COMPRESSED_MAX_LENGTH + 1];
    decompress(compressed_fmt, fmt);
    return kt_vprintf(print, fmt, args);
}

int kt_cprintf(const kt_print_t *print, const compressed_string *compressed_fmt, ...) {
    va_list ap;
    va_start(ap, compressed_fmt);
    int n = kt_vcprintf(print, compressed_fmt, ap);
    va_end(ap);
    return n;
}
