// Dicts over read-only tables, iteration while the table moves, and attribute tuples.

#include "py/objdict.h"
#include "py/objtuple.h"
#include "tests/containers/containers_test_support.h"

namespace {

using DictTest = ContainersTest;

// A single entry, so the test below can try replacing or deleting a key that exists as well as
// adding one that does not.
constinit const kt_rom_map_elem_t fixed_table[] = {
    {KT_ROM_QSTR(KT_QSTR_key), KT_ROM_INT(1)},
};
KT_DEFINE_CONST_DICT(fixed_dict, fixed_table);

const qstr record_fields[] = {KT_QSTR_start, KT_QSTR_stop};

} // namespace

TEST_F(DictTest, ReadOnlyTableRefusesEveryChange) {
    kt_obj_t d = KT_OBJ_FROM_PTR(&fixed_dict);
    kt_obj_t key = kt_obj_new_qstr(KT_QSTR_key);
    // The third argument of kt_obj_subscr picks the operation: a value stores, KT_OBJ_NULL deletes
    // and KT_OBJ_SENTINEL reads. The update passes an empty dict, so the refusal has to come even
    // when there is nothing to add.
    struct {
        const char *what;
        std::function<void()> change;
    } changes[] = {
        {"clear", [&] { call_method(d, "clear"); }},
        {"pop", [&] { call_method(d, "pop", {key}); }},
        {"popitem", [&] { call_method(d, "popitem"); }},
        {"update", [&] { call_method(d, "update", {kt_obj_new_dict(0)}); }},
        {"setdefault", [&] { call_method(d, "setdefault", {str("new")}); }},
        {"store", [&] { kt_obj_subscr(d, key, kt_obj_new_small_int(2)); }},
        {"delete", [&] { kt_obj_subscr(d, key, KT_OBJ_NULL); }},
    };
    for (auto &c : changes) {
        EXPECT_EQ(raised(c.change), "TypeError") << c.what;
    }
    // Seven refused changes must leave the entry as it was, and a copy shows the same contents.
    EXPECT_EQ(repr(d), "{'key': 1}");
    EXPECT_EQ(repr(call_method(d, "copy")), "{'key': 1}");
}

TEST_F(DictTest, AttributeTupleIsATupleWithNamedFields) {
    kt_obj_t items[2] = {str("a"), kt_obj_new_small_int(7)};
    // Names go with positions: start is item 0 and stop is item 1. Indexing, length and equality
    // still behave as for a plain tuple of the same items.
    kt_obj_t t = kt_obj_new_attrtuple(record_fields, 2, items);
    EXPECT_EQ(repr(t), "(start='a', stop=7)");
    EXPECT_EQ(kt_load_attr(t, KT_QSTR_stop), kt_obj_new_small_int(7));
    // Index -2 of two items counts from the end to item 0, and the very same object must come
    // back.
    EXPECT_EQ(kt_obj_subscr(t, kt_obj_new_small_int(-2), KT_OBJ_SENTINEL), items[0]);
    EXPECT_EQ(kt_obj_len(t), kt_obj_new_small_int(2));
    EXPECT_TRUE(kt_obj_equal(t, kt_obj_new_tuple(2, items)));
    EXPECT_EQ(raised([&] { kt_load_attr(t, KT_QSTR_step); }), "AttributeError");
}

TEST_F(DictTest, IterationRefusesATableThatMoved) {
    kt_obj_t d = kt_obj_new_dict(0);
    for (int i = 0; i < 4; ++i) {
        kt_obj_dict_store(d, kt_obj_new_small_int(i), kt_const_none);
    }
    kt_obj_iter_buf_t iter_buf;
    // The iterator may live in iter_buf, so the buffer has to stay in scope as long as iter is
    // used. One step is taken first so that the insertions happen in the middle of an iteration.
    kt_obj_t iter = kt_getiter(d, &iter_buf);
    ASSERT_NE(kt_iternext(iter), KT_OBJ_NULL);
    // Insertions past a crowded table move it; the iterator must not walk the old one.
    for (int i = 0; i < 48; ++i) {
        kt_obj_dict_store(d, kt_obj_new_small_int(100 + i), kt_const_none);
    }
    kt_obj_t exc = kt_test_catch([&] { kt_iternext(iter); });
    ASSERT_NE(exc, KT_OBJ_NULL);
    EXPECT_EQ(kt_obj_get_type(exc), &kt_type_RuntimeError);
    // Values may change during an iteration.
    iter = kt_getiter(d, &iter_buf);
    int seen = 0;
    for (kt_obj_t key; (key = kt_iternext(iter)) != KT_OBJ_NULL; ++seen) {
        // The key is already present, so this replaces a value without adding an entry, and the
        // iteration may go on.
        kt_obj_dict_store(d, key, kt_const_true);
    }
    // Keys 0 to 3 and 100 to 147 are distinct: 4 + 48 = 52, each seen once.
    EXPECT_EQ(seen, 52);
}
