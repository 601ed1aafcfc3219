// Encodings of a code block: variable-length numbers, jumps, the prelude and the line table.
#include <gtest/gtest.h>

#include <vector>

#include "py/bc0.h"
#include "py/bcformat.h"

namespace {

// The buffer starts at the largest size an encoding can have and is then cut to the length the
// encoder returns, so comparing vectors also compares lengths.
std::vector<byte> enc_uint(kt_uint_t v) {
    std::vector<byte> out(KT_ENCODE_UINT_MAX_BYTES);
    out.resize(kt_encode_uint(out.data(), v));
    return out;
}

std::vector<byte> enc_sint(kt_int_t v) {
    std::vector<byte> out(KT_ENCODE_UINT_MAX_BYTES + 1);
    out.resize(kt_encode_sint(out.data(), v));
    return out;
}

// Each byte carries seven bits, and bit 7 is set on all but the last. 300 is 2 * 128 + 44, hence
// 0x82 0x2c. The 32 bits of 0xffffffff leave only four for the first group, hence 0x8f.
TEST(BcFormat, UnsignedNumbersAreMostSignificantGroupFirst) {
    struct Case {
        kt_uint_t v;
        std::vector<byte> bytes;
    } cases[] = {
        {0, {0x00}},
        {127, {0x7f}},
        {128, {0x81, 0x00}},
        {300, {0x82, 0x2c}},
        {0xffffffffu, {0x8f, 0xff, 0xff, 0xff, 0x7f}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(enc_uint(c.v), c.bytes);
        EXPECT_EQ(kt_encode_uint_len(c.v), c.bytes.size());
        const byte *p = c.bytes.data();
        EXPECT_EQ(kt_decode_uint(&p), c.v);
        // The decoder must stop right behind the last group, since in a code block the next field
        // or instruction begins there.
        EXPECT_EQ(p, c.bytes.data() + c.bytes.size());
    }
}

// Bit 6 of the first group is the sign, so a value whose top group has the wrong bit 6 needs one
// group more. The low seven bits of -65 are 0x3f, which alone would read as 63, so 0xff goes in
// front. In 1000 the 0x68 also has bit 6 set, but it is not the first group and the bit is plain
// data.
TEST(BcFormat, SignedNumbersCarryTheSignInBit6) {
    struct Case {
        kt_int_t v;
        std::vector<byte> bytes;
    } cases[] = {
        {0, {0x00}},
        {63, {0x3f}},
        {64, {0x80, 0x40}}, // bit 6 alone would read as negative
        {-1, {0x7f}},
        {-64, {0x40}},
        {-65, {0xff, 0x3f}},
        {1000, {0x87, 0x68}},
        {-17, {0x6f}},
        {0x3fffffff, {}},
        {-0x40000000, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.v);
        std::vector<byte> got = enc_sint(c.v);
        // An empty list marks a case that is checked only by length and round trip.
        if (!c.bytes.empty()) {
            EXPECT_EQ(got, c.bytes);
        }
        // The length function works without writing, so it has to agree with the encoder for any
        // caller that sizes a buffer first.
        EXPECT_EQ(kt_encode_sint_len(c.v), got.size());
        const byte *p = got.data();
        EXPECT_EQ(kt_decode_sint(&p), c.v);
        EXPECT_EQ(p, got.data() + got.size());
    }
}

// One byte holds 0 to 127 unsigned or -64 to 63 signed. In the two-byte form bit 7 of the first
// byte marks the width, which leaves 15 bits for the offset.
TEST(BcFormat, JumpsRoundTripInBothWidths) {
    struct Case {
        kt_int_t offset;
        bool is_signed;
        bool fits_one;
    } cases[] = {
        {0, false, true},   {127, false, true},  {128, false, false}, {-1, false, false},
        {63, true, true},   {-64, true, true},   {64, true, false},   {-65, true, false},
        {16383, true, false}, {-16384, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(kt_jump_fits_one_byte(c.offset, c.is_signed), c.fits_one);
        // An offset that fits one byte is also tried in two, because the wide form must decode to
        // the same offset even when it is not needed.
        for (int width = c.fits_one ? 1 : 2; width <= 2; ++width) {
            // A negative offset has no unsigned encoding; such a case only checks that it is
            // reported as not fitting.
            if (!c.is_signed && c.offset < 0) {
                continue;
            }
            byte buf[2] = {0, 0};
            ASSERT_TRUE(kt_encode_jump(buf, c.offset, c.is_signed, width));
            EXPECT_EQ((buf[0] & 0x80) != 0, width == 2);
            const byte *p = buf;
            EXPECT_EQ(kt_decode_jump(&p, c.is_signed), c.offset);
            EXPECT_EQ(p, buf + width);
        }
    }
    byte buf[2];
    // These lie one past the 15-bit limits: 16383 and -16384 pass in the table above, and an
    // unsigned jump ends at 0x7fff.
    EXPECT_FALSE(kt_encode_jump(buf, 16384, true, 2));
    EXPECT_FALSE(kt_encode_jump(buf, -16385, true, 2));
    EXPECT_FALSE(kt_encode_jump(buf, 0x8000, false, 2));
}

TEST(BcFormat, PreludeSignatureRoundTrips) {
    kt_bc_prelude_sig_t cases[] = {
        {1, 0, 0, 0, 0, 0},
        {17, 1, 0, 3, 0, 0},
        {2, 0, 0x1f, 0, 0, 0},
        {300, 5, 0x0d, 9, 4, 2},
        {65535, 65535, 0x1f, 65535, 65535, 65535},
    };
    for (const auto &sig : cases) {
        byte buf[KT_PRELUDE_SIG_MAX_BYTES];
        size_t n = kt_bc_encode_prelude_sig(buf, &sig);
        ASSERT_LE(n, sizeof(buf));
        // Bit 7 says that another byte follows, so it must be clear in the last byte and set in
        // those before it.
        for (size_t i = 0; i < n; ++i) {
            EXPECT_EQ((buf[i] & 0x80) != 0, i + 1 < n);
        }
        const byte *p = buf;
        // Left without initial values, so the decoder has to set each field itself, also those
        // that are zero.
        kt_bc_prelude_sig_t got;
        kt_bc_decode_prelude_sig(&p, &got);
        EXPECT_EQ(p, buf + n);
        EXPECT_EQ(got.n_state, sig.n_state);
        EXPECT_EQ(got.n_exc_stack, sig.n_exc_stack);
        EXPECT_EQ(got.scope_flags, sig.scope_flags);
        EXPECT_EQ(got.n_pos_args, sig.n_pos_args);
        EXPECT_EQ(got.n_kwonly_args, sig.n_kwonly_args);
        EXPECT_EQ(got.n_def_pos_args, sig.n_def_pos_args);
    }
}

TEST(BcFormat, PreludeSignatureBitLayout) {
    // S = 16 (17 slots): S bits 0-3 = 0 in the first byte, S bit 4 in bits 5-4 of the second.
    // E = 1 -> bit 2 of the first byte. A = 3 -> bits 1-0.
    kt_bc_prelude_sig_t sig = {17, 1, 0, 3, 0, 0};
    byte buf[KT_PRELUDE_SIG_MAX_BYTES];
    ASSERT_EQ(kt_bc_encode_prelude_sig(buf, &sig), 2u);
    EXPECT_EQ(buf[0], 0x80 | 0x04 | 0x03);
    EXPECT_EQ(buf[1], 0x10);
    // A function of one slot and nothing else is one zero byte.
    kt_bc_prelude_sig_t tiny = {1, 0, 0, 0, 0, 0};
    ASSERT_EQ(kt_bc_encode_prelude_sig(buf, &tiny), 1u);
    EXPECT_EQ(buf[0], 0x00);
}

// The lengths fit six bits of n_info and one bit of n_cell in each byte. 63 fills one byte and 64
// needs a second; 300 cells have nine bits and so take nine bytes, however small n_info is.
TEST(BcFormat, PreludeSizeRoundTrips) {
    struct Case {
        kt_uint_t n_info, n_cell;
        size_t len;
    } cases[] = {{0, 0, 1}, {63, 1, 1}, {64, 0, 2}, {5, 2, 2}, {100000, 3, 3}, {1, 300, 9}};
    for (const auto &c : cases) {
        byte buf[KT_PRELUDE_SIZE_MAX_BYTES];
        ASSERT_EQ(kt_bc_encode_prelude_size(buf, c.n_info, c.n_cell), c.len);
        const byte *p = buf;
        kt_uint_t n_info, n_cell;
        kt_bc_decode_prelude_size(&p, &n_info, &n_cell);
        EXPECT_EQ(p, buf + c.len);
        EXPECT_EQ(n_info, c.n_info);
        EXPECT_EQ(n_cell, c.n_cell);
    }
}

std::vector<byte> line_steps(kt_uint_t b, kt_uint_t l) {
    std::vector<byte> out(64);
    out.resize(kt_bc_encode_line_step(out.data(), b, l));
    // With a null buffer the encoder only measures, and must report the length it would write.
    EXPECT_EQ(kt_bc_encode_line_step(nullptr, b, l), out.size());
    return out;
}

// A one-byte step holds up to 31 bytes in bits 0-4 and up to 3 lines in bits 5-6. A two-byte step
// has bit 7 set, up to 15 bytes in bits 0-3 and 11 bits of lines, the top three in bits 4-6. For
// 3000 lines that is 2047 (0xf0 0xff), then 953 = 3 * 256 + 185 (0xb0 185).
TEST(BcFormat, LineStepsTakeTheShortestFormsInOrder) {
    // 200 lines within 15 bytes: one two-byte step.
    EXPECT_EQ(line_steps(10, 200), (std::vector<byte>{0x80 | 0x0a, 200}));
    // One line 40 bytes later: 31 bytes and no line, then 9 bytes and one line.
    EXPECT_EQ(line_steps(40, 1), (std::vector<byte>{0x1f, 0x20 | 0x09}));
    // Five lines: one-byte steps of up to three lines.
    EXPECT_EQ(line_steps(2, 5), (std::vector<byte>{0x60 | 0x02, 0x40}));
    // More than 2047 lines take several two-byte steps.
    EXPECT_EQ(line_steps(0, 3000), (std::vector<byte>{0xf0, 0xff, 0xb0, 0x00 | (953 - 768)}));
    EXPECT_TRUE(line_steps(0, 0).empty());
}

TEST(BcFormat, LineLookupFollowsTheSteps) {
    // Lines: offset 0 -> 1, 0..9 stay, at 10 -> line 201, at 50 -> line 202, at 52 -> 3202.
    std::vector<byte> table;
    for (auto [b, l] : std::vector<std::pair<kt_uint_t, kt_uint_t>>{{10, 200}, {40, 1}, {2, 3000}}) {
        // Steps are relative to the one before, so the encoded pieces can simply be joined.
        std::vector<byte> s = line_steps(b, l);
        table.insert(table.end(), s.begin(), s.end());
    }
    const byte *beg = table.data(), *end = beg + table.size();
    struct Case {
        size_t offset, line;
    } cases[] = {{0, 1}, {9, 1}, {10, 201}, {49, 201}, {50, 202}, {51, 202}, {52, 3202}, {1000, 3202}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(kt_bc_line_for_offset(beg, end, c.offset), c.line);
    }
}

// Variable-length operands are measured by their continuation bits, jumps by bit 7 of their first
// byte. The byte behind the jump of UNWIND_JUMP is a single one, so its set bit 7 does not extend
// it. Values that are no opcode give size 0, and a loop that advances by the size would stand
// still on them.
TEST(BcFormat, InstructionSizesFollowTheOperandKinds) {
    struct Case {
        std::vector<byte> code;
        size_t size;
    } cases[] = {
        {{KT_BC_LOAD_NONE}, 1},
        {{KT_BC_LOAD_NAME, 0x05}, 2},
        {{KT_BC_LOAD_NAME, 0x81, 0x00}, 3},
        {{KT_BC_LOAD_SMALL_INT, 0x87, 0x68}, 3},
        {{KT_BC_JUMP, 0x40}, 2},
        {{KT_BC_JUMP, 0x80, 0x01}, 3},
        {{KT_BC_FOR_ITER, 0x10}, 2},
        {{KT_BC_UNWIND_JUMP, 0x80, 0x10, 0x81}, 4},
        {{KT_BC_MAKE_CLOSURE, 0x02, 0x01}, 3},
        {{0xd7}, 1},
        {{0x00}, 0},
        {{0xfa}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code[0]);
        EXPECT_EQ(kt_bc_instruction_size(c.code.data()), c.size);
    }
}

TEST(BcOpcodes, ExactlyTheAssignedValuesAreOpcodes) {
    // The gaps of the instruction set.
    const std::pair<int, int> gaps[] = {{0x00, 0x0f}, {0x1d, 0x1f}, {0x3a, 0x3f}, {0x41, 0x41}, {0x4c, 0x4f},
                                        {0x60, 0x61}, {0x6a, 0x6f}, {0xd4, 0xd6}, {0xfa, 0xff}};
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int op = 0; op < 256; ++op) {
        bool in_gap = false;
        for (auto [lo, hi] : gaps) {
            in_gap |= op >= lo && op <= hi;
        }
        EXPECT_EQ(kt_bc_is_opcode((uint8_t)op), !in_gap) << std::hex << op;
    }
}

// The effect is pushes minus pops. BUILD_TUPLE 3 pops three and pushes one, -2. CALL_FUNCTION
// keeps the keyword count above bit 8, and each keyword takes two slots: 2 + 2 * 1 arguments and
// the function go, the result comes, -4. In COMPREHENSION_STORE only the kind in the low bits
// matters, not the 5 above it.
TEST(BcOpcodes, StackEffectsOfOperandDependentOpcodes) {
    struct Case {
        uint8_t op;
        kt_uint_t operand;
        int effect;
    } cases[] = {
        {KT_BC_BUILD_TUPLE, 3, -2},
        {KT_BC_BUILD_TUPLE, 0, 1},
        {KT_BC_MAKE_CLOSURE, 2, -1},
        {KT_BC_MAKE_CLOSURE_DEFAULTS, 2, -3},
        {KT_BC_UNPACK_SEQUENCE, 3, 2},
        {KT_BC_UNPACK_STARRED, 1 | (2 << 8), 3},
        {KT_BC_CALL_FUNCTION, 2 | (1 << 8), -4},
        {KT_BC_CALL_FUNCTION_STAR, 2 | (1 << 8), -5},
        {KT_BC_CALL_METHOD, 0, -1},
        {KT_BC_CALL_METHOD_STAR, 1, -3},
        {KT_BC_COMPREHENSION_STORE, KT_BC_COMP_KIND_LIST | (5 << 2), -1},
        {KT_BC_COMPREHENSION_STORE, KT_BC_COMP_KIND_DICT | (5 << 2), -2},
        {KT_BC_GET_ITER_STACK, 0, 3},
        {KT_BC_SETUP_WITH, 0, 2},
        {0xd7 + 27, 0, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(kt_bc_opcode_info(c.op).name);
        EXPECT_EQ(kt_bc_stack_effect(c.op, c.operand), c.effect);
    }
    // The one-byte opcodes 0x70 to 0xaf stand for the 64 values from -16 to 47, so the value is
    // the opcode less 0x80.
    EXPECT_EQ(kt_bc_small_int_multi_value(0x70), -16);
    EXPECT_EQ(kt_bc_small_int_multi_value(0xaf), 47);
}

} // namespace
