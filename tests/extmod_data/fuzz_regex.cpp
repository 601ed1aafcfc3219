// Fuzz target: a pattern and a subject (split at the first NUL) through the regular-expression
// compiler and, when it compiles, the matcher in every mode, with small bounds so that every
// run ends quickly. Match offsets must lie within the subject.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "extmod/re_engine.h"

namespace {

void *heap(void *ctx, void *ptr, size_t old_size, size_t new_size) {
    (void)ctx;
    (void)old_size;
    // A zero size means free, handled apart because what realloc does with size zero varies
    // between C libraries.
    if (new_size == 0) {
        std::free(ptr);
        return nullptr;
    }
    return std::realloc(ptr, new_size);
}

constexpr kt_re_mem_t mem = {heap, nullptr};

// Text patterns and subjects come from str objects, which are always valid UTF-8.
bool valid_utf8(const uint8_t *p, size_t n) {
    for (size_t i = 0; i < n;) {
        uint8_t c = p[i];
        // The lead byte gives the sequence length: 0xE2 >> 4 is 14, so 3 bytes. A stray
        // continuation byte such as 0x80 fits no case, gets 0 and is rejected.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > n) return false;
        // The mask keeps the payload bits of the lead byte: 0x1f for length 2, 0x0f for 3, 0x07
        // for 4.
        uint32_t cp = len == 1 ? c : c & (0x7f >> len);
        for (size_t k = 1; k < len; k++) {
            if ((p[i + k] & 0xc0) != 0x80) return false;
            cp = (cp << 6) | (p[i + k] & 0x3f);
        }
        // Smallest code point for each length, indexed by len, so overlong forms fail: C0 80
        // decodes to 0, below 0x80.
        static const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < least[len] || cp > 0x10ffff || (cp >= 0xd800 && cp < 0xe000)) return false;
        i += len;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) {
        return 0;
    }
    unsigned flags = data[0] & (KT_RE_IGNORECASE | KT_RE_MULTILINE | KT_RE_DOTALL | KT_RE_VERBOSE);
    bool bytes_mode = (data[0] & 1) != 0;
    const uint8_t *rest = data + 1;
    size_t rest_len = size - 1;
    const uint8_t *nul = (const uint8_t *)std::memchr(rest, 0, rest_len);
    // For the five bytes "a+", NUL, "aa" the pattern length is 2 and the subject length 5 - 2 - 1
    // = 2. Without a NUL everything is pattern and the subject is empty.
    size_t pattern_len = nul != nullptr ? (size_t)(nul - rest) : rest_len;
    const uint8_t *subject = nul != nullptr ? nul + 1 : rest + rest_len;
    size_t subject_len = rest_len - pattern_len - (nul != nullptr ? 1 : 0);
    // Invalid UTF-8 in either part switches to bytes mode, so the input is still run instead of
    // dropped.
    if (!bytes_mode && !(valid_utf8(rest, pattern_len) && valid_utf8(subject, subject_len))) {
        bytes_mode = true;
    }
    kt_re_prog_t prog;
    kt_re_error_t err;
    if (!kt_re_compile(rest, pattern_len, flags, bytes_mode, &mem, &prog, &err)) {
        return 0;
    }
    // Two offsets for each group and for the whole match, plus one more element: 2 groups give 7,
    // of which the check below reads 6.
    int32_t *slots = (int32_t *)std::malloc(sizeof(int32_t) * (2 * (prog.n_groups + 1) + 1));
    for (int mode = KT_RE_MODE_MATCH; mode <= KT_RE_MODE_FULLMATCH; ++mode) {
        kt_re_exec_t ex = {};
        ex.prog = &prog;
        ex.subject = subject;
        ex.end = subject_len;
        ex.slots = slots;
        ex.mem = &mem;
        ex.max_stack = 4096;
        ex.max_steps = 200000;
        ex.no_empty_at = mode == KT_RE_MODE_SEARCH ? 0 : SIZE_MAX;
        if (kt_re_exec(&ex, 0, (kt_re_mode_t)mode) == KT_RE_MATCHED) {
            // Slots are read only after a match, since malloc leaves them unset and the modes
            // share the array. -1 is accepted besides offsets up to and including the subject's
            // length.
            for (size_t i = 0; i < 2 * ((size_t)prog.n_groups + 1); ++i) {
                if (slots[i] < -1 || slots[i] > (int32_t)subject_len) std::abort();
            }
            if (slots[0] > slots[1]) std::abort();
        }
    }
    std::free(slots);
    kt_re_free(&mem, &prog);
    return 0;
}
