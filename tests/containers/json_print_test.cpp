// The JSON form of lists, tuples and dicts (what json.dumps will print), with the separators of
// the print context.

#include "py/objdict.h"
#include "py/objlist.h"
#include "py/objset.h"
#include "py/objtuple.h"
#include "py/print.h"
#include "tests/containers/containers_test_support.h"

namespace {

using JsonPrint = ContainersTest;

// The separators travel beside the printer: ext starts with out's print, and the containers
// receive &ext.base, so the text still lands in out.
std::string json(kt_obj_t o, const char *item_sep, const char *key_sep) {
    kt_test_capture_t out;
    kt_print_ext_t ext = {out.print, item_sep, key_sep};
    kt_obj_print_helper(&ext.base, o, PRINT_JSON);
    return out.text;
}

} // namespace

TEST_F(JsonPrint, ContainersUseTheContextsSeparatorsAndQuoteNonStringKeys) {
    kt_obj_t pair[2] = {kt_obj_new_small_int(2), kt_const_none};
    kt_obj_t d = kt_obj_new_dict(0);
    kt_obj_dict_store(d, kt_obj_new_small_int(1), list_of({1, 2}));
    kt_obj_dict_store(d, str("a"), kt_obj_new_tuple(2, pair));
    std::string compact = json(d, ",", ":");
    // Both orders are accepted because the test does not depend on the dict's iteration order. The
    // integer key 1 must come out as the string "1".
    EXPECT_TRUE(compact == "{\"1\":[1,2],\"a\":[2,null]}" || compact == "{\"a\":[2,null],\"1\":[1,2]}") << compact;
    // A length of 1 takes just the 2 from pair, and the one-item tuple prints without the trailing
    // comma its repr would have.
    EXPECT_EQ(json(kt_obj_new_tuple(1, pair), ", ", ": "), "[2]");
    EXPECT_EQ(json(kt_obj_new_list(0, nullptr), ", ", ": "), "[]");
    // A set has no JSON form, so printing one must raise.
    EXPECT_EQ(raised([&] { json(kt_obj_new_set(2, pair), ", ", ": "); }), "TypeError");
}
