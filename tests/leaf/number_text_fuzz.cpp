// Fuzz target: number texts from outside (source literals, int(), float(), settings). Parsing
// must stay inside the text, and what it reads must print and read back unchanged.
#include <cstdint>
#include <cstring>
#include <memory>

#include "py/formatfloat.h"
#include "py/mpz.h"
#include "py/parsefloat.h"

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

uint32_t word_bits(float f) {
    uint32_t b;
    memcpy(&b, &f, 4);
    return b & ~3u;  // what an object word keeps
}

void float_text(const char *text, size_t size, uint8_t selector) {
    float value;
    const char *end = kt_parse_float_internal(text, size, &value);
    if (!end) return;
    check(end > text && end <= text + size);
    char shortest[33];
    size_t n = kt_format_float(shortest, sizeof shortest, 'g', 99, value, 0);
    float back;
    if (__builtin_isfinite(value)) {
        check(kt_parse_float_internal(shortest, n, &back) == shortest + n);
        check(word_bits(back) == word_bits(value));
    }
    // Every mode and precision fits any buffer size.
    size_t buffer_size = 1 + selector % 40;
    std::unique_ptr<char[]> buffer(new char[buffer_size]);
    int prec = selector % 3 == 0 ? -1 : selector % 3 == 1 ? 99 : selector % 12;
    n = kt_format_float(buffer.get(), buffer_size, "efgEFG"[selector % 6], prec, value, "\0+ "[selector % 3]);
    check(n < buffer_size && buffer[n] == '\0');
}

void integer_text(const char *text, size_t size, uint8_t selector) {
    unsigned base = 2 + selector % 35;
    mpz_t z, again;
    mpz_init_zero(&z);
    mpz_init_zero(&again);
    size_t used = mpz_set_from_str(&z, text, size, selector & 0x80, base);
    check(used <= size);
    std::unique_ptr<char[]> printed(new char[mpz_as_str_size(&z, base, nullptr, 0)]);
    size_t n = mpz_as_str_inpl(&z, base, nullptr, 'a', 0, printed.get());
    const char *digits = printed.get();
    bool neg = digits[0] == '-';
    mpz_set_from_str(&again, digits + neg, n - neg, neg, base);
    check(mpz_cmp(&z, &again) == 0);
    mpz_deinit(&z);
    mpz_deinit(&again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    uint8_t selector = data[0];
    size_t len = size - 1;
    std::unique_ptr<char[]> text(new char[len ? len : 1]);  // exact size, so ASan sees overreads
    memcpy(text.get(), data + 1, len);
    float_text(text.get(), len, selector);
    if (len <= 300) integer_text(text.get(), len, selector);
    return 0;
}
