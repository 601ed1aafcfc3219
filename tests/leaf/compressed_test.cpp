#include <gtest/gtest.h>

#include <string>

#include "py/compressed.h"

namespace {

std::string expand(const compressed_string *c) {
    std::string buffer(decompress_length(c), '\xAA');
    decompress(c, buffer.data());
    EXPECT_EQ(buffer.back(), '\0');
    return buffer.c_str();
}

// Messages sit in static tables of the core, so the marker must be a constant expression.
const compressed_string *const static_messages[] = {
    KT_ERROR_TEXT("unsupported operand " "types"),
    KT_ERROR_TEXT(""),
};

TEST(CompressedMessages, MarkerWorksInStaticTablesAndJoinsLiterals) {
    EXPECT_EQ(expand(static_messages[0]), "unsupported operand types");
    EXPECT_EQ(decompress_length(static_messages[1]), 1u);
    EXPECT_EQ(expand(static_messages[1]), "");
}

}  // namespace
