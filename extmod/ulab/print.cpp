// Printing arrays as numpy does: one format for all elements (integers right-aligned, floats
// in their shortest single-precision digits, aligned on the point or in scientific notation
// when the magnitudes call for it), rows wrapped at 75 columns with a hanging indent, and arrays
// of more than 1000 elements summarised by their first and last three items per axis.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "extmod/ulab/ndarray.h"
#include "py/print.h"
#include "py/runtime.h"

namespace {

// Prints in two passes over the same elements. make_format first scans those that will be shown
// and settles common widths and notation, then print_axis recurses through the axes and has
// format_element write each one to that format. A last axis is collected in a line_t, which breaks
// between words when the width runs out; outer axes write their brackets and newlines directly.
// ulab_ndarray_print sends everything through a column-counting sink, whose final column decides
// where the dtype goes. Both passes must choose the same elements, so both use printed_count and
// printed_position.
constexpr int LINE_WIDTH = 75;
constexpr size_t SUMMARY_THRESHOLD = 1000;
constexpr size_t EDGE_ITEMS = 3;
constexpr int PRECISION = 8;
// Size of the buffer for one formatted element, including its closing NUL.
constexpr size_t WORD_CAP = 48;

// ---- Float digits ------------------------------------------------------------------------------------

// The shortest decimal digits that read back as x (finite, > 0): x ~ d[0].d[1]... x 10^e.
struct digits_t {
    // Stored without a closing NUL, so readers must go by n. At most nine digits are ever stored
    // here.
    char d[12];
    int n;
    int e;
};

void shortest_digits(float x, digits_t *out) {
    // Zero is handled apart and gives the single digit 0 with exponent 0, which positional then
    // prints as "0" with no fraction.
    if (x == 0.0f) {
        out->d[0] = '0';
        out->n = 1;
        out->e = 0;
        return;
    }
    // Through double, whose conversions round correctly, so the read-back test is exact.
    char text[32];
    // Tries one digit more each time until the text reads back as the same float. Nine significant
    // digits suffice for any single-precision value, so the last round is accepted without the
    // test. For the float nearest 0.1, the first try "1e-01" already succeeds: digit 1, exponent
    // -1.
    for (int p = 1; p <= 9; ++p) {
        int len = std::snprintf(text, sizeof text, "%.*e", p - 1, (double)x);
        if (p < 9 && std::strtof(text, nullptr) != x) {
            continue;
        }
        out->n = 0;
        size_t i = 0;
        for (; (int)i < len && text[i] != 'e'; ++i) {
            if (text[i] >= '0' && text[i] <= '9') {
                out->d[out->n++] = text[i];
            }
        }
        // The digit loop stopped on the 'e', so the sign is at i + 1 and the exponent's digits
        // start at i + 2.
        int sign = text[i + 1] == '-' ? -1 : 1, e = 0;
        for (i += 2; (int)i < len; ++i) {
            e = e * 10 + (text[i] - '0');
        }
        out->e = sign * e;
        while (out->n > 1 && out->d[out->n - 1] == '0') {
            --out->n; // "1.0e+00" reads back too, but the shortest form is "1"
        }
        return;
    }
}

// The positional text of x >= 0 split at the point, with at most PRECISION fraction digits.
struct positional_t {
    char int_part[24];
    char frac_part[16];
};

void positional(float x, positional_t *out) {
    digits_t dg;
    shortest_digits(x, &dg);
    // The number of digits after the point: for 12.5 the digits are 125 with e = 1, giving 3 - 1 -
    // 1 = 1. It is negative when zeros must be added before the point, as for 1200 with digits 12
    // and e = 3.
    int frac_digits = dg.n - 1 - dg.e;
    // Too many decimals for the shortest form, so the value is rounded to eight places and
    // trailing zeros are dropped, which may leave the fraction empty.
    if (frac_digits > PRECISION) {
        char text[48];
        std::snprintf(text, sizeof text, "%.*f", PRECISION, (double)x);
        const char *point = std::strchr(text, '.');
        size_t ni = (size_t)(point - text);
        std::memcpy(out->int_part, text, ni);
        out->int_part[ni] = '\0';
        std::strcpy(out->frac_part, point + 1);
        size_t nf = std::strlen(out->frac_part);
        while (nf > 0 && out->frac_part[nf - 1] == '0') {
            out->frac_part[--nf] = '\0';
        }
        return;
    }
    size_t ni = 0, nf = 0;
    // Below 1, the fraction gets -e - 1 zeros ahead of the digits: 0.05 has e = -2, so one zero
    // and then 5.
    if (dg.e < 0) {
        out->int_part[ni++] = '0';
        for (int i = 0; i < -dg.e - 1; ++i) {
            out->frac_part[nf++] = '0';
        }
        for (int i = 0; i < dg.n; ++i) {
            out->frac_part[nf++] = dg.d[i];
        }
    } else {
        for (int i = 0; i <= dg.e; ++i) {
            out->int_part[ni++] = i < dg.n ? dg.d[i] : '0';
        }
        for (int i = dg.e + 1; i < dg.n; ++i) {
            out->frac_part[nf++] = dg.d[i];
        }
    }
    out->int_part[ni] = '\0';
    out->frac_part[nf] = '\0';
}

// ---- Element formats ---------------------------------------------------------------------------------

struct format_t {
    uint8_t dtype;
    bool zero_dim;
    // Width of the widest integer including its minus sign.
    int int_width;
    bool exp_format;
    bool any_finite;
    // For floats, the columns before and after the point. The sign counts in pad_left, and in
    // scientific notation pad_right covers the fraction and the whole exponent part.
    int pad_left, pad_right;
    int precision; // fraction digits in scientific notation
    int exp_size;  // exponent digits
};

// A zero or negative count writes nothing, so callers can pass a width difference without checking
// it. Like put_text, it keeps one byte free for the NUL.
void put_spaces(char *w, size_t *n, int count) {
    while (count-- > 0 && *n + 1 < WORD_CAP) {
        w[(*n)++] = ' ';
    }
}

void put_text(char *w, size_t *n, const char *s) {
    while (*s && *n + 1 < WORD_CAP) {
        w[(*n)++] = *s++;
    }
}

// Writes one element as the format says; returns its length.
size_t format_element(const format_t *f, const uint8_t *p, char *w) {
    size_t n = 0;
    if (f->dtype == ULAB_BOOL) {
        // The leading space makes True as wide as False, so columns line up; a 0-d array has
        // nothing to align with.
        put_text(w, &n, *p ? (f->zero_dim ? "True" : " True") : "False");
    } else if (f->dtype != ULAB_FLOAT) {
        char text[16];
        int len = std::snprintf(text, sizeof text, "%d", (int)ulab_load_int(f->dtype, p));
        put_spaces(w, &n, f->int_width - len);
        put_text(w, &n, text);
    } else {
        float x = ulab_load_float(ULAB_FLOAT, p);
        if (!std::isfinite(x)) {
            const char *s = std::isnan(x) ? "nan" : x < 0 ? "-inf" : "inf";
            // pad_left + 1 + pad_right is the full width of a finite element, the 1 being the
            // point, so nan and inf are right-aligned in the same column.
            put_spaces(w, &n, f->pad_left + f->pad_right + 1 - (int)std::strlen(s));
            put_text(w, &n, s);
        } else if (f->exp_format) {
            digits_t dg;
            shortest_digits(std::fabs(x), &dg);
            // signbit is used instead of x < 0 so that negative zero keeps its sign. make_format
            // measures the same way, and the widths rely on that.
            int int_len = std::signbit(x) ? 2 : 1;
            put_spaces(w, &n, f->pad_left - int_len);
            if (std::signbit(x)) {
                put_text(w, &n, "-");
            }
            char mantissa[24];
            size_t m = 0;
            mantissa[m++] = dg.d[0];
            mantissa[m++] = '.';
            for (int i = 1; i < dg.n; ++i) {
                mantissa[m++] = dg.d[i];
            }
            // Pads the fraction with zeros to the common precision, so exponents align: with
            // precision 2, the single digit 3 becomes "3.00".
            for (int i = dg.n - 1; i < f->precision; ++i) {
                mantissa[m++] = '0';
            }
            mantissa[m] = '\0';
            put_text(w, &n, mantissa);
            char exp_text[12];
            int e = dg.e < 0 ? -dg.e : dg.e;
            std::snprintf(exp_text, sizeof exp_text, "e%c%0*d", dg.e < 0 ? '-' : '+', f->exp_size, e);
            put_text(w, &n, exp_text);
        } else {
            positional_t pos;
            positional(std::fabs(x), &pos);
            int int_len = (int)std::strlen(pos.int_part) + (std::signbit(x) ? 1 : 0);
            put_spaces(w, &n, f->pad_left - int_len);
            if (std::signbit(x)) {
                put_text(w, &n, "-");
            }
            put_text(w, &n, pos.int_part);
            put_text(w, &n, ".");
            put_text(w, &n, pos.frac_part);
            // Short fractions are filled with spaces, not zeros, which keeps the points aligned:
            // 2.0 beside 1.25 prints as "2." and two spaces.
            put_spaces(w, &n, f->pad_right - (int)std::strlen(pos.frac_part));
        }
    }
    w[n] = '\0';
    return n;
}

// ---- The elements that are printed -------------------------------------------------------------------

bool summarised(const ulab_ndarray_t *a) { return a->len > SUMMARY_THRESHOLD; }

// Positions printed along an axis of length n: all, or the first and last EDGE_ITEMS.
size_t printed_count(const ulab_ndarray_t *a, size_t n) {
    // The threshold looks at the whole array, but shortening is per axis. In a 2 by 1000 array
    // both rows are shown, each with six of its elements.
    return summarised(a) && n > 2 * EDGE_ITEMS ? 2 * EDGE_ITEMS : n;
}
size_t printed_position(const ulab_ndarray_t *a, size_t n, size_t k) {
    // Maps the k-th printed item to its index on the axis. For n = 2000, k = 2 gives 2 and k = 3
    // gives 2000 - 6 + 3 = 1997.
    return printed_count(a, n) == n || k < EDGE_ITEMS ? k : n - 2 * EDGE_ITEMS + k;
}

// Recurses one axis at a time, moving a byte pointer by the strides, so reversed and stepped views
// work without a copy. A 0-d array is visited once.
template <typename F>
void for_each_printed(const ulab_ndarray_t *a, const uint8_t *p, uint8_t axis, F &&visit) {
    if (axis == a->ndim) {
        visit(p);
        return;
    }
    size_t n = a->shape[axis];
    for (size_t k = 0; k < printed_count(a, n); ++k) {
        for_each_printed(a, p + (int64_t)printed_position(a, n, k) * a->strides[axis], (uint8_t)(axis + 1), visit);
    }
}

void make_format(const ulab_ndarray_t *a, const uint8_t *data, format_t *f) {
    std::memset(f, 0, sizeof(*f));
    f->dtype = a->dtype;
    f->zero_dim = a->ndim == 0;
    if (a->dtype == ULAB_BOOL) {
        return;
    }
    if (a->dtype != ULAB_FLOAT) {
        // The smallest and largest values suffice, since no value between them needs more
        // characters than the longer of the two. For -100 and 5 the width is 4.
        int32_t lo = INT32_MAX, hi = INT32_MIN;
        for_each_printed(a, data, 0, [&](const uint8_t *p) {
            int32_t v = ulab_load_int(a->dtype, p);
            lo = v < lo ? v : lo;
            hi = v > hi ? v : hi;
        });
        char text[16];
        int wl = std::snprintf(text, sizeof text, "%d", (int)lo), wh = std::snprintf(text, sizeof text, "%d", (int)hi);
        f->int_width = wl > wh ? wl : wh;
        return;
    }
    float max_abs = 0.0f, min_abs = INFINITY;
    bool any_nonzero = false, any_neg_inf = false, any_nonfinite = false;
    for_each_printed(a, data, 0, [&](const uint8_t *p) {
        float x = ulab_load_float(ULAB_FLOAT, p);
        if (!std::isfinite(x)) {
            any_nonfinite = true;
            any_neg_inf |= std::isinf(x) && x < 0;
            return;
        }
        f->any_finite = true;
        float ax = std::fabs(x);
        // Zeros are left out of the range, otherwise min_abs would be 0 and the ratio below
        // meaningless.
        if (ax != 0.0f) {
            any_nonzero = true;
            max_abs = ax > max_abs ? ax : max_abs;
            min_abs = ax < min_abs ? ax : min_abs;
        }
    });
    // Scientific notation is chosen for the whole array when one value is very large or very
    // small, or when the range is wide: 0.5 with 1000 has a ratio of 2000 and switches. It also
    // bounds the integer digits that positional has to write.
    if (any_nonzero && (max_abs >= 1e8f || min_abs < 0.0001f || max_abs / min_abs > 1000.0f)) {
        f->exp_format = true;
    }
    // A second scan is needed because the widths depend on the notation, which is known only once
    // all magnitudes have been seen.
    if (f->any_finite) {
        for_each_printed(a, data, 0, [&](const uint8_t *p) {
            float x = ulab_load_float(ULAB_FLOAT, p);
            if (!std::isfinite(x)) {
                return;
            }
            int sign = std::signbit(x) ? 1 : 0;
            if (f->exp_format) {
                digits_t dg;
                shortest_digits(std::fabs(x), &dg);
                int e = dg.e < 0 ? -dg.e : dg.e;
                int exp_digits = e >= 100 ? 3 : 2;
                f->precision = dg.n - 1 > f->precision ? dg.n - 1 : f->precision;
                f->pad_left = 1 + sign > f->pad_left ? 1 + sign : f->pad_left;
                f->exp_size = exp_digits > f->exp_size ? exp_digits : f->exp_size;
            } else {
                positional_t pos;
                positional(std::fabs(x), &pos);
                int il = (int)std::strlen(pos.int_part) + sign, fl = (int)std::strlen(pos.frac_part);
                f->pad_left = il > f->pad_left ? il : f->pad_left;
                f->pad_right = fl > f->pad_right ? fl : f->pad_right;
            }
        });
        if (f->exp_format) {
            // Counts the fraction, the exponent digits, the letter e and its sign. For 1.5e+10
            // this is 2 + 2 + 1 = 5, and with one column before the point and the point itself the
            // width is 7.
            f->pad_right = f->exp_size + 2 + f->precision;
        }
    }
    if (any_nonfinite) {
        // Widens pad_left when the finite numbers are narrower than nan, inf or -inf. With no
        // finite values pad_right is 0, so nan alone gives pad_left 2 and a total width of 3.
        int offset = f->pad_right + 1;
        int nan_pad = 3 - offset, inf_pad = 3 + (any_neg_inf ? 1 : 0) - offset;
        f->pad_left = nan_pad > f->pad_left ? nan_pad : f->pad_left;
        f->pad_left = inf_pad > f->pad_left ? inf_pad : f->pad_left;
    }
}

// ---- Rows, wrapped ---------------------------------------------------------------------------------

struct printer_t {
    const kt_print_t *print;
    const ulab_ndarray_t *a;
    format_t format;
    const char *separator;
    size_t separator_len;
    int base_indent; // the hanging indent of the outermost axis
};

void emit(const printer_t *pr, const char *s, size_t n) { pr->print->print_strn(pr->print->data, s, n); }

void emit_spaces(const printer_t *pr, int n) {
    static const char spaces[] = "                                ";
    while (n > 0) {
        // Written in pieces because the constant holds 32 spaces; a longer request must not read
        // past it.
        int k = n < 32 ? n : 32;
        emit(pr, spaces, (size_t)k);
        n -= k;
    }
}

// The line being built: its text after the hanging indent (which counts in its length).
struct line_t {
    char text[160];
    size_t len;     // bytes in text
    int indent;     // leading spaces the line stands for
    bool first;     // the first line drops its indent (the bracket takes its place)
};

void flush_line(const printer_t *pr, line_t *line, bool strip) {
    size_t n = line->len;
    // Dropping trailing spaces removes the blank of the last separator before a line break. The
    // final line is flushed without this, because spaces there are padding of the last element and
    // belong before the bracket.
    if (strip) {
        while (n > 0 && line->text[n - 1] == ' ') {
            --n;
        }
    }
    if (!line->first) {
        emit_spaces(pr, line->indent);
    }
    emit(pr, line->text, n);
}

void line_append(line_t *line, const char *s, size_t n) {
    // Text beyond the buffer's end is dropped.
    while (n-- > 0 && line->len < sizeof(line->text)) {
        line->text[line->len++] = *s++;
    }
}

void extend_line(const printer_t *pr, line_t *line, const char *word, size_t word_len, int width) {
    int current = line->indent + (int)line->len;
    // Breaks before the word, not inside it. The second condition requires something on the line
    // already, so a word wider than the line is still placed and no empty line is written.
    if (current + (int)word_len > width && current > line->indent) {
        flush_line(pr, line, true);
        emit(pr, "\n", 1);
        line->len = 0;
        line->first = false;
    }
    line_append(line, word, word_len);
}

void print_axis(const printer_t *pr, const uint8_t *p, uint8_t axis, int indent, int width) {
    const ulab_ndarray_t *a = pr->a;
    size_t n = a->shape[axis];
    size_t count = printed_count(a, n);
    // True just when this axis is shortened, so an array can show "..." on one axis and list
    // another in full.
    bool summary = count != n;
    uint8_t axes_left = (uint8_t)(a->ndim - axis);
    emit(pr, "[", 1);
    if (axes_left == 1) {
        line_t line;
        line.len = 0;
        line.indent = indent;
        line.first = true;
        // Leaves a column for this row's closing bracket; the outer brackets are covered by the
        // width reduced at each level of recursion.
        int elem_width = width - 1;
        char word[WORD_CAP];
        for (size_t k = 0; k < count; ++k) {
            // The dots go in before item EDGE_ITEMS, the first of the trailing group, and may wrap
            // like any other word.
            if (summary && k == EDGE_ITEMS) {
                extend_line(pr, &line, "...", 3, elem_width);
                line_append(&line, pr->separator, pr->separator_len);
            }
            size_t wl = format_element(&pr->format, p + (int64_t)printed_position(a, n, k) * a->strides[axis], word);
            extend_line(pr, &line, word, wl, elem_width);
            if (k + 1 < count) {
                line_append(&line, pr->separator, pr->separator_len);
            }
        }
        flush_line(pr, &line, false);
    } else {
        size_t sep_len = pr->separator_len;
        // Between sub-arrays a newline follows the separator, so its trailing blank is cut: ", "
        // becomes "," and " " becomes nothing.
        while (sep_len > 0 && pr->separator[sep_len - 1] == ' ') {
            --sep_len;
        }
        for (size_t k = 0; k < count; ++k) {
            // The first sub-array follows its parent's bracket on the same line; later ones start
            // a new line and need the indent.
            if (k > 0) {
                emit_spaces(pr, indent);
            }
            if (summary && k == EDGE_ITEMS) {
                emit(pr, "...", 3);
                emit(pr, pr->separator, sep_len);
                // One newline fewer than the axes left: rows of a matrix sit on adjacent lines,
                // while matrices in a 3-d array are set apart by a blank line.
                for (uint8_t i = 1; i < axes_left; ++i) {
                    emit(pr, "\n", 1);
                }
                emit_spaces(pr, indent);
            }
            // One more column of indent for the bracket just opened, and one less of width for the
            // one that will close it.
            print_axis(pr, p + (int64_t)printed_position(a, n, k) * a->strides[axis], (uint8_t)(axis + 1), indent + 1,
                       width - 1);
            if (k + 1 < count) {
                emit(pr, pr->separator, sep_len);
                for (uint8_t i = 1; i < axes_left; ++i) {
                    emit(pr, "\n", 1);
                }
            }
        }
    }
    emit(pr, "]", 1);
}

// A non-empty boolean array shows its type through True and False, so its dtype is not printed.
bool dtype_implied(uint8_t dtype) { return dtype == ULAB_BOOL; }

// Passes text on and keeps the column it ends at, to place the dtype as numpy does.
struct column_sink_t {
    const kt_print_t *inner;
    int column;
};

void column_strn(void *data, const char *s, size_t n) {
    column_sink_t *sink = (column_sink_t *)data;
    for (size_t i = 0; i < n; ++i) {
        // A newline returns the count to 0; any other byte advances it by one.
        sink->column = s[i] == '\n' ? 0 : sink->column + 1;
    }
    sink->inner->print_strn(sink->inner->data, s, n);
}

} // namespace

void ulab_ndarray_print(const kt_print_t *outer, kt_obj_t self, kt_print_kind_t kind) {
    const ulab_ndarray_t *a = ulab_nd(self);
    column_sink_t sink = {outer, 0};
    // All output below must use this wrapper, as text sent straight to outer would not be counted
    // and the dtype could be misplaced.
    kt_print_t counted = {&sink, column_strn};
    const kt_print_t *print = &counted;
    bool repr = kind != PRINT_STR;
    const uint8_t *data = ulab_data(a, false);
    // The str of a 0-d array is printed as the plain number it holds, without array formatting.
    if (a->ndim == 0 && !repr) {
        kt_obj_print_helper(print, ulab_item_get(a->dtype, data), PRINT_STR);
        return;
    }
    // An empty boolean array has no elements to show its type, so it keeps the dtype.
    bool skip_dtype = dtype_implied(a->dtype) && a->len > 0;
    if (repr) {
        kt_print_str(print, "array(");
    }
    printer_t pr;
    pr.print = print;
    pr.a = a;
    pr.separator = repr ? ", " : " ";
    pr.separator_len = repr ? 2 : 1;
    make_format(a, data, &pr.format);
    if (a->len == 0) {
        kt_print_str(print, "[]");
        // "[]" looks the same for any empty array, so the shape is added unless it is
        // one-dimensional: (0, 3) prints as "[], shape=(0, 3)".
        if (repr && !(a->ndim == 1)) {
            kt_print_str(print, ", shape=(");
            for (uint8_t i = 0; i < a->ndim; ++i) {
                kt_printf(print, i == 0 ? "%u" : ", %u", (unsigned)a->shape[i]);
            }
            kt_print_str(print, a->ndim == 1 ? ",)" : ")");
        }
    } else if (a->ndim == 0) {
        char word[WORD_CAP];
        kt_print_str(print, (format_element(&pr.format, data, word), word));
    } else {
        // Continuation lines are indented by one column for the outer bracket and, in repr, six
        // more for "array(".
        int indent = 1 + (repr ? 6 : 0);
        int width = LINE_WIDTH - (repr ? 1 : 0); // room for the closing ")" or ","
        print_axis(&pr, data, 0, indent, width);
    }
    if (!repr) {
        return;
    }
    if (skip_dtype) {
        kt_print_str(print, ")");
        return;
    }
    // "dtype=...)" goes on a line of its own when it would pass the line width.
    int dtype_len = 7 + (int)std::strlen(ulab_dtype_name(a->dtype));
    kt_print_str(print, ",");
    // The column already includes the comma; the 1 is the space that would follow. With a
    // seven-letter type name dtype_len is 14, so column 60 just fits at 75 and column 61 moves to
    // a new line.
    if (sink.column + dtype_len + 1 > LINE_WIDTH) {
        kt_print_str(print, "\n      ");
    } else {
        kt_print_str(print, " ");
    }
    kt_printf(print, "dtype=%s)", ulab_dtype_name(a->dtype));
}
