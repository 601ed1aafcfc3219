// Interned strings: the built-in pools and interning at run time.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "py/objexcept.h"
#include "py/qstr.h"
#include "py/state.h"
#include "tests/support/ketch_test_vm.h"

namespace {

// Interning changes VM-wide pools, so each test needs a freshly initialised VM; the numbering
// checks below rely on no run-time names existing yet.
class Qstr : public ::testing::Test {
  protected:
    void SetUp() override { kt_test_vm_init(); }
    void TearDown() override { kt_test_vm_deinit(); }
};

} // namespace

TEST_F(Qstr, EveryBuiltInIsFoundByItsTextUnderItsNumber) {
    // Number 0 is skipped because qstr_find_strn returns it for "not found", so it cannot be
    // looked up by text.
    for (qstr q = 1; q < KT_QSTRnumber_of; ++q) {
        size_t len;
        const char *text = qstr_data(q, &len);
        ASSERT_EQ(qstr_find_strn(text, len), q) << text;
        ASSERT_EQ(qstr_hash(q), qstr_compute_hash(text, len));
        // Shows that no built-in contains a zero byte, so its text can also be used as a C string.
        ASSERT_EQ(std::strlen(text), len);
    }
    EXPECT_EQ(qstr_len(0), 0u);
    EXPECT_EQ(qstr_hash(0), 0);
}

TEST_F(Qstr, FixedNumbersAndTheSortedMainPool) {
    EXPECT_EQ(KT_QSTR_append, 60u);
    EXPECT_EQ(KT_QSTR___init__, 17u);
    EXPECT_STREQ(qstr_str(KT_QSTR__0x0a_), "\n");
    EXPECT_STREQ(qstr_str(KT_QSTR__lt_module_gt_), "<module>");
    EXPECT_STREQ(qstr_str(KT_QSTR_utf_hyphen_8), "utf-8");
    EXPECT_STREQ(qstr_str(KT_QSTR___xor__), "__xor__");
    EXPECT_EQ(KT_QSTR___xor__, 216u);
    // The main pool's numbering starts at 217, directly after __xor__, the last name of the pool
    // before it.
    EXPECT_EQ(kt_qstr_const_pool.total_prev_len, 217u);
    EXPECT_TRUE(kt_qstr_const_pool.is_sorted);
    // Strictly ascending order also rules out duplicates, which would give one text two numbers.
    for (size_t i = 1; i < kt_qstr_const_pool.len; ++i) {
        ASSERT_LT(std::strcmp(kt_qstr_const_pool.qstrs[i - 1], kt_qstr_const_pool.qstrs[i]), 0)
            << kt_qstr_const_pool.qstrs[i];
    }
    // The same check for names 167 to 216, each compared with its predecessor, so 166 is included.
    for (size_t i = 167; i < 217; ++i) {
        ASSERT_LT(std::strcmp(qstr_str(i - 1), qstr_str(i)), 0) << i;
    }
}

TEST_F(Qstr, HashExamples) {
    // The values fit a hash that starts at 5381, multiplies by 33, xors in each byte and keeps the
    // low 8 bits: 5381 is 0x1505, so empty text gives 5.
    EXPECT_EQ(qstr_compute_hash("", 0), 5);
    EXPECT_EQ(qstr_compute_hash("abc", 3), 133);
    EXPECT_EQ(qstr_compute_hash("append", 6), 107);
    EXPECT_EQ(qstr_compute_hash("<module>", 8), 189);
}

TEST_F(Qstr, InterningAtRunTime) {
    EXPECT_EQ(qstr_find_strn("x", 0), KT_QSTR_);
    EXPECT_EQ(qstr_from_str("append"), KT_QSTR_append);
    EXPECT_EQ(qstr_find_strn("appen", 5), 0u); // a prefix is not the name
    qstr first = qstr_from_str("first_runtime_name");
    EXPECT_EQ(first, (qstr)KT_QSTRnumber_of);
    EXPECT_EQ(KT_STATE_VM(last_pool)->alloc, 20u);
    // With first_runtime_name these 19 names fill the pool's 20 slots, so the next one needs a new
    // pool, which is twice as large.
    for (int i = 1; i < 20; ++i) {
        qstr_from_str(("name" + std::to_string(i)).c_str());
    }
    EXPECT_EQ(KT_STATE_VM(last_pool)->alloc, 20u);
    qstr q21 = qstr_from_str("the_twenty_first");
    EXPECT_EQ(KT_STATE_VM(last_pool)->alloc, 40u);
    // Numbers follow interning order: first_runtime_name is at offset 0, so name7 is at offset 7.
    EXPECT_EQ(qstr_find_strn("name7", 5), first + 7);
    EXPECT_STREQ(qstr_str(q21), "the_twenty_first");
    // 255 bytes is the longest accepted name; one more raises RuntimeError.
    std::string longest(255, 'a');
    EXPECT_EQ(qstr_len(qstr_from_strn(longest.data(), 255)), 255u);
    std::string too_long(256, 'b');
    kt_obj_t exc = kt_test_catch([&] { qstr_from_strn(too_long.data(), 256); });
    ASSERT_NE(exc, KT_OBJ_NULL);
    EXPECT_EQ(kt_obj_get_type(exc), &kt_type_RuntimeError);
    qstr_reset();
    EXPECT_EQ(qstr_find_strn("first_runtime_name", 18), 0u);
    // After a reset, numbering starts again right behind the built-ins, so qstrs obtained earlier
    // must not be used any more.
    EXPECT_EQ(qstr_from_str("another"), (qstr)KT_QSTRnumber_of);
}

TEST_F(Qstr, RunTimePoolsAndChunksSurviveCollections) {
    // The array holds numbers, not pointers, so it keeps nothing alive: the texts survive only if
    // the collector reaches them through the VM's pools. Fifty names span two pools, of 20 and 40
    // slots.
    qstr q[50];
    for (int i = 0; i < 50; ++i) {
        q[i] = qstr_from_str(("kept_" + std::to_string(i)).c_str());
    }
    gc_collect();
    gc_collect();
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(qstr_str(q[i]), "kept_" + std::to_string(i));
    }
}

TEST_F(Qstr, OutOfMemoryRaisesAndLeavesExistingQstrs) {
    qstr kept = qstr_from_str("kept");
    for (int i = 1; i < 20; ++i) {
        qstr_from_str(("fill" + std::to_string(i)).c_str()); // the first pool is now full
    }
    // While the collector is locked, heap allocation fails, so the pool needed for a 21st name
    // cannot be created.
    gc_lock();
    kt_obj_t exc = kt_test_catch([] { qstr_from_str("never_interned"); });
    gc_unlock();
    EXPECT_EQ(kt_obj_get_type(exc), &kt_type_MemoryError);
    EXPECT_EQ(qstr_find_strn("kept", 4), kept);
    // The failed name must not be left half registered.
    EXPECT_EQ(qstr_find_strn("never_interned", 14), 0u);
}
