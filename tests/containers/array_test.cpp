// Array growth, and memoryviews over storage that moves: a growing bytearray, memory owned
// outside the heap, and offsets beyond what a view can record.

#include <cstring>

#include "py/gc.h"
#include "py/objarray.h"
#include "py/objslice.h"
#include "tests/containers/containers_test_support.h"

namespace {

using Views = ContainersTest;
using ArrayTest = ContainersTest;

kt_obj_t byte_at(kt_obj_t view, kt_int_t i) { return kt_obj_subscr(view, kt_obj_new_small_int(i), KT_OBJ_SENTINEL); }

} // namespace

TEST_F(ArrayTest, GrowsByEightSpareItemsAndExtendsToTheExactLength) {
    kt_obj_t a = kt_call_function_2(KT_OBJ_FROM_PTR(&kt_type_array), str("h"), list_of({1, 2}));
    kt_obj_array_t *p = (kt_obj_array_t *)KT_OBJ_TO_PTR(a);
    EXPECT_EQ(p->free, 0u);
    call_method(a, "append", {kt_obj_new_small_int(3)});
    EXPECT_EQ(p->free, 7u);
    call_method(a, "extend", {kt_call_function_2(KT_OBJ_FROM_PTR(&kt_type_array), str("h"), list_of({4, 5, 6, 7, 8, 9, 10, 11}))});
    EXPECT_EQ(p->len, 11u);
    EXPECT_EQ(p->free, 0u);
    EXPECT_EQ(repr(a), "array('h', [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11])");
}

// Growing moves the bytearray's storage; the view still holds the old block, which must not
// have been freed for someone else to reuse.
TEST_F(Views, ViewKeepsTheStorageItSawWhenTheBytearrayGrows) {
    kt_obj_t ba = kt_obj_new_bytearray(16, "0123456789abcdef");
    kt_obj_t view = kt_call_function_1(KT_OBJ_FROM_PTR(&kt_type_memoryview), ba);
    for (int round = 0; round < 8; ++round) {
        kt_obj_t more = kt_obj_new_bytearray_of_zeros(64);
        call_method(ba, "extend", {more});
        // Fill the heap with new blocks that would land in freed storage.
        for (int i = 0; i < 32; ++i) {
            kt_obj_new_bytearray(32, "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz");
        }
        gc_collect();
    }
    EXPECT_EQ(byte_at(view, 0), kt_obj_new_small_int('0'));
    EXPECT_EQ(byte_at(view, 15), kt_obj_new_small_int('f'));
    kt_obj_subscr(view, kt_obj_new_small_int(1), kt_obj_new_small_int('X'));
    EXPECT_EQ(byte_at(view, 1), kt_obj_new_small_int('X'));
}

TEST_F(Views, BytearrayOverOutsideMemoryCopiesWhenItGrows) {
    static uint8_t outside[4] = {1, 2, 3, 4};
    kt_obj_t ba = kt_obj_new_bytearray_by_ref(4, outside);
    call_method(ba, "append", {kt_obj_new_small_int(5)});
    EXPECT_EQ(repr(ba), "bytearray(b'\\x01\\x02\\x03\\x04\\x05')");
    kt_obj_subscr(ba, kt_obj_new_small_int(0), kt_obj_new_small_int(9));
    EXPECT_EQ(outside[0], 1);
}

TEST_F(Views, OffsetsBeyondTheRecordRaiseOverflowError) {
    static uint8_t bytes[1];
    kt_obj_t view = kt_obj_new_memoryview('B', 0x2000000, bytes); // never read: only sliced
    kt_obj_t fits = kt_obj_new_slice(kt_obj_new_small_int(0xffffff), kt_const_none, kt_const_none);
    kt_obj_t beyond = kt_obj_new_slice(kt_obj_new_small_int(0x1000000), kt_const_none, kt_const_none);
    EXPECT_EQ(raised([&] { kt_obj_subscr(view, fits, KT_OBJ_SENTINEL); }), "");
    EXPECT_EQ(raised([&] { kt_obj_subscr(view, beyond, KT_OBJ_SENTINEL); }), "OverflowError");
}
