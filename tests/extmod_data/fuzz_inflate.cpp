// Fuzz target: arbitrary bytes as a DEFLATE stream in each framing. Every outcome is a status;
// the output stays within its limit and the input is never read past its end.
#include <cstdint>
#include <cstdlib>

#include "extmod/inflate.h"

namespace {

uint8_t *grow(kt_inflate_out_t *out, size_t min_alloc) { return (uint8_t *)std::realloc(out->buf, min_alloc); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte picks the framing and the window bits, the rest is the stream.
    kt_inflate_format_t format = (kt_inflate_format_t)(data[0] & 3);
    int window_bits = 8 + ((data[0] >> 2) & 7);
    kt_inflate_out_t out = {nullptr, 0, 0, 1 << 20, grow, nullptr};
    kt_inflate_result_t r = kt_inflate(data + 1, size - 1, format, window_bits, &out);
    if (r.in_used > size - 1 || out.len > out.limit) {
        std::abort();
    }
    std::free(out.buf);
    return 0;
}
