// The object word, the type table and the generic operations.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "py/objexcept.h"
#include "py/objint.h"
#include "py/objstr.h"
#include "py/objlist.h"
#include "py/objtuple.h"
#include "py/state.h"
#include "py/print.h"
#include "tests/support/ketch_test_vm.h"

namespace {

// Pins the bit layout of 32-bit object words and type-record slots, then checks truth, equality,
// ids, conversions, indexing, printing and iteration on real objects. The ObjectWord tests run
// without a VM because they build nothing but words that carry their own value; tests that create
// heap objects use this fixture, which starts a VM before each test and shuts it down afterwards.
// Expected failures go through kt_test_catch and raised_type, which reduce a raised exception to
// its type. Printed results are compared as text through repr.
class Obj : public ::testing::Test {
  protected:
    void SetUp() override { kt_test_vm_init(); }
    void TearDown() override { kt_test_vm_deinit(); }
};

// Copies the representation instead of converting the value, so NaNs and signed zeros can be
// compared exactly.
uint32_t float_bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// A call that raises nothing yields nullptr, so a missing exception shows up as a failed
// comparison and no type is read from a null object.
const kt_obj_type_t *raised_type(kt_obj_t exc) { return exc == KT_OBJ_NULL ? nullptr : kt_obj_get_type(exc); }

// Prints into a string capture. The kind argument lets the same helper check JSON output, which
// spells None as null.
std::string repr(kt_obj_t o, kt_print_kind_t kind = PRINT_REPR) {
    kt_test_capture_t out;
    kt_obj_print_helper(&out.print, o, kind);
    return out.text;
}

} // namespace

TEST(ObjectWord, ImmediatesSmallIntsAndQstrsAreBitExact) {
    EXPECT_EQ(kt_const_none, 0x0Eu);
    EXPECT_EQ(kt_const_false, 0x1Eu);
    EXPECT_EQ(kt_const_true, 0x3Eu);
    // The qstr index sits above a four-bit tag: 60 * 16 + 6 = 0x3C6.
    EXPECT_EQ(kt_obj_new_qstr(KT_QSTR_append), 0x3C6u);
    EXPECT_EQ(KT_QSTR_append, 60u);
    EXPECT_EQ(kt_obj_get_type(kt_const_none), &kt_type_NoneType);
    EXPECT_EQ(kt_obj_get_type(kt_const_true), &kt_type_bool);
    EXPECT_EQ(kt_obj_get_type(kt_const_false), &kt_type_bool);
    EXPECT_EQ(kt_obj_get_type(kt_obj_new_qstr(KT_QSTR_append)), &kt_type_str);
    EXPECT_EQ(kt_obj_get_type(kt_obj_new_qstr(KT_QSTR___dir__)), &kt_type_str);
    EXPECT_EQ(kt_obj_get_type(kt_obj_new_small_int(-5)), &kt_type_int);
    // A small int has 31 bits, from -2^30 to 2^30 - 1. The cases take both limits and the first
    // value beyond each; the round trip is checked just for values that fit.
    struct {
        kt_int_t v;
        bool fits;
    } cases[] = {{1073741823, true}, {1073741824, false}, {-1073741824, true}, {-1073741825, false}, {0, true}};
    for (auto c : cases) {
        EXPECT_EQ(kt_small_int_fits(c.v), c.fits) << c.v;
        if (c.fits) {
            EXPECT_EQ(kt_obj_small_int_value(kt_obj_new_small_int(c.v)), c.v);
        }
    }
    // The unsigned check has the same upper limit, 2^30 - 1, since the payload is still signed.
    EXPECT_TRUE(kt_small_int_fits_unsigned(0x3fffffff));
    EXPECT_FALSE(kt_small_int_fits_unsigned(0x40000000));
}

// Slot indices count from 1, and 0 means the type lacks that slot. These numbers depend on how
// each type record lists its slots, so reordering a record changes them.
TEST(ObjectWord, TypeRecordsListOnlyTheirSlots) {
    EXPECT_EQ(kt_type_NoneType.slot_index_print, 1);
    EXPECT_EQ(kt_type_NoneType.slot_index_make_new, 0);
    EXPECT_EQ(kt_type_bool.slot_index_make_new, 1);
    EXPECT_EQ(kt_type_bool.slot_index_binary_op, 4);
    EXPECT_EQ(kt_type_ValueError.slot_index_parent, 4);
    EXPECT_EQ(KT_OBJ_TYPE_GET_SLOT(&kt_type_ValueError, parent), &kt_type_Exception);
    EXPECT_FALSE(KT_OBJ_TYPE_HAS_SLOT(&kt_type_BaseException, parent));
}

// Every one of the 2^32 bit patterns as a float (release builds; a sample under sanitizers).
TEST(ObjectWord, EveryFloatSurvivesTheWordUpToItsTwoLowBits) {
#if KT_ASAN
    // An odd step still varies the low bits from one sample to the next, while cutting the run to
    // about 65,500 patterns.
    const uint64_t step = 65521;
#else
    const uint64_t step = 1;
#endif
    uint64_t failures = 0;
    // The counter is 64 bits wide because a 32-bit one would wrap to 0 after 0xffffffff and the
    // loop would never end.
    for (uint64_t i = 0; i <= 0xffffffffull; i += step) {
        uint32_t bits = (uint32_t)i;
        float f;
        std::memcpy(&f, &bits, 4);
        kt_obj_t w = kt_obj_new_float(f);
        // The word must be recognised as a float and by none of the other kind tests, or a float
        // could be taken for a pointer or an integer.
        bool ok = kt_obj_is_float(w) && !kt_obj_is_small_int(w) && !kt_obj_is_obj(w) && !kt_obj_is_qstr(w) &&
                  !kt_obj_is_immediate_obj(w);
        // Only a NaN differs from itself. Whatever its sign or payload, it becomes one word, which
        // reads back as the one quiet NaN 0x7fc00000.
        if (f != f) {
            ok = ok && w == 0x00400002u && float_bits(kt_obj_float_get(w)) == 0x7fc00000u;
        } else {
            // The tag takes the two lowest bits of the float, and reading fills them with a copy
            // of bits 2 and 3. So 0x3f800000 (1.0) returns unchanged, 0x3f800001 returns as
            // 0x3f800000, and 0x3f800004 returns as 0x3f800005.
            uint32_t back = float_bits(kt_obj_float_get(w));
            ok = ok && (back & ~3u) == (bits & ~3u) && (back & 3u) == ((bits >> 2) & 3u);
        }
        // Failures are counted and asserted once after the loop, which avoids billions of separate
        // assertions.
        failures += !ok;
    }
    EXPECT_EQ(failures, 0u);
}

TEST_F(Obj, TruthAndEquality) {
    kt_obj_t nan = kt_obj_new_float(NAN);
    kt_obj_t one_f = kt_obj_new_float(1.0f);
    kt_obj_t s1 = kt_obj_new_str("append", 6);
    kt_obj_t b1 = kt_obj_new_bytes((const uint8_t *)"append", 6);
    kt_obj_t items[2] = {kt_obj_new_small_int(1), kt_obj_new_qstr(KT_QSTR_append)};
    kt_obj_t t1 = kt_obj_new_tuple(2, items);
    // A second tuple with the same items, so that equality has to compare contents and not
    // identity.
    kt_obj_t t2 = kt_obj_new_tuple(2, items);
    struct {
        kt_obj_t a, b;
        bool equal;
    } cases[] = {
        {kt_obj_new_small_int(1), one_f, true},            // decided by float on the second pass
        {one_f, kt_obj_new_small_int(1), true},
        {kt_const_true, kt_obj_new_small_int(1), true},
        {kt_obj_new_small_int(1), kt_const_true, true},
        {nan, nan, false},                                  // floats are irreflexive
        {s1, kt_obj_new_qstr(KT_QSTR_append), true},
        {kt_obj_new_qstr(KT_QSTR_append), s1, true},
        {s1, b1, false},
        {b1, s1, false},
        {t1, t2, true},
        {t1, t1, true},
        {kt_const_none, kt_const_false, false},
        {kt_obj_new_small_int(2), kt_obj_new_small_int(3), false},
    };
    for (auto &c : cases) {
        EXPECT_EQ(kt_obj_equal(c.a, c.b), c.equal) << repr(c.a) << " == " << repr(c.b);
        // The operator form returns a bool object instead of a C++ bool, and must be the exact
        // opposite, also for NaN.
        EXPECT_EQ(kt_obj_equal_not_equal(KT_BINARY_OP_NOT_EQUAL, c.a, c.b), kt_obj_new_bool(!c.equal));
    }
    EXPECT_FALSE(kt_obj_is_true(kt_obj_new_small_int(0)));
    EXPECT_TRUE(kt_obj_is_true(kt_obj_new_small_int(-1)));
    EXPECT_FALSE(kt_obj_is_true(kt_const_empty_tuple));
    EXPECT_TRUE(kt_obj_is_true(t1));
    EXPECT_FALSE(kt_obj_is_true(kt_obj_new_str("", 0)));
    // Neither BOOL nor a length: true.
    EXPECT_TRUE(kt_obj_is_true(kt_obj_new_exception(&kt_type_ValueError)));
}

TEST_F(Obj, IdGivesDistinctNonNegativeIntegersForHighAddresses) {
    // Host pointers lie at or above 2^30: the small-int rule would wrap them.
    kt_obj_t a = kt_obj_new_str("a", 1);
    kt_obj_t b = kt_obj_new_str("b", 1);
    kt_obj_t ida = kt_obj_id(a), idb = kt_obj_id(b);
    EXPECT_FALSE(kt_obj_equal(ida, idb));
    EXPECT_EQ(kt_obj_int_sign(ida), 1);
    char text[16];
    // The id is the object word read as unsigned, so a high address prints as a positive number.
    std::snprintf(text, sizeof(text), "%u", (unsigned)a);
    EXPECT_EQ(repr(ida), text);
    // A small int is stored as twice its value plus one, so 5 gives 11.
    EXPECT_EQ(kt_obj_id(kt_obj_new_small_int(5)), kt_obj_new_small_int(11)); // the whole word
    EXPECT_EQ(repr(kt_obj_id(KT_ROM_PTR(&kt_type_int))), std::to_string((unsigned)(uintptr_t)&kt_type_int));
}

TEST_F(Obj, ConversionsLengthsIndicesAndTheirErrors) {
    kt_int_t v = 0;
    EXPECT_TRUE(kt_obj_get_int_maybe(kt_const_true, &v));
    EXPECT_EQ(v, 1);
    EXPECT_FALSE(kt_obj_get_int_maybe(kt_const_none, &v));
    kt_float_t f;
    EXPECT_TRUE(kt_obj_get_float_maybe(kt_obj_new_small_int(3), &f));
    EXPECT_EQ(f, 3.0f);
    kt_obj_t items[3] = {kt_obj_new_small_int(1), kt_obj_new_small_int(2), kt_obj_new_small_int(3)};
    kt_obj_t t = kt_obj_new_tuple(3, items);
    // Negative indices count from the end: -1 + 3 = 2. With the last argument true, out-of-range
    // values are clamped as slice bounds are: -7 becomes 0 and 9 becomes the length, 3.
    EXPECT_EQ(kt_get_index(&kt_type_tuple, 3, kt_obj_new_small_int(-1), false), 2u);
    EXPECT_EQ(kt_get_index(&kt_type_tuple, 3, kt_obj_new_small_int(-7), true), 0u);
    EXPECT_EQ(kt_get_index(&kt_type_tuple, 3, kt_obj_new_small_int(9), true), 3u);
    // True acts as index 1, and the sentinel as the value asks for a load; passing a real value,
    // as in the error table, asks for a store, which a tuple rejects.
    EXPECT_EQ(kt_obj_subscr(t, kt_const_true, KT_OBJ_SENTINEL), items[1]);

    struct {
        std::function<void()> f;
        const kt_obj_type_t *raises;
    } errors[] = {
        {[&] { kt_obj_len(kt_const_true); }, &kt_type_TypeError},
        {[&] { kt_obj_get_int(kt_const_none); }, &kt_type_TypeError},
        {[&] { kt_get_index(&kt_type_tuple, 3, kt_obj_new_small_int(3), false); }, &kt_type_IndexError},
        {[&] { kt_get_index(&kt_type_tuple, 3, kt_const_none, false); }, &kt_type_TypeError},
        {[&] { kt_obj_subscr(t, kt_obj_new_small_int(0), kt_const_none); }, &kt_type_TypeError},
        {[&] { kt_obj_subscr(kt_const_none, kt_obj_new_small_int(0), KT_OBJ_SENTINEL); }, &kt_type_TypeError},
        {[&] { size_t n; kt_obj_t *it; kt_obj_get_array(kt_const_none, &n, &it); }, &kt_type_TypeError},
        {[&] { kt_obj_t *it; kt_obj_get_array_fixed_n(t, 2, &it); }, &kt_type_ValueError},
        {[&] { kt_obj_print_helper(&kt_plat_print, kt_obj_new_exception(&kt_type_ValueError), PRINT_JSON); },
         &kt_type_TypeError},
        {[&] { kt_buffer_info_t bi; kt_get_buffer_raise(kt_const_none, &bi, KT_BUFFER_READ); }, &kt_type_TypeError},
        {[&] { kt_obj_hash(kt_obj_new_list(0, nullptr)); }, &kt_type_TypeError},
    };
    for (auto &e : errors) {
        EXPECT_EQ(raised_type(kt_test_catch(e.f)), e.raises);
    }
    // The non-raising form reports the missing buffer by returning false.
    kt_buffer_info_t bi;
    EXPECT_FALSE(kt_get_buffer(kt_const_none, &bi, KT_BUFFER_READ));
}

TEST_F(Obj, BaseTypesPrint) {
    EXPECT_EQ(repr(kt_const_none), "None");
    EXPECT_EQ(repr(kt_const_none, PRINT_JSON), "null");
    EXPECT_EQ(repr(kt_const_true), "True");
    EXPECT_EQ(repr(kt_const_false, PRINT_JSON), "false");
    EXPECT_EQ(repr(kt_const_ellipsis), "Ellipsis");
    EXPECT_EQ(repr(kt_const_notimplemented), "NotImplemented");
    EXPECT_EQ(repr(KT_ROM_PTR(&kt_type_int)), "<class 'int'>");
    EXPECT_EQ(repr(kt_obj_new_float(2.0f)), "2.0");
    kt_obj_t bool_arg = kt_obj_new_small_int(0);
    EXPECT_EQ(KT_OBJ_TYPE_GET_SLOT(&kt_type_bool, make_new)(&kt_type_bool, 1, 0, &bool_arg), kt_const_false);
    EXPECT_EQ(KT_OBJ_TYPE_GET_SLOT(&kt_type_bool, make_new)(&kt_type_bool, 0, 0, nullptr), kt_const_false);
    // The maybe form returns null for an object without a length, where kt_obj_len raises
    // TypeError.
    EXPECT_EQ(kt_obj_len_maybe(kt_const_true), KT_OBJ_NULL);
}

TEST_F(Obj, PrintingStopsWhileAnInterruptIsPending) {
    KT_STATE_THREAD(kt_pending_exception) = KT_OBJ_FROM_PTR(&KT_STATE_VM(kt_kbd_exception));
    EXPECT_EQ(repr(kt_const_none), "");
    // Reset before teardown, because printing stays silent while the field is set. The check above
    // is an EXPECT, so a failure there still reaches this line.
    KT_STATE_THREAD(kt_pending_exception) = KT_OBJ_NULL;
}

TEST_F(Obj, GenericSubscriptIterationAsksTheLengthEachStep) {
    kt_obj_t items[2] = {kt_obj_new_small_int(7), kt_obj_new_small_int(8)};
    kt_obj_t t = kt_obj_new_tuple(2, items);
    kt_obj_iter_buf_t buf;
    kt_obj_t it = kt_obj_generic_subscript_getiter(t, &buf);
    const kt_obj_type_t *type = kt_obj_get_type(it);
    // The flag says the iter slot holds the next function itself. It is asserted first because the
    // slot is then cast to that function type and called.
    ASSERT_TRUE(type->flags & KT_TYPE_FLAG_ITER_NEXT);
    kt_iternext_fun_t next = KT_OBJ_TYPE_GET_SLOT_AS(type, iter, iternext);
    EXPECT_EQ(next(it), items[0]);
    EXPECT_EQ(next(it), items[1]);
    // Exhaustion is signalled by a null object, not by raising.
    EXPECT_EQ(next(it), KT_OBJ_NULL);
}
