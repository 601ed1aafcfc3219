// Text formatting: the % operator of str and bytes, and str.format with its format_spec
// mini-language. Both print into one growing buffer; precisions cut text at code points.

#include <cmath>
#include <cstring>

#include "py/map.h"
#include "py/misc.h"
#include "py/nlr.h"
#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objfloat.h"
#include "py/objint.h"
#include "py/objstr_internal.h"
#include "py/objtuple.h"
#include "py/objtype.h"
#include "py/objcomplex.h"
#include "py/runtime.h"
#include "py/print.h"
#include "py/stackctrl.h"
#include "py/unicode.h"
#include "py/vstr.h"

namespace {

// Turns values into formatted text along two paths that share their printing helpers.
// kt_str_modulo_format scans a % format itself and hands each conversion to percent_convert.
// kt_obj_str_format runs format_helper, which copies plain text and passes each field to
// replace_field; that finds the value, expands fields nested in the spec through format_helper
// again, and ends in format_native, plain str() text or a class's own __format__. One format_state
// travels through this recursion, so nested fields draw on the same arguments and numbering. The
// result object is made only after the whole format has been worked through.
bool is_numeric(kt_obj_t o) {
    return kt_obj_is_small_int(o) || kt_obj_is_exact_type(o, &kt_type_int) || kt_obj_is_float(o) ||
           o == kt_const_false || o == kt_const_true;
}

// The numbers that are not floats, bools included. format_native asks this first, so that integers
// get their own format types before the float ones are tried.
bool is_integer(kt_obj_t o) {
    return kt_obj_is_small_int(o) || kt_obj_is_exact_type(o, &kt_type_int) || o == kt_const_false ||
           o == kt_const_true;
}

// The first prec code points (text) or bytes of [data, data + len): never half a character.
size_t cut_to_precision(const char *data, size_t len, int prec, bool is_text) {
    // A negative precision means none was given. Text has at most as many code points as bytes, so
    // a precision of len or more cuts nothing and needs no scan.
    if (prec < 0 || (size_t)prec >= len) {
        return len;
    }
    if (!is_text) {
        return (size_t)prec;
    }
    const uint8_t *p = (const uint8_t *)data, *top = p + len;
    // With "éab" and a precision of 2, p moves by two bytes and then one, and the result is 3, the
    // bytes of "éa". The test against top matters for text like "éé": four bytes, yet it ends
    // before a precision of 3 is used up.
    for (int i = 0; i < prec && p < top; ++i) {
        p = utf8_next_char(p);
    }
    return (size_t)(p - (const uint8_t *)data);
}

// A value's text cut to the precision and padded to the width.
void print_text(const kt_print_t *print, const char *data, size_t len, bool is_text, unsigned flags, char fill,
                int width, int prec) {
    // The cut comes before the padding, so the width is filled up around what is left: "%6.3s" of
    // "hello" gives three spaces and "hel".
    kt_print_strn(print, data, cut_to_precision(data, len, prec, is_text), flags, fill, width);
}

// The value is first printed whole into a buffer of its own, because cutting and padding need the
// length of the finished text.
void print_obj_text(const kt_print_t *print, kt_obj_t value, kt_print_kind_t kind, bool is_text, unsigned flags,
                    char fill, int width, int prec) {
    vstr_t text;
    kt_print_t text_print;
    vstr_init_print(&text, 16, &text_print);
    kt_obj_print_helper(&text_print, value, kind);
    print_text(print, text.buf, text.len, is_text, flags, fill, width, prec);
    vstr_clear(&text);
}

// %c and the 'c' format type: a one-character text as it is, an integer as a code point.
void print_char(const kt_print_t *print, kt_obj_t value, unsigned flags, char fill, int width) {
    if (kt_obj_is_str_or_bytes(value)) {
        size_t len;
        const char *data = kt_obj_str_get_data(value, &len);
        // The byte length one character must have: for text its lead byte tells, so "é" passes
        // with 2 and "ab" fails with 2 against 1. Empty input expects 1 and fails too, without
        // data[0] being read.
        size_t one = kt_obj_is_str(value) && len != 0 ? utf8_sequence_length((uint8_t)data[0]) : 1;
        if (len != one) {
            kt_raise_TypeError(KT_ERROR_TEXT("%%c requires an integer or a character"));
        }
        kt_print_strn(print, data, len, flags, fill, width);
        return;
    }
    kt_int_t code;
    if (!kt_obj_get_int_maybe(value, &code)) {
        kt_raise_TypeError(KT_ERROR_TEXT("%%c requires an integer or a character"));
    }
    // As an unsigned number a negative code is huge, so this one test covers both ends of the
    // range.
    if ((kt_uint_t)code > 0x10ffff) {
        kt_raise_msg(&kt_type_OverflowError, KT_ERROR_TEXT("%%c arg not in range(0x110000)"));
    }
    // UTF-8 needs at most four bytes for a code up to 0x10ffff, so the fixed buffer is large
    // enough.
    char buf[4];
    vstr_t v;
    vstr_init_fixed_buf(&v, sizeof(buf), buf);
    vstr_add_char(&v, (kt_uint_t)code);
    kt_print_strn(print, v.buf, v.len, flags, fill, width);
}

// The type of the format, not of the values, decides the type of the result, for % and for format
// alike.
kt_obj_t result_like(kt_obj_t format, vstr_t *out) {
    if (kt_obj_is_str(format)) {
        return kt_obj_new_str_from_vstr(out);
    }
    return kt_obj_new_bytes_from_vstr(out);
}

// ---- % ----

KT_NORETURN void raise_incomplete_format() { kt_raise_ValueError(KT_ERROR_TEXT("incomplete format")); }
KT_NORETURN void raise_not_enough_arguments() {
    kt_raise_TypeError(KT_ERROR_TEXT("not enough arguments for format string"));
}

// A cursor over the arguments of %. Besides handing them out, next is compared with n at the end
// of the format to find arguments left over.
struct percent_args {
    size_t n;
    const kt_obj_t *items;
    size_t next;
    kt_obj_t next_arg() {
        if (next >= n) {
            raise_not_enough_arguments();
        }
        return items[next++];
    }
};

// Tells whether the right side of % is a row of arguments or a single one. It compares the
// iteration function, so types that iterate with the tuple's own function count as well, while a
// list stays one argument.
bool iterates_as_tuple(kt_obj_t o) {
    const kt_obj_type_t *t = kt_obj_get_type(o);
    return KT_OBJ_TYPE_HAS_SLOT(t, iter) && !(t->flags & KT_TYPE_FLAG_ITER_MASK) &&
           KT_OBJ_TYPE_GET_SLOT(t, iter) == kt_obj_tuple_getiter;
}

// A width, precision or field number; one beyond a machine int raises ValueError with too_big.
int parse_decimal(const char **p, const char *top, const compressed_string *too_big) {
    // Moves *p past the digits it reads. Without a digit the result is 0 and *p stays, which
    // callers use for an absent width.
    int v = 0;
    while (*p < top && **p >= '0' && **p <= '9') {
        int d = **p - '0';
        // Tested before the multiplication, so v cannot overflow. With v at 214748364 a digit 7
        // still fits and gives INT32_MAX, while for an 8 the limit drops to 214748363 and the
        // error is raised.
        if (v > (INT32_MAX - d) / 10) {
            kt_raise_ValueError(too_big);
        }
        v = v * 10 + d;
        ++*p;
    }
    return v;
}

int parse_width(const char **p, const char *top) { return parse_decimal(p, top, KT_ERROR_TEXT("width too big")); }

int parse_precision(const char **p, const char *top) {
    return parse_decimal(p, top, KT_ERROR_TEXT("precision too big"));
}

// One conversion of the % operator.
void percent_convert(const kt_print_t *print, char conv, kt_obj_t value, bool format_is_text, unsigned flags,
                     bool alternate, char fill, int width, int prec, size_t index) {
    // A prec of -1 means none was given. The index serves only the error message, where it points
    // at the conversion character.
    switch (conv) {
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
            kt_print_float(print, conv, flags, fill, kt_obj_get_float(value), width, prec);
            return;
        case 'x':
        case 'X':
            // The '#' flag arrives apart from the other flags because only the hexadecimal and
            // octal conversions turn it into a prefix.
            kt_print_kt_int(print, value, 16, conv == 'x' ? 'a' : 'A', flags | (alternate ? KT_PRINT_PREFIX : 0), fill,
                            width, prec);
            return;
        case 'o':
            kt_print_kt_int(print, value, 8, 'a', flags | (alternate ? KT_PRINT_PREFIX | KT_PRINT_OCTAL_O : 0), fill,
                            width, prec);
            return;
        case 'd':
        case 'i':
        case 'u':
            // Decimal conversions accept a float and drop its fraction, so "%d" of 3.9 prints 3.
            // The hexadecimal and octal ones above pass the value on unconverted.
            if (kt_obj_is_float(value)) {
                value = kt_obj_new_int_from_float(kt_obj_float_get(value));
            }
            kt_print_kt_int(print, value, 10, 'a', flags, fill, width, prec);
            return;
        case 'c':
            // Characters and text pass a space here and below; the fill that a '0' flag chose is
            // for numbers.
            print_char(print, value, flags, ' ', width);
            return;
        case 'r':
            print_obj_text(print, value, PRINT_REPR, format_is_text, flags, ' ', width, prec);
            return;
        case 's':
            // In a bytes format a bytes value goes in as its raw data. Printed as str() would, it
            // would show up in its b'...' notation, as it does in a str format.
            if (!format_is_text && kt_obj_is_exact_type(value, &kt_type_bytes)) {
                size_t len;
                const char *data = kt_obj_str_get_data(value, &len);
                print_text(print, data, len, false, flags, ' ', width, prec);
            } else {
                print_obj_text(print, value, PRINT_STR, format_is_text, flags, ' ', width, prec);
            }
            return;
        default:
            kt_raise_ValueError_varg(KT_ERROR_TEXT("unsupported format character '%c' (0x%x) at index %d"), conv,
                                     (kt_uint_t)(uint8_t)conv, (int)index);
    }
}

} // namespace

// Alternates between copying plain text and handling one conversion: key, flags, width, precision
// and conversion character, in this fixed order. Every step that may reach the end of the format
// tests for it before the next character is read.
kt_obj_t kt_str_modulo_format(kt_obj_t format, kt_obj_t args_in) {
    // At first the right side is taken as one single argument, read through the address of the
    // parameter. A tuple replaces this with its items.
    percent_args args = {1, &args_in, 0};
    kt_obj_t mapping = KT_OBJ_NULL;
    if (iterates_as_tuple(args_in)) {
        kt_obj_t *items;
        kt_obj_tuple_get(args_in, &args.n, &items);
        args.items = items;
    } else if (kt_obj_is_exact_type(args_in, &kt_type_dict)) {
        // A dict serves for %(key) lookups and is still the one positional argument, so "%s" can
        // print it whole.
        mapping = args_in;
    }
    bool is_text = kt_obj_is_str(format);
    size_t len;
    const char *start = kt_obj_str_get_data_no_check(format, &len);
    const char *p = start, *top = start + len;
    vstr_t out;
    kt_print_t print;
    vstr_init_print(&out, len + 16, &print);
    while (p < top) {
        const char *plain = p;
        while (p < top && *p != '%') {
            ++p;
        }
        vstr_add_strn(&out, plain, (size_t)(p - plain));
        if (p == top) {
            break;
        }
        ++p;
        if (p == top) {
            raise_incomplete_format();
        }
        if (*p == '%') {
            // A doubled percent sign writes one and uses up no argument.
            vstr_add_byte(&out, '%');
            ++p;
            continue;
        }
        kt_obj_t value = KT_OBJ_NULL;
        if (*p == '(') {
            if (mapping == KT_OBJ_NULL) {
                kt_raise_TypeError(KT_ERROR_TEXT("format requires a dict"));
            }
            const char *key = ++p;
            while (p < top && *p != ')') {
                ++p;
            }
            if (p == top) {
                kt_raise_ValueError(KT_ERROR_TEXT("incomplete format key"));
            }
            kt_obj_t key_obj = kt_obj_new_str_via_qstr(key, (size_t)(p - key));
            value = kt_obj_dict_get(mapping, key_obj);
            if (value == KT_OBJ_NULL) {
                nlr_raise(kt_obj_new_exception_arg1(&kt_type_KeyError, key_obj));
            }
            ++p;
            // Marks the dict as used: once a key has been looked up, a later plain conversion or a
            // '*' finds no argument left and raises.
            args.next = 1;
        }
        unsigned flags = 0;
        bool alternate = false;
        char fill = ' ';
        // Flags may come in any order and repeat. A '0' is a flag only ahead of the width: in
        // "%05d" the loop takes the 0 and leaves the 5, and in "%10d" it stops at the 1.
        for (; p < top; ++p) {
            if (*p == ' ') {
                flags |= KT_PRINT_SPACE;
            } else if (*p == '#') {
                alternate = true;
            } else if (*p == '+') {
                flags |= KT_PRINT_PLUS;
            } else if (*p == '-') {
                flags |= KT_PRINT_LEFT;
            } else if (*p == '0') {
                flags |= KT_PRINT_ZERO_AFTER_SIGN;
                fill = '0';
            } else {
                break;
            }
        }
        if (p == top) {
            raise_incomplete_format();
        }
        if (flags & KT_PRINT_LEFT) {
            // Left adjustment pads on the right, where zeros would change the value.
            flags &= ~KT_PRINT_ZERO_AFTER_SIGN;
            fill = ' ';
        }
        int width = 0;
        if (*p == '*') {
            // Arguments are taken in the order width, precision, value: "%*.*f" with (8, 2,
            // 3.14159) gives four spaces and 3.14.
            width = kt_obj_get_int(args.next_arg());
            ++p;
        } else {
            width = parse_width(&p, top);
        }
        // -1 stands for no precision at all. A dot without digits after it gives 0, which is a
        // different request.
        int prec = -1;
        if (p < top && *p == '.') {
            ++p;
            if (p < top && *p == '*') {
                prec = kt_obj_get_int(args.next_arg());
                ++p;
            } else {
                prec = parse_precision(&p, top);
            }
        }
        if (p == top) {
            raise_incomplete_format();
        }
        // Fetched this late so that the '*' arguments come first, and only if no key has supplied
        // the value.
        if (value == KT_OBJ_NULL) {
            value = args.next_arg();
        }
        char conv = *p++;
        percent_convert(&print, conv, value, is_text, flags, alternate, fill, width, prec,
                        (size_t)(p - 1 - start));
    }
    // Leftover arguments are an error, so "%d" with (1, 2) raises, and so does a format without
    // conversions given a single number. An empty tuple passes, as n is 0, and a dict is exempt
    // because a format need not use all its keys.
    if (mapping == KT_OBJ_NULL && args.next != args.n) {
        kt_raise_TypeError(KT_ERROR_TEXT("not all arguments converted during string formatting"));
    }
    return result_like(format, &out);
}

// ---- str.format ----

namespace {

// Shared by a format and the fields nested in its specs. The args leave out the format string
// itself, so field 0 is args[0].
struct format_state {
    int numbering; // the next automatic index, or -1 once fields are numbered by hand
    size_t n_args;
    const kt_obj_t *args;
    kt_map_t *kwargs;
    bool is_text;
};

KT_NORETURN void raise_unmatched(char brace) {
    kt_raise_ValueError_varg(KT_ERROR_TEXT("single '%c' encountered in format string"), brace);
}

KT_NORETURN void raise_attributes_not_supported() {
    kt_raise_NotImplementedError(KT_ERROR_TEXT("attributes not supported"));
}

KT_NORETURN void raise_unknown_code(char type, kt_obj_t value) {
    kt_raise_ValueError_varg(KT_ERROR_TEXT("Unknown format code '%c' for object of type '%s'"), type,
                             kt_obj_get_type_str(value));
}

// Finds a field's value from the text before its '!', ':' or '}'. An empty name takes the next
// argument, a leading digit means an index, and anything else is a keyword.
kt_obj_t field_value(format_state *st, const char *name, const char *name_end) {
    if (name == name_end) {
        if (st->numbering < 0) {
            kt_raise_ValueError(
                KT_ERROR_TEXT("can't switch from manually numbered fields to automatic field numbering"));
        }
        size_t index = (size_t)st->numbering++;
        if (index >= st->n_args) {
            kt_raise_msg_varg(&kt_type_IndexError, KT_ERROR_TEXT("%q index out of range"), (qstr)KT_QSTR_tuple);
        }
        return st->args[index];
    }
    if (*name >= '0' && *name <= '9') {
        // Zero means that no field has been numbered automatically yet, so going over to numbers
        // by hand is still allowed. "{}{0}" raises here with numbering at 1; "{0}{}" raises in the
        // branch above with -1.
        if (st->numbering > 0) {
            kt_raise_ValueError(
                KT_ERROR_TEXT("can't switch from automatic field numbering to manually numbered fields"));
        }
        st->numbering = -1;
        const char *p = name;
        int index = parse_decimal(&p, name_end, KT_ERROR_TEXT("Too many decimal digits in format string"));
        if (p != name_end) {
            raise_attributes_not_supported();
        }
        if ((size_t)index >= st->n_args) {
            kt_raise_msg_varg(&kt_type_IndexError, KT_ERROR_TEXT("%q index out of range"), (qstr)KT_QSTR_tuple);
        }
        return st->args[index];
    }
    // Only the part before a '.' or '[' is the key, and it is looked up first: "{a.b}" raises
    // KeyError when there is no a, and NotImplementedError when there is.
    const char *key_end = name;
    while (key_end < name_end && *key_end != '.' && *key_end != '[') {
        ++key_end;
    }
    kt_obj_t key = kt_obj_new_str_via_qstr(name, (size_t)(key_end - name));
    kt_map_elem_t *e = st->kwargs != nullptr ? kt_map_lookup(st->kwargs, key, KT_MAP_LOOKUP) : nullptr;
    if (e == nullptr) {
        nlr_raise(kt_obj_new_exception_arg1(&kt_type_KeyError, key));
    }
    if (key_end != name_end) {
        raise_attributes_not_supported();
    }
    return e->value;
}

// Declared ahead because format_field calls it for nested specs, while it reaches format_field
// through replace_field.
void format_helper(vstr_t *out, const char *str, const char *top, format_state *st);

// A parsed format_spec. In the character fields 0 means not given; width and prec use -1, since a
// precision of 0 is a real request.
struct format_spec {
    char fill = 0;
    char align = 0;
    char sign = 0;
    bool alternate = false;
    int width = -1;
    char separator = 0;
    int prec = -1;
    char type = 0;
};

bool is_align(char c) { return c == '<' || c == '>' || c == '=' || c == '^'; }

// Reads the parts in their fixed order, each of them optional. "*^+#010,.2f" gives fill '*', align
// '^', sign '+', alternate, width 10, separator ',', precision 2 and type 'f'.
format_spec parse_spec(const char *p, const char *top, bool numeric) {
    format_spec s;
    if (p < top && is_align(*p)) {
        s.align = *p++;
    } else if (top - p >= 2 && is_align(p[1])) {
        s.fill = *p++;
        s.align = *p++;
    }
    if (p < top && (*p == '+' || *p == ' ' || *p == '-')) {
        s.sign = *p++;
    }
    if (p < top && *p == '#') {
        s.alternate = true;
        ++p;
    }
    // The zero is looked at but not consumed; it goes on into the width, where it adds nothing.
    // For numbers "05" means '=' with zeros, so -42 becomes -0042; text stays left-aligned and
    // "ab" becomes ab000. An alignment or fill given before it wins.
    if (p < top && *p == '0') {
        if (s.align == 0 && numeric) {
            s.align = '=';
        }
        if (s.fill == 0) {
            s.fill = '0';
        }
    }
    if (p < top && *p >= '0' && *p <= '9') {
        s.width = parse_width(&p, top);
    }
    if (p < top && (*p == ',' || *p == '_')) {
        s.separator = *p++;
    }
    if (p < top && *p == '.') {
        ++p;
        if (p < top && *p >= '0' && *p <= '9') {
            s.prec = parse_precision(&p, top);
        }
    }
    if (p < top && std::strchr("bcdeEfFgGnosxX%", *p) != nullptr) {
        s.type = *p++;
    }
    // Whatever the steps above did not take is an error. A type that is known but does not suit
    // the value is refused later, by the function that formats it.
    if (p != top) {
        kt_raise_ValueError(KT_ERROR_TEXT("invalid format specifier"));
    }
    // Set last, because the zero handling above has to see whether an alignment was given.
    if (s.align == 0) {
        s.align = numeric ? '>' : '<';
    }
    return s;
}

// Only zero padding after the sign continues the digit groups; any other padding is plain.
void print_int(const kt_print_t *print, kt_obj_t value, int base, char base_char, unsigned flags, char fill,
               int width) {
    // A nonzero value here means digits are to be grouped; the separator character itself sits in
    // these bits.
    unsigned sep_flags = flags & (0xffu << KT_PRINT_SEP_SHIFT);
    if (sep_flags == 0 || (flags & KT_PRINT_ZERO_AFTER_SIGN)) {
        kt_print_kt_int(print, value, (unsigned)base, base_char, flags, fill, width, 0);
        return;
    }
    vstr_t text;
    kt_print_t text_print;
    vstr_init_print(&text, 16, &text_print);
    // The number is printed grouped but without any padding, then padded as finished text with the
    // separator bits removed. So 1234 at width 8 gives three spaces and 1,234, with no separators
    // among the spaces.
    kt_print_kt_int(&text_print, value, (unsigned)base, base_char, flags & ~(KT_PRINT_LEFT | KT_PRINT_CENTER), ' ', 0,
                    0);
    kt_print_strn(print, text.buf, text.len, flags & ~sep_flags, fill, width);
    vstr_clear(&text);
}

// Formats floats, and also integers that were given a float type. No type and 'n' count as 'g';
// '%' scales by 100 and adds the sign through a flag, so 0.25 with ".0%" gives 25%.
void format_float(const kt_print_t *print, kt_obj_t value, const format_spec &s, unsigned flags, char fill) {
    char type = s.type;
    kt_float_t f = kt_obj_get_float(value);
    if (type == 0 || type == 'n') {
        type = 'g';
    } else if (type == '%') {
        type = 'f';
        f *= 100.0f;
        flags |= KT_PRINT_PERCENT;
    } else if (std::strchr("eEfFgG", type) == nullptr) {
        raise_unknown_code(type, value);
    }
    // Only a missing precision becomes 6; an explicit 0 is kept.
    kt_print_float(print, type, flags, fill, f, s.width, s.prec < 0 ? 6 : s.prec);
}

// Declared ahead for format_native, which hands complex values to it.
void format_complex(const kt_print_t *print, kt_obj_t value, const format_spec &s, unsigned flags, char fill);

// The format_spec mini-language of the built-in numbers and text.
void format_native(vstr_t *out, kt_obj_t value, const char *fmt_text, size_t spec_len) {
    // A printer that appends straight to out, so the fields of one format end up in the same
    // buffer without a copy in between.
    kt_print_t print = {out, [](void *data, const char *text, size_t len) { vstr_add_strn((vstr_t *)data, text, len); }};
    bool numeric = is_numeric(value);
    // Complex values are parsed as numbers, which gives them right alignment, but they stay out of
    // numeric so that they do not reach format_float below.
    format_spec s = parse_spec(fmt_text, fmt_text + spec_len, numeric || kt_obj_is_exact_type(value, &kt_type_complex));
    if (s.sign != 0 && s.type == 's') {
        kt_raise_ValueError(KT_ERROR_TEXT("sign not allowed in string format specifier"));
    }
    if (s.sign != 0 && s.type == 'c') {
        kt_raise_ValueError(KT_ERROR_TEXT("sign not allowed with integer format specifier 'c'"));
    }
    unsigned flags = 0;
    if (s.sign == '+') {
        flags |= KT_PRINT_PLUS;
    } else if (s.sign == ' ') {
        flags |= KT_PRINT_SPACE;
    }
    if (s.alternate) {
        flags |= KT_PRINT_PREFIX;
    }
    // A '>' needs no flag, as padding on the left is what the print functions do without one. The
    // '=' flag puts the fill between sign and digits.
    if (s.align == '=') {
        flags |= KT_PRINT_ZERO_AFTER_SIGN;
    } else if (s.align == '^') {
        flags |= KT_PRINT_CENTER;
    } else if (s.align == '<') {
        flags |= KT_PRINT_LEFT;
    }
    // The separator travels as a character inside the flags. The cast to uint8_t keeps a sign bit
    // from spreading, and an absent separator leaves the bits zero.
    flags |= (unsigned)(uint8_t)s.separator << KT_PRINT_SEP_SHIFT;
    char fill = s.fill != 0 ? s.fill : ' ';
    int width = s.width < 0 ? 0 : s.width;
    if (is_integer(value)) {
        // Base 0 means that no integer type was asked for. The float types leave it so and fall
        // through to format_float: 5 with ".1f" gives 5.0.
        int base = 0;
        char base_char = 'a';
        switch (s.type) {
            case 0:
            case 'd':
            case 'n':
                base = 10;
                break;
            case 'x':
                base = 16;
                break;
            case 'X':
                base = 16;
                base_char = 'A';
                break;
            case 'b':
                base = 2;
                break;
            case 'o':
                base = 8;
                if (s.alternate) {
                    flags |= KT_PRINT_OCTAL_O;
                }
                break;
            case 'c':
                print_char(&print, value, flags, fill, width);
                return;
            case 'e':
            case 'E':
            case 'f':
            case 'F':
            case 'g':
            case 'G':
            case '%':
                break;
            default:
                raise_unknown_code(s.type, value);
        }
        if (base != 0) {
            print_int(&print, value, base, base_char, flags, fill, width);
            return;
        }
    }
    // Reached by floats with any type, and by integers with one of the float types.
    if (numeric) {
        format_float(&print, value, s, flags, fill);
        return;
    }
    if (kt_obj_is_exact_type(value, &kt_type_complex)) {
        format_complex(&print, value, s, flags, fill);
        return;
    }
    // Text has no sign for the padding to go behind.
    if (s.align == '=') {
        kt_raise_ValueError(KT_ERROR_TEXT("'=' alignment not allowed in string format specifier"));
    }
    if (s.type != 0 && s.type != 's') {
        raise_unknown_code(s.type, value);
    }
    size_t len;
    const char *data = kt_obj_str_get_data(value, &len);
    // For text the precision is a greatest length: "hello" with "*^7.3" is cut to "hel" and
    // centred as **hel**.
    print_text(&print, data, len, kt_obj_is_str(value), flags, fill, width, s.prec);
}

// A complex number: its parts formatted alike with the imaginary sign always shown, the whole
// padded to the width. Without a type it reads as its repr does, in parentheses.
void format_complex(const kt_print_t *print, kt_obj_t value, const format_spec &s, unsigned flags, char fill) {
    // The accepted types are fewer than for floats: 'n' and '%' are refused.
    if (s.type != 0 && std::strchr("eEfFgG", s.type) == nullptr) {
        raise_unknown_code(s.type, value);
    }
    // This also catches a width with a leading zero such as "010", which parse_spec has turned
    // into '=' alignment.
    if (s.align == '=') {
        kt_raise_ValueError(KT_ERROR_TEXT("Zero padding is not allowed in complex format specifier"));
    }
    kt_float_t real, imag;
    kt_obj_get_complex(value, &real, &imag);
    char type = s.type != 0 ? s.type : 'g';
    int prec = s.prec >= 0 ? s.prec : s.type != 0 ? 6 : 99;
    // A real part of exactly +0 is left out along with the parentheses, so an untyped 2j reads 2j.
    // The signbit test keeps -0.0, which compares equal to 0 but would lose its sign.
    bool bare_imag = s.type == 0 && real == 0 && !std::signbit(real);
    vstr_t text;
    kt_print_t text_print;
    vstr_init_print(&text, 32, &text_print);
    unsigned sign_flags = flags & (KT_PRINT_PLUS | KT_PRINT_SPACE);
    if (s.type == 0 && !bare_imag) {
        vstr_add_byte(&text, '(');
    }
    if (!bare_imag) {
        kt_print_float(&text_print, type, sign_flags, ' ', real, 0, prec);
    }
    // After a real part the sign has to be printed, as it joins the two: 1+2j with ".1f" gives
    // 1.0+2.0j. An imaginary part alone follows the sign the spec asked for.
    kt_print_float(&text_print, type, bare_imag ? sign_flags : KT_PRINT_PLUS, ' ', imag, 0, prec);
    vstr_add_byte(&text, 'j');
    if (s.type == 0 && !bare_imag) {
        vstr_add_byte(&text, ')');
    }
    // The padding goes around the assembled text, so both parts were printed with width 0. The
    // sign flags have done their work and are left out.
    kt_print_strn(print, text.buf, text.len, flags & (KT_PRINT_LEFT | KT_PRINT_CENTER), fill, s.width < 0 ? 0 : s.width);
    vstr_clear(&text);
}

// The values that accept a format_spec that is not empty; other built-in types can be formatted
// with an empty one only.
bool formats_natively(kt_obj_t value) {
    return is_numeric(value) || kt_obj_is_str(value) || kt_obj_is_exact_type(value, &kt_type_complex);
}

KT_NORETURN void raise_unsupported_spec(kt_obj_t value) {
    kt_raise_TypeError_varg(KT_ERROR_TEXT("unsupported format string passed to %s.__format__"),
                            kt_obj_get_type_str(value));
}

void add_str_of(vstr_t *out, kt_obj_t value) {
    kt_print_t print = {out, [](void *data, const char *text, size_t len) { vstr_add_strn((vstr_t *)data, text, len); }};
    kt_obj_print_helper(&print, value, PRINT_STR);
}

// A class's own __format__, called with the format_spec; false when the class has none.
bool call_own_format(vstr_t *out, kt_obj_t value, const char *format_spec, size_t spec_len) {
    kt_obj_t method[2] = {KT_OBJ_NULL, KT_OBJ_NULL};
    kt_class_lookup_data_t lookup = {value, KT_QSTR___format__, 0, method, false};
    kt_obj_class_lookup(&lookup, kt_obj_get_type(value));
    // The lookup leaves KT_OBJ_NULL in place when it finds nothing, so the array must start out
    // with it.
    if (method[0] == KT_OBJ_NULL) {
        return false;
    }
    kt_obj_t call[3] = {method[0], method[1], kt_obj_new_str(format_spec, spec_len)};
    kt_obj_t text = kt_call_method_n_kw(1, 0, call);
    if (!kt_obj_is_str(text)) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("__format__ must return a str, not %s"), kt_obj_get_type_str(text));
    }
    size_t len;
    const char *data = kt_obj_str_get_data(text, &len);
    vstr_add_strn(out, data, len);
    return true;
}

// The field's format_spec may hold fields of its own: they are expanded first.
void format_field(vstr_t *out, kt_obj_t value, const char *fspec, const char *spec_end, format_state *st) {
    // Nested specs recurse through format_helper, replace_field and this function, so the depth is
    // in the hands of the format string; the check raises before the C stack runs out.
    kt_cstack_check();
    vstr_t expanded;
    vstr_init(&expanded, (size_t)(spec_end - fspec) + 1);
    // With "{:>{}}" and the arguments "ab" and 5, the inner field takes argument 1, the spec
    // becomes ">5", and the result is three spaces and ab.
    format_helper(&expanded, fspec, spec_end, st);
    if (st->is_text) {
        kt_format_into(out, value, expanded.buf, expanded.len);
    } else {
        format_native(out, value, expanded.buf, expanded.len); // bytes formats take text as text
    }
    vstr_clear(&expanded);
}

// The end of a field's format_spec: the '}' that balances the field's '{'.
const char *spec_end(const char *p, const char *top) {
    // Starts at 1 for the field's own '{', already consumed by the caller. In ">{}}" the depth
    // goes to 2, back to 1 and then to 0 at the last brace, which is returned.
    int depth = 1;
    for (; p < top; ++p) {
        if (*p == '{') {
            ++depth;
        } else if (*p == '}' && --depth == 0) {
            return p;
        }
    }
    raise_unmatched('{');
}

// One replacement field after its '{'; returns the position after its '}'.
const char *replace_field(vstr_t *out, const char *p, const char *top, format_state *st) {
    // The field is split completely before its value is looked up, so a malformed field raises
    // ValueError even when its argument is missing too.
    const char *name = p;
    while (p < top && *p != '!' && *p != ':' && *p != '}') {
        ++p;
    }
    if (p == top) {
        raise_unmatched('{');
    }
    const char *name_end = p;
    char conversion = 0;
    if (*p == '!') {
        ++p;
        if (p == top || (*p != 'r' && *p != 's')) {
            kt_raise_ValueError(KT_ERROR_TEXT("bad conversion specifier"));
        }
        conversion = *p++;
        if (p == top) {
            raise_unmatched('{');
        }
    }
    const char *fspec = nullptr, *spec_stop = nullptr;
    if (*p == ':') {
        fspec = p + 1;
        spec_stop = spec_end(fspec, top);
        // p now stands on the closing brace, which the test below expects with or without a spec.
        p = spec_stop;
    }
    if (*p != '}') {
        kt_raise_ValueError(KT_ERROR_TEXT("expected ':' after conversion specifier"));
    }
    ++p;
    // Looked up before the spec is expanded, so with automatic numbering the outer field gets its
    // index ahead of the fields nested in it.
    kt_obj_t value = field_value(st, name, name_end);
    bool has_spec = fspec != nullptr && spec_stop != fspec; // an empty format_spec formats as str() does
    if (!has_spec && conversion == 0 && kt_obj_is_obj(value) && kt_obj_is_instance_type(kt_obj_get_type(value))) {
        kt_format_into(out, value, "", 0); // a class's own __format__ sees the empty format_spec too
        return p;
    }
    // A conversion turns the value into text first and the spec then applies to that text:
    // "{!r:>6}" of "ab" gives two spaces and 'ab' in quotes. Without a spec the text is the
    // result.
    if (!has_spec || conversion != 0) {
        vstr_t text;
        kt_print_t text_print;
        vstr_init_print(&text, 16, &text_print);
        kt_obj_print_helper(&text_print, value, conversion == 'r' ? PRINT_REPR : PRINT_STR);
        if (!has_spec) {
            vstr_add_strn(out, text.buf, text.len);
            vstr_clear(&text);
            return p;
        }
        // The buffer goes into the new str here, so unlike in the branch above no vstr_clear
        // follows.
        value = kt_obj_new_str_from_vstr(&text);
    }
    format_field(out, value, fspec, spec_stop, st);
    return p;
}

// Expands a whole format or a nested spec into out. Doubled braces stand for single ones and a
// lone '}' is an error: "{{{}}}" with 5 gives {5}.
void format_helper(vstr_t *out, const char *p, const char *top, format_state *st) {
    while (p < top) {
        char c = *p++;
        if (c == '}') {
            if (p == top || *p != '}') {
                raise_unmatched('}');
            }
            vstr_add_byte(out, '}');
            ++p;
        } else if (c != '{') {
            vstr_add_byte(out, (uint8_t)c);
        } else if (p == top) {
            raise_unmatched('{');
        } else if (*p == '{') {
            vstr_add_byte(out, '{');
            ++p;
        } else {
            // The position returned lies after the field's '}', so the loop does not see that
            // brace and take it for an unmatched one.
            p = replace_field(out, p, top, st);
        }
    }
}

} // namespace

// Formats one value, trying for instances of classes their own __format__ first, then str() for an
// empty spec, then the built-in value underneath. Other values start at the empty spec.
void kt_format_into(vstr_t *out, kt_obj_t value, const char *format_spec, size_t spec_len) {
    if (kt_obj_is_obj(value) && kt_obj_is_instance_type(kt_obj_get_type(value))) {
        if (call_own_format(out, value, format_spec, spec_len)) {
            return;
        }
        if (spec_len == 0) {
            add_str_of(out, value);
            return;
        }
        // Getting the same object back means there is no built-in value underneath that could take
        // the spec. The error names the class of the instance, not the native type.
        kt_obj_t native = kt_obj_native_of(value);
        if (native == value || !formats_natively(native)) {
            raise_unsupported_spec(value);
        }
        value = native;
    }
    if (spec_len == 0) {
        add_str_of(out, value); // every built-in type formats as str() with the empty format_spec
    } else if (formats_natively(value)) {
        format_native(out, value, format_spec, spec_len);
    } else {
        raise_unsupported_spec(value);
    }
}

namespace {

// A missing spec, KT_OBJ_NULL, counts as an empty one. The length is set on both ways out, so
// callers need not initialise it.
const char *spec_text(kt_obj_t format_spec, size_t *len) {
    *len = 0;
    if (format_spec == KT_OBJ_NULL) {
        return "";
    }
    if (!kt_obj_is_str(format_spec)) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("format() argument 2 must be str, not %s"),
                                kt_obj_get_type_str(format_spec));
    }
    return kt_obj_str_get_data(format_spec, len);
}

} // namespace

// The result is a str whatever the value is. The spec is checked before the buffer is made.
kt_obj_t kt_obj_format(kt_obj_t value, kt_obj_t format_spec) {
    size_t spec_len;
    const char *spec_data = spec_text(format_spec, &spec_len);
    vstr_t out;
    vstr_init(&out, 16);
    kt_format_into(&out, value, spec_data, spec_len);
    return kt_obj_new_str_from_vstr(&out);
}

// Formats without asking for the class's own __format__, which kt_format_into would call. An empty
// spec prints self, so the class's str() text still counts, while any other spec is applied to
// native; errors name the type of self.
kt_obj_t kt_obj_format_natively(kt_obj_t self, kt_obj_t native, kt_obj_t format_spec) {
    size_t spec_len;
    const char *spec_data = spec_text(format_spec, &spec_len);
    vstr_t out;
    vstr_init(&out, 16);
    if (spec_len == 0) {
        add_str_of(&out, self);
    } else if (formats_natively(native)) {
        format_native(&out, native, spec_data, spec_len);
    } else {
        raise_unsupported_spec(self);
    }
    return kt_obj_new_str_from_vstr(&out);
}

// args[0] is the format and the rest are the field values, so n_args must be at least 1. Numbering
// starts at 0, open to both styles, and kwargs may be null.
kt_obj_t kt_obj_str_format(size_t n_args, const kt_obj_t *args, kt_map_t *kwargs) {
    kt_obj_t format = args[0];
    size_t len;
    const char *str = kt_obj_str_get_data(format, &len);
    format_state st = {0, n_args - 1, args + 1, kwargs, kt_obj_is_str(format)};
    vstr_t out;
    vstr_init(&out, len + 16);
    format_helper(&out, str, str + len, &st);
    return result_like(format, &out);
}
