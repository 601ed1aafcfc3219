// Maps in both forms and the set core, against standard-library models.

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <vector>

#include "py/map.h"
#include "py/objexcept.h"
#include "py/gc.h"
#include "py/objlist.h"
#include "py/objstr.h"
#include "py/state.h"
#include "tests/support/ketch_test_vm.h"

namespace {

class Map : public ::testing::Test {
  protected:
    void SetUp() override { kt_test_vm_init(); }
    void TearDown() override { kt_test_vm_deinit(); }
};

// Keys of three kinds: interned strings, small ints and (equal-text) str objects.
kt_obj_t key_for(int i) {
    switch (i % 3) {
        case 0:
            return kt_obj_new_qstr(KT_QSTR_append + (size_t)(i / 3)); // a distinct built-in each
        case 1:
            return kt_obj_new_small_int(i * 7919);
        default: {
            std::string text = "k" + std::to_string(i);
            return kt_obj_new_str(text.data(), text.size());
        }
    }
}

} // namespace

TEST_F(Map, RandomOperationsAgainstAModelInBothForms) {
    for (bool ordered : {false, true}) {
        kt_map_t map;
        kt_map_init(&map, 0);
        map.is_ordered = ordered;
        std::mt19937 rng(ordered ? 7 : 8);
        std::map<int, kt_obj_t> model;  // key id -> value
        std::vector<int> order;          // insertion order of the live keys
        std::vector<kt_obj_t> keys(600); // one object per id, kept for the test's life
        for (size_t i = 0; i < keys.size(); ++i) {
            keys[i] = key_for((int)i);
        }
        for (int step = 0; step < 6000; ++step) {
            int id = (int)(rng() % (ordered ? 120 : keys.size()));
            kt_obj_t key = keys[(size_t)id];
            switch (rng() % 3) {
                case 0: {
                    kt_map_elem_t *e = kt_map_lookup(&map, key, KT_MAP_LOOKUP_ADD_IF_NOT_FOUND);
                    ASSERT_EQ(e->value == KT_OBJ_NULL, model.count(id) == 0);
                    if (e->value == KT_OBJ_NULL) {
                        order.push_back(id);
                    }
                    e->value = kt_obj_new_small_int(step);
                    model[id] = e->value;
                    break;
                }
                case 1: {
                    kt_map_elem_t *e = kt_map_lookup(&map, key, KT_MAP_LOOKUP_REMOVE_IF_FOUND);
                    ASSERT_EQ(e != nullptr, model.count(id) == 1);
                    if (e != nullptr) {
                        ASSERT_EQ(e->value, model[id]); // the removed value is handed back
                        model.erase(id);
                        order.erase(std::find(order.begin(), order.end(), id));
                    }
                    break;
                }
                default: {
                    kt_map_elem_t *e = kt_map_lookup(&map, key, KT_MAP_LOOKUP);
                    ASSERT_EQ(e != nullptr, model.count(id) == 1);
                    if (e != nullptr) {
                        ASSERT_EQ(e->value, model[id]);
                    }
                }
            }
            ASSERT_EQ(map.used, model.size());
        }
        if (ordered) {
            ASSERT_EQ(order.size(), map.used);
            for (size_t i = 0; i < order.size(); ++i) {
                ASSERT_EQ(map.table[i].key, keys[(size_t)order[i]]) << i;
            }
        }
        kt_map_clear(&map);
        EXPECT_EQ(map.is_ordered, ordered ? 1u : 0u); // clearing keeps the form
    }
}

TEST_F(Map, GrowthSizesAndDeletedSlotReuse) {
    EXPECT_EQ(kt_map_size_for(3), 4u);
    EXPECT_EQ(kt_map_size_for(13), 17u);
    EXPECT_EQ(kt_map_size_for(54907), 54907u);
    EXPECT_EQ(kt_map_size_for(60000), 90001u);
    kt_map_t map;
    kt_map_init(&map, 0);
    std::vector<size_t> sizes;
    for (int i = 0; i < 20; ++i) {
        kt_map_lookup(&map, kt_obj_new_small_int(i), KT_MAP_LOOKUP_ADD_IF_NOT_FOUND)->value = kt_const_none;
        if (sizes.empty() || sizes.back() != map.alloc) {
            sizes.push_back(map.alloc);
        }
    }
    // Tables of up to 8 slots fill up; larger ones grow before an insertion would fill more
    // than three quarters of them.
    EXPECT_EQ(sizes, (std::vector<size_t>{2, 4, 6, 8, 10, 12, 17, 23, 29}));
    EXPECT_LE(map.used * 4, map.alloc * 3);
    // 1 and 1 + alloc share a start slot: after removing 1, the other goes into its slot.
    kt_map_elem_t *e1 = kt_map_lookup(&map, kt_obj_new_small_int(1), KT_MAP_LOOKUP_REMOVE_IF_FOUND);
    ASSERT_NE(e1, nullptr);
    size_t alloc = map.alloc;
    kt_map_elem_t *e = kt_map_lookup(&map, kt_obj_new_small_int(1 + (kt_int_t)alloc), KT_MAP_LOOKUP_ADD_IF_NOT_FOUND);
    EXPECT_EQ(e, e1);
    EXPECT_EQ(map.alloc, alloc);
}

TEST_F(Map, KeyKindsAndEquality) {
    kt_map_t map;
    kt_map_init(&map, 0);
    kt_map_lookup(&map, kt_obj_new_qstr(KT_QSTR_append), KT_MAP_LOOKUP_ADD_IF_NOT_FOUND)->value = kt_const_true;
    EXPECT_TRUE(map.all_keys_are_qstrs);
    // A non-string key in an all-interned map is absent without being hashed (a list would
    // raise TypeError if it were).
    EXPECT_EQ(kt_map_lookup(&map, kt_obj_new_list(0, nullptr), KT_MAP_LOOKUP), nullptr);
    // An equal str object finds the interned key.
    kt_map_elem_t *e = kt_map_lookup(&map, kt_obj_new_str("append", 6), KT_MAP_LOOKUP);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->value, kt_const_true);
    // 1, 1.0 and True are one key; the first key word stays.
    kt_map_lookup(&map, kt_obj_new_small_int(1), KT_MAP_LOOKUP_ADD_IF_NOT_FOUND)->value = kt_const_none;
    EXPECT_FALSE(map.all_keys_are_qstrs);
    kt_map_lookup(&map, kt_obj_new_float(1.0f), KT_MAP_LOOKUP_ADD_IF_NOT_FOUND)->value = kt_const_false;
    e = kt_map_lookup(&map, kt_const_true, KT_MAP_LOOKUP_ADD_IF_NOT_FOUND);
    EXPECT_EQ(e->key, kt_obj_new_small_int(1));
    EXPECT_EQ(e->value, kt_const_false);
    EXPECT_EQ(map.used, 2u);
    kt_obj_t exc = kt_test_catch([&] { kt_map_lookup(&map, kt_obj_new_list(0, nullptr), KT_MAP_LOOKUP); });
    EXPECT_EQ(kt_obj_get_type(exc), &kt_type_TypeError);
}

TEST_F(Map, FixedTablesAndTheLookupCache) {
    static const kt_map_elem_t table[] = {
        {KT_ROM_QSTR(KT_QSTR_append), KT_ROM_INT(1)},
        {KT_ROM_QSTR(KT_QSTR_index), KT_ROM_INT(2)},
    };
    kt_map_t map;
    kt_map_init_fixed_table(&map, 2, table);
    EXPECT_EQ(kt_map_lookup(&map, kt_obj_new_qstr(KT_QSTR_index), KT_MAP_LOOKUP)->value, KT_ROM_INT(2));
    // The hint for this key now names slot 1: a second lookup finds it at once.
    EXPECT_EQ(KT_STATE_VM(map_lookup_cache)[(kt_obj_new_qstr(KT_QSTR_index) >> 2) & 127], 1);
    EXPECT_EQ(kt_map_lookup(&map, kt_obj_new_qstr(KT_QSTR_index), KT_MAP_LOOKUP), &map.table[1]);
    EXPECT_EQ(kt_map_lookup(&map, kt_obj_new_qstr(KT_QSTR_pop), KT_MAP_LOOKUP), nullptr);
    // A stale hint costs nothing: another map with the key elsewhere still answers right.
    kt_map_t other;
    kt_map_init(&other, 0);
    other.is_ordered = 1;
    kt_map_lookup(&other, kt_obj_new_qstr(KT_QSTR_index), KT_MAP_LOOKUP_ADD_IF_NOT_FOUND)->value = kt_const_none;
    EXPECT_EQ(kt_map_lookup(&other, kt_obj_new_qstr(KT_QSTR_index), KT_MAP_LOOKUP), &other.table[0]);
}

TEST_F(Map, RehashFailureLeavesTheMapIntact) {
    kt_map_t map;
    kt_map_init(&map, 4);
    kt_map_lookup(&map, kt_obj_new_small_int(1), KT_MAP_LOOKUP_ADD_IF_NOT_FOUND)->value = kt_const_true;
    kt_map_lookup(&map, kt_obj_new_small_int(2), KT_MAP_LOOKUP_ADD_IF_NOT_FOUND)->value = kt_const_false;
    kt_map_lookup(&map, kt_obj_new_small_int(3), KT_MAP_LOOKUP_ADD_IF_NOT_FOUND)->value = kt_const_none;
    kt_map_lookup(&map, kt_obj_new_small_int(4), KT_MAP_LOOKUP_ADD_IF_NOT_FOUND)->value = kt_const_none;
    ASSERT_EQ(map.alloc, 4u); // full: a fifth key must grow the table
    gc_lock();
    kt_obj_t exc = kt_test_catch([&] { kt_map_lookup(&map, kt_obj_new_small_int(5), KT_MAP_LOOKUP_ADD_IF_NOT_FOUND); });
    gc_unlock();
    ASSERT_NE(exc, KT_OBJ_NULL);
    EXPECT_EQ(kt_obj_get_type(exc), &kt_type_MemoryError);
    EXPECT_EQ(map.used, 4u);
    EXPECT_EQ(map.alloc, 4u);
    EXPECT_EQ(kt_map_lookup(&map, kt_obj_new_small_int(2), KT_MAP_LOOKUP)->value, kt_const_false);
}

TEST_F(Map, SetsAgainstAModel) {
    kt_set_t set;
    kt_set_init(&set, 0);
    std::set<int> model;
    std::mt19937 rng(3);
    for (int step = 0; step < 5000; ++step) {
        int v = (int)(rng() % 300) - 150;
        kt_obj_t key = kt_obj_new_small_int(v);
        switch (rng() % 4) {
            case 0:
                EXPECT_EQ(kt_set_lookup(&set, key, KT_MAP_LOOKUP_ADD_IF_NOT_FOUND), key);
                model.insert(v);
                break;
            case 1:
                EXPECT_EQ(kt_set_lookup(&set, key, KT_MAP_LOOKUP_REMOVE_IF_FOUND) != KT_OBJ_NULL, model.erase(v) == 1);
                break;
            case 2: // toggles membership
                kt_set_lookup(&set, key, KT_MAP_LOOKUP_ADD_IF_NOT_FOUND_OR_REMOVE_IF_FOUND);
                if (!model.erase(v)) {
                    model.insert(v);
                }
                break;
            default:
                EXPECT_EQ(kt_set_lookup(&set, key, KT_MAP_LOOKUP) != KT_OBJ_NULL, model.count(v) == 1);
        }
        ASSERT_EQ(set.used, model.size());
    }
    while (set.used > 0) {
        kt_obj_t k = kt_set_remove_first(&set);
        ASSERT_EQ(model.erase(kt_obj_small_int_value(k)), 1u);
    }
    EXPECT_TRUE(model.empty());
    EXPECT_EQ(kt_set_remove_first(&set), KT_OBJ_NULL);
    kt_set_clear(&set);
    EXPECT_EQ(set.alloc, 0u);
}
