// Class lookup along the bases: where it stops, what a native base answers, and the class
// statement restoring the caller's namespace however its body ends.

#include "py/objdict.h"
#include "py/objlist.h"
#include "py/objtuple.h"
#include "py/objtype.h"
#include "tests/containers/containers_test_support.h"

namespace {

using ClassLookup = ContainersTest;

kt_obj_t make_class(const char *name, std::initializer_list<kt_obj_t> bases) {
    kt_obj_t base_items[4];
    size_t n = 0;
    for (kt_obj_t b : bases) {
        base_items[n++] = b;
    }
    kt_obj_t args[3] = {str(name), kt_obj_new_tuple(n, base_items), kt_obj_new_dict(0)};
    return kt_call_function_n_kw(KT_OBJ_FROM_PTR(&kt_type_type), 3, 0, args);
}

kt_obj_t lookup(kt_obj_t cls, qstr attr, size_t slot_offset) {
    kt_obj_t dest[2] = {KT_OBJ_NULL, KT_OBJ_NULL};
    kt_class_lookup_data_t data = {KT_OBJ_NULL, attr, slot_offset, dest, false};
    kt_obj_class_lookup(&data, (const kt_obj_type_t *)KT_OBJ_TO_PTR(cls));
    return dest[0];
}

const size_t native_slots[] = {
    KT_CLASS_SLOT_OFFSET(make_new), KT_CLASS_SLOT_OFFSET(print),  KT_CLASS_SLOT_OFFSET(call),
    KT_CLASS_SLOT_OFFSET(unary_op), KT_CLASS_SLOT_OFFSET(binary_op), KT_CLASS_SLOT_OFFSET(subscr),
    KT_CLASS_SLOT_OFFSET(iter),     KT_CLASS_SLOT_OFFSET(buffer),
};

kt_obj_t raise_in_body(size_t n_args, const kt_obj_t *args) {
    (void)n_args;
    (void)args;
    kt_raise_ValueError(nullptr);
}

} // namespace

// object has native slots of its own (make_new, print): a class that merely ends at object
// must not be told a native base provides them, since its instances have no native object.
TEST_F(ClassLookup, StopsAtObjectBeforeAskingItsSlots) {
    kt_obj_t a = make_class("A", {});
    kt_obj_t b = make_class("B", {a});
    kt_obj_t c = make_class("C", {KT_OBJ_FROM_PTR(&kt_type_object)});
    kt_obj_t d = make_class("D", {b, c});
    for (kt_obj_t cls : {a, b, c, d}) {
        for (size_t slot : native_slots) {
            EXPECT_EQ(lookup(cls, KT_QSTR___repr__, slot), KT_OBJ_NULL) << repr(cls) << " slot " << slot;
        }
        EXPECT_EQ(lookup(cls, KT_QSTR___init__, 0), KT_OBJ_NULL);
    }
}

TEST_F(ClassLookup, NativeBaseAnswersWithItsSlotsAndMethods) {
    kt_obj_t plain = make_class("P", {});
    kt_obj_t l = make_class("L", {plain, KT_OBJ_FROM_PTR(&kt_type_list)});
    EXPECT_EQ(lookup(l, KT_QSTR___init__, KT_CLASS_SLOT_OFFSET(make_new)), KT_OBJ_SENTINEL);
    EXPECT_EQ(lookup(l, KT_QSTR___len__, KT_CLASS_SLOT_OFFSET(unary_op)), KT_OBJ_SENTINEL);
    EXPECT_EQ(lookup(l, KT_QSTR___call__, KT_CLASS_SLOT_OFFSET(call)), KT_OBJ_NULL); // list is not callable
    EXPECT_NE(lookup(l, KT_QSTR_append, 0), KT_OBJ_NULL);
    EXPECT_EQ(raised([&] { make_class("Two", {l, KT_OBJ_FROM_PTR(&kt_type_dict)}); }), "TypeError");
}

TEST_F(ClassLookup, ClassBodyThatRaisesLeavesTheCallersLocalsInPlace) {
    kt_obj_dict_t *before = kt_locals_get();
    kt_obj_t args[2] = {test_function(raise_in_body), str("Broken")};
    EXPECT_EQ(raised([&] { kt_call_function_n_kw(KT_OBJ_FROM_PTR(&kt_builtin___build_class___obj), 2, 0, args); }),
              "ValueError");
    EXPECT_EQ(kt_locals_get(), before);
}
