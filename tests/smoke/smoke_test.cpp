#include <gtest/gtest.h>
// The host build must match the board's word size and float behaviour.
TEST(Host, IsThirtyTwoBitWithSinglePrecisionFloats) {
    EXPECT_EQ(sizeof(void *), 4u);
    volatile float big = 16777216.0f, one = 1.0f;
    EXPECT_EQ((big + one) - big, 0.0f);
    EXPECT_TRUE((char)0x80 > 0);
}
