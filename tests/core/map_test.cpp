// Maps in both forms and the set core, against standard-library models.

#include <gtest/gtest.h>

#include <algorithm>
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

// The live keys in entry order.
std::vector<kt_obj_t> keys_in_order(const kt_map_t &map) {
    std::vector<kt_obj_t> keys;
    for (size_t i = 0; i < map.alloc; ++i) {
        if (kt_map_slot_is_filled(&map, i)) {
            keys.push_back(map.table[i].key);
        }
    }
    return keys;
}

TEST_F(Map, RandomOperationsKeepInsertionOrder) {
    // A few distinct keys keep the map small (searched entry by entry); many make it indexed.
    for (size_t distinct : {7u, 600u}) {
        kt_map_t map;
        kt_map_init(&map, 0);
        std::mt19937 rng((unsigned)distinct);
        std::map<kt_obj_t, kt_obj_t> model; // key -> value
        std::vector<kt_obj_t> order;        // the model's insertion order
        std::vector<kt_obj_t> keys(distinct);
        // The collector does not see the vector's storage: a list held on the stack keeps the
        // keys that are out of the map alive, from the moment each is made.
        volatile kt_obj_t rooted = kt_obj_new_list(0, nullptr);
        for (size_t i = 0; i < keys.size(); ++i) {
            keys[i] = key_for((int)i);
            kt_obj_list_append(rooted, keys[i]);
        }
        for (int step = 0; step < 8000; ++step) {
            kt_obj_t key = keys[rng() % keys.size()];
            switch (rng() % 6) {
                case 0:
                case 1: {
                    kt_map_elem_t *e = kt_map_lookup(&map, key, KT_MAP_LOOKUP_ADD_IF_NOT_FOUND);
                    ASSERT_EQ(e->value == KT_OBJ_NULL, model.count(key) == 0);
                    if (e->value == KT_OBJ_NULL) {
                        order.push_back(key);
                    }
                    e->value = kt_obj_new_small_int(step);
                    model[key] = e->value;
                    break;
                }
                case 2: {
                    kt_map_elem_t *e = kt_map_lookup(&map, key, KT_MAP_LOOKUP_REMOVE_IF_FOUND);
                    ASSERT_EQ(e != nullptr, model.count(key) == 1);
                    if (e != nullptr) {
                        ASSERT_EQ(e->value, model[key]); // the removed value is handed back
                        e->value = KT_OBJ_NULL;
                        model.erase(key);
                        order.erase(std::find(order.begin(), order.end(), key));
                    }
                    break;
                }
                case 3: {
                    kt_map_elem_t last;
                    ASSERT_EQ(kt_map_pop_last(&map, &last), !order.empty());
                    if (!order.empty()) {
                        ASSERT_EQ(last.key, order.back());
                        ASSERT_EQ(last.value, model[last.key]);
                        model.erase(last.key);
                        order.pop_back();
                    }
                    break;
                }
                case 4: {
                    kt_map_elem_t *e = kt_map_lookup(&map, key, KT_MAP_LOOKUP);
                    if (e != nullptr) {
                        bool to_end = rng() % 2 == 0;
                        kt_map_move_entry(&map, e, to_end);
                        order.erase(std::find(order.begin(), order.end(), key));
                        order.insert(to_end ? order.end() : order.begin(), key);
                    }
                    break;
                }
                default: {
                    kt_map_elem_t *e = kt_map_lookup(&map, key, KT_MAP_LOOKUP);
                    ASSERT_EQ(e != nullptr, model.count(key) == 1);
                    if (e != nullptr) {
                        ASSERT_EQ(e->value, model[key]);
                    }
                }
            }
            ASSERT_EQ(map.used, model.size());
            if (step % 50 == 0) {
                ASSERT_EQ(keys_in_order(map), order) << step;
            }
        }
        ASSERT_EQ(keys_in_order(map), order);
        kt_map_clear(&map);
        EXPECT_EQ(map.used, 0u);
        EXPECT_EQ(kt_map_lookup(&map, keys[0], KT_MAP_LOOKUP), nullptr);
        (void)rooted; // read here, so the list stays on the stack until now
    }
}

TEST_F(Map, GrowthAndReinsertion) {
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
            EXPECT_EQ(map.is_linear, map.alloc <= 10) << map.alloc;
        }
    }
    // Entry slots fill up before the table grows through the size table; an indexed table grows
    // by half its size, so it is rebuilt every other step.
    EXPECT_EQ(sizes, (std::vector<size_t>{2, 4, 6, 8, 10, 12, 23}));
    // A key removed and stored again goes to the end, as a new key does.
    kt_map_lookup(&map, kt_obj_new_small_int(3), KT_MAP_LOOKUP_REMOVE_IF_FOUND)->value = KT_OBJ_NULL;
    kt_map_lookup(&map, kt_obj_new_small_int(3), KT_MAP_LOOKUP_ADD_IF_NOT_FOUND)->value = kt_const_true;
    std::vector<kt_obj_t> keys = keys_in_order(map);
    EXPECT_EQ(keys.back(), kt_obj_new_small_int(3));
    EXPECT_EQ(keys[3], kt_obj_new_small_int(4));
    // Storing and removing over and over packs the deleted entries away instead of growing.
    for (int i = 100; i < 5000; ++i) {
        kt_map_lookup(&map, kt_obj_new_small_int(i), KT_MAP_LOOKUP_ADD_IF_NOT_FOUND)->value = kt_const_none;
        kt_map_lookup(&map, kt_obj_new_small_int(i), KT_MAP_LOOKUP_REMOVE_IF_FOUND)->value = KT_OBJ_NULL;
    }
    EXPECT_EQ(map.used, 20u);
    EXPECT_LE(map.alloc, kt_map_size_for(2 * map.used));
    // Emptied down to a few entries, a table rebuilt is small enough to go without an index.
    kt_map_elem_t last;
    while (map.used > 3) {
        ASSERT_TRUE(kt_map_pop_last(&map, &last));
    }
    for (int i = 0; i < 40; ++i) {
        kt_map_lookup(&map, kt_obj_new_small_int(7000 + i), KT_MAP_LOOKUP_ADD_IF_NOT_FOUND)->value = kt_const_none;
        kt_map_lookup(&map, kt_obj_new_small_int(7000 + i), KT_MAP_LOOKUP_REMOVE_IF_FOUND)->value = KT_OBJ_NULL;
    }
    EXPECT_TRUE(map.is_linear);
    EXPECT_EQ(keys_in_order(map), (std::vector<kt_obj_t>{kt_obj_new_small_int(0), kt_obj_new_small_int(1),
                                                         kt_obj_new_small_int(2)}));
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
    kt_map_lookup(&other, kt_obj_new_qstr(KT_QSTR_index), KT_MAP_LOOKUP_ADD_IF_NOT_FOUND)->value = kt_const_none;
    EXPECT_EQ(kt_map_lookup(&other, kt_obj_new_qstr(KT_QSTR_index), KT_MAP_LOOKUP), &other.table[0]);
}

TEST_F(Map, GrowthFailureLeavesTheMapIntact) {
    // A small map grows its entries; a larger one is rebuilt with a new index.
    for (size_t n : {4u, 10u}) {
        kt_map_t map;
        kt_map_init(&map, n);
        for (size_t i = 0; i < n; ++i) {
            kt_map_lookup(&map, kt_obj_new_small_int((kt_int_t)i), KT_MAP_LOOKUP_ADD_IF_NOT_FOUND)->value =
                kt_obj_new_small_int((kt_int_t)i + 100);
        }
        ASSERT_EQ(map.alloc, n); // full: one more key must grow the table
        gc_lock();
        kt_obj_t exc = kt_test_catch(
            [&] { kt_map_lookup(&map, kt_obj_new_small_int(-1), KT_MAP_LOOKUP_ADD_IF_NOT_FOUND); });
        gc_unlock();
        ASSERT_NE(exc, KT_OBJ_NULL);
        EXPECT_EQ(kt_obj_get_type(exc), &kt_type_MemoryError);
        EXPECT_EQ(map.used, n);
        EXPECT_EQ(map.alloc, n);
        for (size_t i = 0; i < n; ++i) {
            EXPECT_EQ(kt_map_lookup(&map, kt_obj_new_small_int((kt_int_t)i), KT_MAP_LOOKUP)->value,
                      kt_obj_new_small_int((kt_int_t)i + 100));
        }
    }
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
