// Fuzz target: the message decoder on arbitrary bit streams. The first byte is the stored length
// L; the stream gets exactly the 3·L bytes that L code words with escapes can read, and the
// output exactly L + 1 bytes, so ASan reports any access past either.
#include <cstdint>
#include <cstring>
#include <memory>

#include "py/compressed.h"

extern const kt_compressed_tables_t kt_fixture_build_tables;

namespace {

void decode_with(const kt_compressed_tables_t *tables, const uint8_t *data, size_t size) {
    size_t length = data[0];
    size_t stored = 1 + 3 * length;
    std::unique_ptr<compressed_string[]> input(new compressed_string[stored]());
    memcpy(input.get(), data, size < stored ? size : stored);
    std::unique_ptr<char[]> output(new char[decompress_length(input.get())]);
    const char *text = kt_decompress_with_tables(tables, input.get(), output.get());
    if (strlen(text) > length) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    decode_with(&kt_fixture_build_tables, data, size);
#if KETCH_COMPRESSED_MESSAGES
    decode_with(&kt_compressed_build_tables, data, size);
#endif
    return 0;
}
