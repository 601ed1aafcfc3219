// The bounds of the two engines, which CPython cannot show: a regular expression that would
// backtrack without end stops with a status (steps, stack, interrupt, memory) instead of
// running away, a pattern too deep or too large is refused, and the DEFLATE decoder keeps to
// its output limit and its allocator's answer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "extmod/inflate.h"
#include "extmod/re_engine.h"

namespace {

// An allocator that refuses once a budget of bytes is spent (0: no budget).
struct budget_t {
    size_t left;
    bool limited;
};

void *budget_realloc(void *ctx, void *ptr, size_t old_size, size_t new_size) {
    budget_t *b = (budget_t *)ctx;
    if (new_size == 0) {
        std::free(ptr);
        return nullptr;
    }
    if (b->limited) {
        if (new_size > old_size && new_size - old_size > b->left) return nullptr;
        b->left -= new_size > old_size ? new_size - old_size : 0;
    }
    return std::realloc(ptr, new_size);
}

struct Regex : testing::Test {
    budget_t budget = {0, false};
    kt_re_mem_t mem = {budget_realloc, &budget};
    kt_re_prog_t prog = {};
    std::vector<int32_t> slots;
    int polls = 0;
    int stop_after_polls = -1;

    bool compile(const std::string &pattern, kt_re_error_t *err = nullptr) {
        kt_re_error_t e;
        bool ok = kt_re_compile((const uint8_t *)pattern.data(), pattern.size(), 0, false, &mem, &prog, err ? err : &e);
        if (ok) slots.assign(2 * (prog.n_groups + 1) + 1, -1);
        return ok;
    }
    kt_re_result_t exec(const std::string &subject, uint32_t max_stack = 1u << 16, uint64_t max_steps = 1u << 22) {
        kt_re_exec_t ex = {};
        ex.prog = &prog;
        ex.subject = (const uint8_t *)subject.data();
        ex.end = subject.size();
        ex.slots = slots.data();
        ex.mem = &mem;
        ex.max_stack = max_stack;
        ex.max_steps = max_steps;
        ex.poll = [](void *ctx) {
            Regex *self = (Regex *)ctx;
            return ++self->polls == self->stop_after_polls;
        };
        ex.poll_ctx = this;
        ex.no_empty_at = SIZE_MAX;
        return kt_re_exec(&ex, 0, KT_RE_MODE_SEARCH);
    }
    void TearDown() override { kt_re_free(&mem, &prog); }
};

TEST_F(Regex, CatastrophicBacktrackingStopsAtTheStepBudget) {
    ASSERT_TRUE(compile("(a+)+$"));
    EXPECT_EQ(exec(std::string(40, 'a') + "b"), KT_RE_STEPS_EXHAUSTED);
    EXPECT_GT(polls, 0) << "the caller is asked about interrupts while it runs";
}

TEST_F(Regex, AnInterruptStopsALongMatch) {
    ASSERT_TRUE(compile("(a|aa)+c"));
    stop_after_polls = 3;
    EXPECT_EQ(exec(std::string(60, 'a')), KT_RE_INTERRUPTED);
    EXPECT_EQ(polls, 3);
}

TEST_F(Regex, BacktrackStackIsBounded) {
    ASSERT_TRUE(compile("(ab)*c"));
    std::string subject;
    for (int i = 0; i < 5000; ++i) subject += "ab";
    EXPECT_EQ(exec(subject + "c", 256), KT_RE_STACK_EXHAUSTED);
    EXPECT_EQ(exec(subject + "c"), KT_RE_MATCHED);
}

TEST_F(Regex, SingleCharacterLoopsNeedOneStackEntry) {
    // .* over a long subject backtracks through one shrinking entry, so a tiny stack suffices.
    ASSERT_TRUE(compile("x.*y"));
    std::string subject = "x" + std::string(200000, 'q') + "y" + std::string(1000, 'q');
    ASSERT_EQ(exec(subject, 8), KT_RE_MATCHED);
    EXPECT_EQ(slots[1], 200002);
}

TEST_F(Regex, RefusalsOfThePatternItself) {
    kt_re_error_t err;
    EXPECT_FALSE(compile(std::string(KT_RE_MAX_NESTING + 1, '(') + std::string(KT_RE_MAX_NESTING + 1, ')'), &err));
    EXPECT_STREQ(err.msg, "too many nested groups");
    EXPECT_FALSE(compile("(?:(?:ab){1000}){1000}", &err));
    EXPECT_STREQ(err.msg, "regular expression is too large");
    EXPECT_TRUE(compile(std::string(KT_RE_MAX_NESTING, '(') + "a" + std::string(KT_RE_MAX_NESTING, ')')));
}

TEST_F(Regex, AllocationFailureIsReportedNotFatal) {
    ASSERT_TRUE(compile("(a|b)*c"));
    budget = {64, true}; // the stack cannot grow past its first block
    EXPECT_EQ(exec(std::string(500, 'a') + "c"), KT_RE_NO_MEMORY);
    kt_re_free(&mem, &prog);
    budget = {16, true};
    kt_re_error_t err;
    EXPECT_FALSE(compile("abcdefghijklmnopqrstuvwxyz", &err));
    EXPECT_STREQ(err.msg, "out of memory");
}

// ---- DEFLATE ----

uint8_t *grow_malloc(kt_inflate_out_t *out, size_t min_alloc) { return (uint8_t *)std::realloc(out->buf, min_alloc); }
uint8_t *grow_refuse(kt_inflate_out_t *, size_t) { return nullptr; }

// Bits in DEFLATE order: fields least significant bit first, Huffman codes most significant first.
struct bit_writer_t {
    std::vector<uint8_t> bytes;
    int used = 8;
    void bit(int b) {
        if (used == 8) {
            bytes.push_back(0);
            used = 0;
        }
        bytes.back() |= (uint8_t)(b << used++);
    }
    void field(uint32_t v, int n) {
        for (int i = 0; i < n; ++i) bit((v >> i) & 1);
    }
    void code(uint32_t v, int n) {
        for (int i = n - 1; i >= 0; --i) bit((v >> i) & 1);
    }
};

kt_inflate_result_t inflate_raw(const std::vector<uint8_t> &in, kt_inflate_out_t *out) {
    return kt_inflate(in.data(), in.size(), KT_INFLATE_RAW, 15, out);
}

TEST(Inflate, MalformedFixedBlocks) {
    struct {
        const char *name;
        void (*write)(bit_writer_t &);
        kt_inflate_status_t expected;
    } cases[] = {
        // A copy before any output: distance 1 of length 3 first thing.
        {"distance before the start", [](bit_writer_t &w) { w.field(1, 1); w.field(1, 2); w.code(1, 7); w.code(0, 5); },
         KT_INFLATE_BAD_DISTANCE},
        // Length symbol 286 (fixed code 11000110) does not exist.
        {"length symbol 286", [](bit_writer_t &w) { w.field(1, 1); w.field(1, 2); w.code(0xc6, 8); },
         KT_INFLATE_BAD_CODE},
        {"block type 3", [](bit_writer_t &w) { w.field(1, 1); w.field(3, 2); }, KT_INFLATE_BAD_BLOCK_TYPE},
        // A literal 'a' (00110000 + 0x61 - 0x30... fixed code 0x30 + 'a') and no end of block.
        {"no end of block", [](bit_writer_t &w) { w.field(1, 1); w.field(1, 2); w.code(0x30 + 'a', 8); },
         KT_INFLATE_TRUNCATED},
    };
    for (const auto &c : cases) {
        bit_writer_t w;
        c.write(w);
        kt_inflate_out_t out = {nullptr, 0, 0, SIZE_MAX, grow_malloc, nullptr};
        EXPECT_EQ(inflate_raw(w.bytes, &out).status, c.expected) << c.name;
        std::free(out.buf);
    }
}

TEST(Inflate, OutputLimitAndRefusedGrowthStopTheDecode) {
    // 'a' then a copy of length 258 at distance 1, many times: a small stream, a large output.
    bit_writer_t w;
    w.field(1, 1);
    w.field(1, 2);
    w.code(0x30 + 'a', 8);
    for (int i = 0; i < 100; ++i) {
        w.code(0xc5, 8); // length symbol 285: 258 bytes
        w.code(0, 5);    // distance 1
    }
    w.code(0, 7); // end of block
    kt_inflate_out_t out = {nullptr, 0, 0, SIZE_MAX, grow_malloc, nullptr};
    ASSERT_EQ(inflate_raw(w.bytes, &out).status, KT_INFLATE_OK);
    EXPECT_EQ(out.len, 1u + 100 * 258);
    EXPECT_EQ(std::string((char *)out.buf, out.len), std::string(out.len, 'a'));
    std::free(out.buf);

    kt_inflate_out_t limited = {nullptr, 0, 0, 10000, grow_malloc, nullptr};
    EXPECT_EQ(inflate_raw(w.bytes, &limited).status, KT_INFLATE_TOO_LARGE);
    EXPECT_LE(limited.len, 10000u);
    std::free(limited.buf);

    kt_inflate_out_t refused = {nullptr, 0, 0, SIZE_MAX, grow_refuse, nullptr};
    EXPECT_EQ(inflate_raw(w.bytes, &refused).status, KT_INFLATE_NO_MEMORY);
}

} // namespace
