// The callbacks that the compilers' -fsanitize-coverage instrumentation calls: clang's
// trace-pc-guard gives each edge a number, GCC's trace-pc gives only the address of the block,
// so blocks are hashed into a fixed map with the previous block to stand for the edge; the
// comparison callbacks (trace-cmp) and the sanitizers' memcmp and strcmp hooks collect the
// constants the code compared with. This file itself is built without instrumentation and
// without the sanitizers' checks, which would cost more than the callbacks.
#include "tests/fuzz_driver/coverage.h"

#include <cstring>

namespace {

constexpr size_t max_counters = size_t(1) << 20;
constexpr size_t hashed_map_bits = 18;
uint8_t counters[max_counters];
// Guards numbered so far plus one, or the hashed map's size when GCC instruments the tree.
#if LODESTONE_FUZZ_COVERAGE && !defined(__clang__)
size_t counters_used = size_t(1) << hashed_map_bits;
#else
size_t counters_used = 0;
#endif
uintptr_t previous_block = 0;

// Compared constants wait in a ring until the driver takes them; a bitmap of hashes lets each
// constant in once, so that a comparison inside a loop does not flood the ring.
struct compared_t {
    uint8_t len;
    uint8_t bytes[32];
};
constexpr size_t ring_size = 1024;
compared_t ring[ring_size];
size_t ring_written = 0, ring_read = 0;
uint64_t seen_bits[(size_t(1) << 20) / 64];
bool recording = false;
std::vector<std::vector<uint8_t>> tokens;
constexpr size_t max_tokens = 8192;

uint32_t hash_bytes(const uint8_t *p, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; i++) h = (h ^ p[i]) * 16777619u;
    return h;
}

void note_compared(const void *data, size_t n) {
    if (!recording || n == 0 || n > sizeof(compared_t::bytes)) return;
    uint32_t h = hash_bytes((const uint8_t *)data, n) & ((size_t(1) << 20) - 1);
    uint64_t bit = uint64_t(1) << (h % 64);
    if (seen_bits[h / 64] & bit) return;
    seen_bits[h / 64] |= bit;
    compared_t &c = ring[ring_written++ % ring_size];
    c.len = (uint8_t)n;
    std::memcpy(c.bytes, data, n);
}

// Integers the code compared with, in as few little-endian bytes as hold them (the formats
// read here are little-endian; text digits come from the strings).
void note_constant(uint64_t v, size_t width) {
    size_t n = v < 0x100 ? 1 : v < 0x10000 ? 2 : v >> 32 ? 8 : 4;
    note_compared(&v, n < width ? n : width);
}

} // namespace

uint8_t *fuzz_coverage_counters(size_t *size) {
    *size = counters_used;
    return counters;
}

void fuzz_coverage_clear() {
    std::memset(counters, 0, counters_used);
    previous_block = 0;
}

void fuzz_coverage_record_comparisons(bool on) { recording = on; }

const std::vector<std::vector<uint8_t>> &fuzz_coverage_compared_tokens() {
    if (ring_written - ring_read > ring_size) ring_read = ring_written - ring_size;
    for (; ring_read < ring_written && tokens.size() < max_tokens; ring_read++) {
        const compared_t &c = ring[ring_read % ring_size];
        tokens.emplace_back(c.bytes, c.bytes + c.len);
    }
    return tokens;
}

extern "C" {

void __sanitizer_cov_trace_pc_guard_init(uint32_t *start, uint32_t *stop) {
    if (start == stop || *start != 0) return;
    if (counters_used == 0) counters_used = 1; // counter 0 is never an edge
    for (uint32_t *g = start; g < stop; g++) {
        // Past the map's end, edges share counters.
        *g = (uint32_t)(counters_used < max_counters ? counters_used++ : 1 + (g - start) % (max_counters - 1));
    }
}

void __sanitizer_cov_trace_pc_guard(uint32_t *guard) {
    counters[*guard]++;
}

void __sanitizer_cov_trace_pc() {
    uintptr_t block = ((uintptr_t)__builtin_return_address(0) * 2654435761u) >> (32 - hashed_map_bits);
    counters[(block ^ previous_block) & ((size_t(1) << hashed_map_bits) - 1)]++;
    previous_block = block >> 1;
}

void __sanitizer_cov_trace_cmp1(uint8_t, uint8_t) {}
void __sanitizer_cov_trace_cmp2(uint16_t, uint16_t) {}
void __sanitizer_cov_trace_cmp4(uint32_t, uint32_t) {}
void __sanitizer_cov_trace_cmp8(uint64_t, uint64_t) {}
void __sanitizer_cov_trace_const_cmp1(uint8_t, uint8_t) {}
void __sanitizer_cov_trace_const_cmp2(uint16_t c, uint16_t) { note_constant(c, 2); }
void __sanitizer_cov_trace_const_cmp4(uint32_t c, uint32_t) { note_constant(c, 4); }
void __sanitizer_cov_trace_const_cmp8(uint64_t c, uint64_t) { note_constant(c, 8); }
void __sanitizer_cov_trace_cmpf(float, float) {}
void __sanitizer_cov_trace_cmpd(double, double) {}
void __sanitizer_cov_trace_div4(uint32_t) {}
void __sanitizer_cov_trace_div8(uint64_t) {}
void __sanitizer_cov_trace_gep(uintptr_t) {}

// cases[0] is the number of cases, cases[1] the operand's width in bits, then the case values.
void __sanitizer_cov_trace_switch(uint64_t, void *cases_in) {
    const uint64_t *cases = (const uint64_t *)cases_in;
    size_t width = cases[1] / 8;
    for (uint64_t i = 0; i < cases[0] && i < 512; i++) note_constant(cases[2 + i], width ? width : 1);
}

// Called by the sanitizers' interceptors (when the build has them) after each comparison.
void __sanitizer_weak_hook_memcmp(void *, const void *s1, const void *s2, size_t n, int result) {
    if (result != 0) {
        note_compared(s1, n);
        note_compared(s2, n);
    }
}
void __sanitizer_weak_hook_strncmp(void *, const char *s1, const char *s2, size_t n, int result) {
    if (result != 0) {
        note_compared(s1, strnlen(s1, n));
        note_compared(s2, strnlen(s2, n));
    }
}
void __sanitizer_weak_hook_strcmp(void *, const char *s1, const char *s2, int result) {
    if (result != 0) {
        note_compared(s1, std::strlen(s1));
        note_compared(s2, std::strlen(s2));
    }
}

} // extern "C"
