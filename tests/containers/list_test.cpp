// Lists: the storage rules, and sorting and searching while callbacks change the list.

#include <algorithm>
#include <random>

#include "py/objfun.h"
#include "py/objlist.h"
#include "py/objslice.h"
#include "tests/containers/containers_test_support.h"

namespace {

using ListTest = ContainersTest;

kt_obj_list_t *list_ptr(kt_obj_t l) { return (kt_obj_list_t *)KT_OBJ_TO_PTR(l); }

// Reads the item array directly, so no comparison hook runs. Each item must be a small integer or
// a test_value, since whatever is not a small integer is cast to test_value_t.
std::vector<kt_int_t> values_of(kt_obj_t l) {
    std::vector<kt_int_t> out;
    kt_obj_list_t *p = list_ptr(l);
    for (size_t i = 0; i < p->len; ++i) {
        kt_obj_t item = p->items[i];
        out.push_back(kt_obj_is_small_int(item) ? kt_obj_small_int_value(item) : ((test_value_t *)KT_OBJ_TO_PTR(item))->n);
    }
    return out;
}

kt_obj_t target = KT_OBJ_NULL; // the list a hook changes (rooted: globals are not scanned)

kt_obj_t append_to_target(kt_obj_t x) {
    kt_obj_list_append(target, kt_obj_new_small_int(0));
    // Returns the item as its own key, so the sort order is unaffected and the append is the only
    // disturbance.
    return x;
}
KT_DEFINE_CONST_FUN_OBJ_1(append_to_target_obj, append_to_target);

// Empties the target and grows it again elsewhere, so any pointer into its old items is stale.
bool clear_and_regrow_target(kt_int_t a, kt_int_t b) {
    (void)a;
    (void)b;
    call_method(target, "clear");
    for (int i = 0; i < 64; ++i) {
        kt_obj_list_append(target, kt_obj_new_small_int(i));
    }
    call_method(target, "clear");
    // Answering "not equal" keeps the search going, so it has to look at the list again, which is
    // now empty.
    return false;
}

std::mt19937 random_order(7);
bool random_less(kt_int_t a, kt_int_t b) {
    (void)a;
    (void)b;
    // The answer ignores both values, so it can claim a < b and b < a in the same sort.
    return (random_order() & 1) != 0;
}

kt_obj_t negate(kt_obj_t x) { return kt_obj_new_small_int(-kt_obj_small_int_value(x)); }
KT_DEFINE_CONST_FUN_OBJ_1(negate_obj, negate);

} // namespace

TEST_F(ListTest, GrowsByDoublingAndHalvesWhenPoppedBelowHalf) {
    kt_obj_t l = list_of({1, 2, 3, 4});
    EXPECT_EQ(list_ptr(l)->alloc, 4u);
    kt_obj_list_append(l, kt_obj_new_small_int(5));
    EXPECT_EQ(list_ptr(l)->alloc, 8u);
    call_method(l, "pop");
    EXPECT_EQ(list_ptr(l)->alloc, 8u); // 4 of 8 in use: not below half
    call_method(l, "pop");
    EXPECT_EQ(list_ptr(l)->alloc, 4u);
    EXPECT_EQ(repr(l), "[1, 2, 3]");
    // Three items plus four need 7 slots, more than the 4 allocated, so the list grows to 7 + 4 =
    // 11.
    call_method(l, "extend", {list_of({7, 8, 9, 10})});
    EXPECT_EQ(list_ptr(l)->alloc, 11u); // exactly what is needed plus 4
    call_method(l, "clear");
    EXPECT_EQ(list_ptr(l)->alloc, 4u);
    EXPECT_EQ(list_ptr(l)->len, 0u);
}

TEST_F(ListTest, SliceStoreFromItselfAndDeleteKeepTheOtherItems) {
    kt_obj_t l = list_of({1, 2, 3});
    // Stores the list into its own empty slice [1:1], which inserts all three items after the
    // first. Source and destination share storage, so moving the tail must not spoil the items
    // still to be copied.
    kt_obj_subscr(l, kt_obj_new_slice(kt_obj_new_small_int(1), kt_obj_new_small_int(1), kt_const_none), l);
    EXPECT_EQ(repr(l), "[1, 1, 2, 3, 2, 3]");
    // A value of KT_OBJ_NULL deletes the slice, here the first four of six items.
    kt_obj_subscr(l, kt_obj_new_slice(kt_const_none, kt_obj_new_small_int(4), kt_const_none), KT_OBJ_NULL);
    EXPECT_EQ(repr(l), "[2, 3]");
    // An extended slice takes exactly its own number of items, itself reversed included.
    kt_obj_subscr(l, kt_obj_new_slice(kt_const_none, kt_const_none, kt_obj_new_small_int(-1)), l);
    EXPECT_EQ(repr(l), "[3, 2]");
    EXPECT_EQ(raised([&] {
                  // Step 2 over two items selects only index 0, while the source has two items, so
                  // the counts differ.
                  kt_obj_subscr(l, kt_obj_new_slice(kt_const_none, kt_const_none, kt_obj_new_small_int(2)), l);
              }),
              "ValueError");
}

TEST_F(ListTest, SortOrdersEveryShapeOfInput) {
    std::mt19937 rng(1);
    std::vector<std::vector<kt_int_t>> inputs = {{}, {1}, {2, 1}, std::vector<kt_int_t>(300, 5)};
    std::vector<kt_int_t> ascending(300), descending(300), few_values(300), random(500);
    for (int i = 0; i < 300; ++i) {
        ascending[i] = i;
        descending[i] = 300 - i;
        few_values[i] = (kt_int_t)(rng() % 3);
    }
    for (auto &v : random) {
        v = (kt_int_t)(rng() % 1000) - 500;
    }
    inputs.insert(inputs.end(), {ascending, descending, few_values, random});
    for (const auto &input : inputs) {
        for (bool reverse : {false, true}) {
            for (kt_obj_t key : {KT_OBJ_NULL, KT_OBJ_FROM_PTR(&negate_obj)}) {
                kt_obj_t l = list_of(input);
                kt_obj_list_sort_in_place(l, key, reverse);
                std::vector<kt_int_t> want = input;
                std::sort(want.begin(), want.end());
                // The negating key and the reverse flag each turn the order round, and together
                // they cancel out. The expected order is therefore descending only when exactly
                // one of them applies.
                if (reverse != (key != KT_OBJ_NULL)) {
                    std::reverse(want.begin(), want.end());
                }
                EXPECT_EQ(values_of(l), want) << input.size() << " items, reverse " << reverse;
            }
        }
    }
}

TEST_F(ListTest, SortStaysInsideTheListWhateverTheComparisonsAnswer) {
    test_value_less = random_less;
    for (int round = 0; round < 300; ++round) {
        // Sizes cycle through 0 to 39. As 40 is even, a size always meets the same direction: even
        // sizes sort forward, odd sizes in reverse.
        size_t n = (size_t)round % 40;
        kt_obj_t l = kt_obj_new_list(0, nullptr);
        for (size_t i = 0; i < n; ++i) {
            kt_obj_list_append(l, test_value((kt_int_t)i));
        }
        kt_obj_list_sort_in_place(l, KT_OBJ_NULL, round % 2 == 1);
        std::vector<kt_int_t> got = values_of(l);
        // Random answers make the resulting order meaningless, so only the contents count: once
        // sorted, the values must be 0 to n - 1, each exactly once.
        std::sort(got.begin(), got.end());
        for (size_t i = 0; i < n; ++i) {
            ASSERT_EQ(got[i], (kt_int_t)i) << "the sort lost or doubled an item";
        }
    }
    test_value_less = [](kt_int_t a, kt_int_t b) { return a < b; };
}

TEST_F(ListTest, SortReportsAListChangedByItsKeyAndKeepsTheItems) {
    target = rooted(list_of({5, 3, 4, 1, 2}));
    std::string error = raised([&] { kt_obj_list_sort_in_place(target, KT_OBJ_FROM_PTR(&append_to_target_obj), false); });
    EXPECT_EQ(error, "ValueError");
    // The five original items are back and in order despite the error; the zeros that the key
    // function appended are gone.
    EXPECT_EQ(repr(target), "[1, 2, 3, 4, 5]");
    // The heap goes away in TearDown, so the global must not keep pointing into it.
    target = KT_OBJ_NULL;
}

TEST_F(ListTest, SortThatRaisesLeavesEveryItemInTheList) {
    kt_obj_t l = list_of({3, 1, 2});
    kt_obj_list_append(l, str("x"));
    EXPECT_EQ(raised([&] { kt_obj_list_sort_in_place(l, KT_OBJ_NULL, false); }), "TypeError");
    // Where the sort stops is left open, so the order is not checked, only that each item still
    // appears in the printed list.
    std::string text = repr(l);
    for (const char *item : {"1", "2", "3", "'x'"}) {
        EXPECT_NE(text.find(item), std::string::npos) << text;
    }
}

// Each search calls __eq__, which here empties the list under the search's feet.
TEST_F(ListTest, SearchesReadTheListAgainAfterEveryComparison) {
    // The hook never answers "equal", so no search finds its value: index and remove must raise
    // ValueError, and the others end normally.
    test_value_equal = clear_and_regrow_target;
    struct {
        const char *name;
        std::function<void()> run;
        const char *error;
    } searches[] = {
        {"index", [] { call_method(target, "index", {test_value(99)}); }, "ValueError"},
        {"count", [] { EXPECT_EQ(call_method(target, "count", {test_value(99)}), kt_obj_new_small_int(0)); }, ""},
        {"remove", [] { call_method(target, "remove", {test_value(99)}); }, "ValueError"},
        {"in", [] { EXPECT_EQ(kt_binary_op(KT_BINARY_OP_IN, test_value(99), target), kt_const_false); }, ""},
        {"==", [] {
             kt_obj_t other = kt_obj_new_list(0, nullptr);
             // Eight items, as many as the target has, so that a difference in length cannot
             // settle the comparison before the hook runs.
             for (int i = 0; i < 8; ++i) {
                 kt_obj_list_append(other, test_value(i));
             }
             EXPECT_EQ(kt_binary_op(KT_BINARY_OP_EQUAL, target, other), kt_const_false);
         }, ""},
    };
    for (auto &search : searches) {
        // The hook leaves the target empty, so each search starts with a new list of eight.
        target = rooted(kt_obj_new_list(0, nullptr));
        for (int i = 0; i < 8; ++i) {
            kt_obj_list_append(target, test_value(i));
        }
        EXPECT_EQ(raised(search.run), search.error) << search.name;
    }
    // Puts the plain comparison back for the tests that follow.
    test_value_equal = [](kt_int_t a, kt_int_t b) { return a == b; };
    target = KT_OBJ_NULL;
}
