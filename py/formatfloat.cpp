// Float to text by search: for a growing number of digits, round the value to that many digits
// (deciding on exact products held in pairs of floats), write it, read it back and try one step
// toward the value; the first text that reads back into the same object word wins. At most 9
// digits are computed; more requested digits are zeros.
#include "py/formatfloat.h"

#include <cmath>
#include <cstring>

#include "py/parsefloat.h"

namespace {

const uint32_t powers_of_ten[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
constexpr int MAX_DIGITS = 9;

struct writer {
    char *buf;
    size_t cap;
    size_t out;

    void put(char c) {
        if (out + 1 < cap) buf[out++] = c;
    }
    void put_text(const char *s) {
        while (*s) put(*s++);
    }
    void finish() {
        if (cap) buf[out < cap ? out : cap - 1] = '\0';
    }
};

uint32_t float_bits(float f) {
    uint32_t bits;
    memcpy(&bits, &f, sizeof bits);
    return bits;
}

// The value as an object word keeps it: the two lowest mantissa bits do not count.
bool same_stored_value(float a, float b) {
    return (float_bits(a) & ~3u) == (float_bits(b) & ~3u);
}

// f >= 10^k, decided on the exact product f · 10^-k.
bool at_least_power_of_ten(float f, int k) {
    kt_decimal_pair scaled = kt_decimal_exp_pair(-k, f, 0);
    return scaled.hi > 1 || (scaled.hi == 1 && scaled.lo >= 0);
}

// floor(log10(f)) for finite f > 0: an estimate from the binary exponent, then exact steps.
int decimal_exponent(float f) {
    int binary = int((float_bits(f) >> 23) & 0xFF) - 127;
    int e = int(float(binary) * 0.30103f);
    while (!at_least_power_of_ten(f, e)) e--;
    while (at_least_power_of_ten(f, e + 1)) e++;
    return e;
}

void put_exponent(writer &w, int e, bool lower) {
    w.put(lower ? 'e' : 'E');
    w.put(e < 0 ? '-' : '+');
    unsigned a = unsigned(e < 0 ? -e : e);
    if (a >= 100) w.put(char('0' + a / 100));
    w.put(char('0' + a / 10 % 10));
    w.put(char('0' + a % 10));
}

// f · 10^s rounded to an integer, decided on the exact product; an exact half goes to the even
// neighbour, as C and CPython write it.
uint32_t rounded_mantissa(int s, float f) {
    if (f == 0) return 0;
    kt_decimal_pair scaled = kt_decimal_exp_pair(s, f, 0);
    if (!(scaled.hi < 4e9f)) return 4000000000u;  // only a misjudged exponent gets here
    // Above 2^24 hi is whole and lo may be several units: round the sum of what is left, with
    // the error of that sum, so that only a true half counts as one.
    float whole = floorf(scaled.hi);
    float a = scaled.hi - whole, b = scaled.lo;
    float rest = a + b;
    float b_part = rest - a;
    float error = (a - (rest - b_part)) + (b - b_part);
    float rest_whole = floorf(rest);
    float fraction = rest - rest_whole;
    int64_t m = int64_t(whole) + int64_t(rest_whole);
    if (fraction > 0.5f || (fraction == 0.5f && (error > 0 || (error == 0 && (m & 1) != 0)))) m++;
    return m < 0 ? 0 : uint32_t(m);
}

// How one candidate is written: digits, the point and the zeros after them.
struct layout {
    int n;
    int dec;
    int trailing_zeros;
};

}  // namespace

size_t kt_format_mantissa(uint32_t mantissa, size_t cap, char *buf, size_t out, int n, int limit, int trailing_zeros,
                          int dec, int e, int flags) {
    writer w{buf, cap, out};
    bool fixed = flags & KT_FORMAT_FIXED, general = flags & KT_FORMAT_GENERAL;
    if (n <= MAX_DIGITS && mantissa >= powers_of_ten[n]) {  // rounding carried into a new digit
        if (fixed) {
            n++;
            if (dec != KT_FORMAT_POINT_WRITTEN) dec++;
        } else {
            mantissa /= 10;
            e++;
        }
    }
    if (general && e != 0) {
        if (e > 0 && e < limit) {
            dec = e;
            if (trailing_zeros < e + 1 - n) trailing_zeros = e + 1 - n;
            e = 0;
        } else if (e >= -4 && e < 0) {
            w.put_text("0.");
            for (int i = 0; i < -e - 1; i++) w.put('0');
            while (n > 1 && mantissa % 10 == 0) {
                mantissa /= 10;
                n--;
            }
            trailing_zeros = 0;
            dec = KT_FORMAT_POINT_WRITTEN;
            e = 0;
        }
    }
    // Digits, most significant first, then the zeros; the point only where more follows.
    char digits[MAX_DIGITS + 2];
    for (int i = n - 1; i >= 0; i--, mantissa /= 10) digits[i] = char('0' + mantissa % 10);
    int total = n + trailing_zeros;
    bool point = false;
    for (int i = 0; i < total; i++) {
        w.put(i < n ? digits[i] : '0');
        if (i == dec && i + 1 < total) {
            w.put('.');
            point = true;
        }
    }
    if (general && (point || dec == KT_FORMAT_POINT_WRITTEN)) {
        while (w.out > out && w.buf[w.out - 1] == '0') w.out--;
        if (w.out > out && w.buf[w.out - 1] == '.') w.out--;
    }
    if (!fixed && (e != 0 || (flags & KT_FORMAT_EXPONENT))) put_exponent(w, e, flags & KT_FORMAT_LOWER);
    w.finish();
    return w.out;
}

size_t kt_format_float(char *buf, size_t buf_size, char fmt, int prec, float f, char sign) {
    if (buf_size == 0) return 0;
    writer w{buf, buf_size, 0};
    bool lower = fmt & 0x20;
    if (std::signbit(f) && !std::isnan(f)) {
        w.put('-');
        f = -f;
    } else if (sign) {
        w.put(sign);
    }
    size_t number_start = w.out;
    if (std::isinf(f) || std::isnan(f)) {
        w.put_text(std::isinf(f) ? (lower ? "inf" : "INF") : (lower ? "nan" : "NAN"));
        w.finish();
        return w.out;
    }
    char mode = char(fmt | 0x20);
    int flags = (lower ? KT_FORMAT_LOWER : 0) |
                (mode == 'f' ? KT_FORMAT_FIXED : mode == 'g' ? KT_FORMAT_GENERAL : KT_FORMAT_EXPONENT);
    int room = int(buf_size) - 3;
    int limit;
    bool shortest = false;
    if (prec < 0) {
        prec = 6;
        limit = room < 6 ? room : 6;
    } else if (prec == 99) {
        shortest = true;
        prec = 9;
        limit = 16;
    } else {
        // Digits beyond the buffer are cut anyway: a bound keeps the sums below from overflowing.
        if (prec > int(buf_size) + 64) prec = int(buf_size) + 64;
        limit = room < prec ? room : prec;
    }
    int e = f == 0 ? 0 : decimal_exponent(f);

    // The digit plan: how many digits, and where the point goes.
    int planned, dec = 0, leading_zeros = 0;
    // Fixed notation that would not fit (integer digits, point and decimals, the terminator)
    // turns general: a cut would change the value.
    if ((flags & KT_FORMAT_FIXED) && e > 0 && int(buf_size) < int(w.out) + e + 1 + (prec > 0 ? prec + 1 : 0) + 1) {
        flags = (flags & KT_FORMAT_LOWER) | KT_FORMAT_GENERAL;
        prec++;
    }
    if (flags & KT_FORMAT_FIXED) {
        int p = prec >= int(buf_size) - 2 ? int(buf_size) - 3 : prec;
        if (p < 0) p = 0;  // a buffer too small for any digit: the text is cut short anyway
        if (e >= 0) {
            planned = e + 1 + p;
            dec = e;
        } else if (p <= 2 || e >= -2) {
            planned = p + 1;
        } else {
            // Explicit zeros first; one leading zero stays among the digits for a rounding carry.
            leading_zeros = (-e < p ? -e : p) - 2;
            w.put_text("0.");
            for (int i = 0; i < leading_zeros; i++) w.put('0');
            planned = p - leading_zeros;
            dec = KT_FORMAT_POINT_WRITTEN;
        }
    } else if (flags & KT_FORMAT_GENERAL) {
        planned = prec > 0 ? prec : 1;
    } else {
        planned = prec + 1;
    }
    int digits = planned < MAX_DIGITS ? planned : MAX_DIGITS;
    // Room for the zeros after the digits: the terminator and the point (fixed), or the point
    // and the exponent (the others), stay free.
    int reserved = (flags & KT_FORMAT_FIXED) ? (prec > 0 ? 2 : 1) : 7;
    int space = int(buf_size) - reserved - digits - int(w.out);
    int extra = planned - digits;
    if (extra > space) extra = space > 0 ? space : 0;
    size_t digits_start = w.out;

    auto write = [&](uint32_t mantissa, const layout &at) {
        return kt_format_mantissa(mantissa, buf_size, buf, digits_start, at.n, limit, at.trailing_zeros, at.dec, e, flags);
    };
    auto read_back = [&](size_t end, float *value) {
        return kt_parse_float_internal(buf + number_start, end - number_start, value) != nullptr;
    };

    // Shortest first: for n digits, the value rounded to n digits (ties to even), then one step
    // toward the value, since the object word's value lies anywhere in a span of four floats.
    // Subnormals carry fewer digits than normal floats, so their shortest text is searched from
    // one digit.
    bool short_subnormal = shortest && f != 0 && f < 0x1p-126f;
    int first_n = short_subnormal ? 1 : digits < 6 ? digits : 6;
    size_t end = digits_start;
    bool found = false;
    uint32_t last_mantissa = 0;
    layout last{0, 0, 0};
    for (int n = first_n; n <= digits && !found; n++) {
        layout at{n, 0, digits + extra - n}; // the zeros after the computed digits
        int s;
        if (f == 0 || !(flags & KT_FORMAT_FIXED)) {
            s = n - e - 1;
        } else if (e >= 0) {
            s = n - e - 1;
            at.dec = dec;
        } else if (leading_zeros == 0) {
            s = n - 1;
        } else {
            s = n + leading_zeros;
            at.dec = KT_FORMAT_POINT_WRITTEN;
        }
        uint32_t mantissa = rounded_mantissa(s, f);
        last_mantissa = mantissa;
        last = at;
        for (int attempt = 0; attempt < 2 && !found; attempt++) {
            end = write(mantissa, at);
            float back = 0;
            bool read = read_back(end, &back);
            found = read && same_stored_value(back, f);
            if (back < f) mantissa++;
            else if (mantissa > 0) mantissa--;
        }
    }
    // Without a text that reads back, the nearest one with the most digits.
    if (!found) end = write(last_mantissa, last);
    w.out = end;
    w.finish();
    return w.out;
}
