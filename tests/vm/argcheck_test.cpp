// Argument counts, argument-description parsing and the validators that bindings use.

#include <cmath>
#include <functional>

#include "py/argcheck.h"
#include "py/objfun.h"
#include "py/objstr.h"
#include "tests/vm/vm_test_support.h"

namespace {

using Argcheck = VmTest;

// Calls the argument helpers with good and bad input and compares the exact text of what they
// raise. Nearly every check goes through raised(), which runs a callable at a catch point and
// turns the exception into "Type: message"; an empty string means nothing was raised. The tests
// move from bare counts, through parsing against a table of descriptions, to the validators for
// single values.
std::string raised(const std::function<void()> &f) { return test_exc_text(kt_test_catch(f)); }

// Serves both as a keyword's name and as a ready-made str value in the argument arrays.
kt_obj_t q(qstr name) { return kt_obj_new_qstr(name); }

} // namespace

TEST_F(Argcheck, CountsAgainstTheSignatureWord) {
    // The wording depends on the signature: equal minimum and maximum give "takes 2", while a
    // range gives "missing" below it and "at most" above it. The last row passes 70000 & 0xffff,
    // which is 4464 positionals, and two keywords to a signature that allows both.
    struct {
        uint32_t sig;
        size_t n_args, n_kw;
        const char *error;
    } cases[] = {
        {KT_OBJ_FUN_MAKE_SIG(2, 2, false), 2, 0, ""},
        {KT_OBJ_FUN_MAKE_SIG(2, 2, false), 3, 0, "TypeError: function takes 2 positional arguments but 3 were given"},
        {KT_OBJ_FUN_MAKE_SIG(1, 3, false), 0, 0, "TypeError: function missing 1 required positional arguments"},
        {KT_OBJ_FUN_MAKE_SIG(1, 3, false), 4, 0, "TypeError: function expected at most 3 arguments, got 4"},
        {KT_OBJ_FUN_MAKE_SIG(0, KT_OBJ_FUN_ARGS_MAX, false), 0, 1,
         "TypeError: function doesn't take keyword arguments"},
        {KT_OBJ_FUN_MAKE_SIG(0, KT_OBJ_FUN_ARGS_MAX, true), 70000 & 0xffff, 2, ""},
    };
    for (auto &c : cases) {
        // The count is added to the failure output because the rows have no names.
        EXPECT_EQ(raised([&] { kt_arg_check_num_sig(c.n_args, c.n_kw, c.sig); }), c.error) << c.n_args;
    }
}

TEST_F(Argcheck, ParsesPositionalsKeywordsAndDefaults) {
    // Positionals fill entries from the top, and KW_ONLY entries can be reached by name only. The
    // third field is the default used when an optional argument is absent.
    const kt_arg_t allowed[] = {
        {KT_QSTR_start, KT_ARG_INT | KT_ARG_REQUIRED, {.u_int = 0}},
        {KT_QSTR_step, KT_ARG_INT, {.u_int = 7}},
        {KT_QSTR_key, KT_ARG_BOOL | KT_ARG_KW_ONLY, {.u_bool = false}},
        {KT_QSTR_value, KT_ARG_OBJ | KT_ARG_KW_ONLY, {.u_obj = kt_const_none}},
    };
    kt_arg_val_t out[4];
    // start positionally, key and value by keyword, step from its default.
    kt_obj_t args[] = {kt_obj_new_small_int(5), q(KT_QSTR_value), q(KT_QSTR_str), q(KT_QSTR_key),
                       kt_obj_new_small_int(1)};
    // The array holds the positionals first, then name and value pairs: 1 + 2 * 2 = 5 entries. The
    // pairs come in a different order from the table, yet results land at the table's positions,
    // and the integer 1 for key is read as true.
    ASSERT_EQ(raised([&] { kt_arg_parse_all_kw_array(1, 2, args, 4, allowed, out); }), "");
    EXPECT_EQ(out[0].u_int, 5);
    EXPECT_EQ(out[1].u_int, 7);
    EXPECT_TRUE(out[2].u_bool);
    EXPECT_EQ(out[3].u_obj, q(KT_QSTR_str));

    // A boolean writes only the first byte of its word.
    out[2].u_int = 0x12345600;
    kt_obj_t zero_key[] = {kt_obj_new_small_int(1), q(KT_QSTR_key), kt_obj_new_small_int(0)};
    kt_arg_parse_all_kw_array(1, 1, zero_key, 4, allowed, out);
    // False clears the lowest byte, which was 0 already, and leaves 0x123456 above it. A write of
    // the whole word would give 0 here. Code that reads a boolean argument must therefore use
    // u_bool, not u_int.
    EXPECT_EQ((uint32_t)out[2].u_int, 0x12345600u);
}

TEST_F(Argcheck, ParseErrorsNameTheProblem) {
    const kt_arg_t allowed[] = {
        {KT_QSTR_start, KT_ARG_INT | KT_ARG_REQUIRED, {.u_int = 0}},
        {KT_QSTR_key, KT_ARG_OBJ | KT_ARG_KW_ONLY, {.u_obj = kt_const_none}},
    };
    kt_arg_val_t out[2];
    kt_obj_t one = kt_obj_new_small_int(1);
    // Each row's args must hold n_pos + 2 * n_kw objects. The second row fails because only start
    // may be positional. In the row with key given twice, the first pair fills the entry and the
    // second is left over, which gives the "extra" message rather than the "unexpected" one.
    struct {
        size_t n_pos, n_kw;
        std::vector<kt_obj_t> args;
        const char *error;
    } cases[] = {
        {0, 0, {}, "TypeError: 'start' argument required"},
        {2, 0, {one, one}, "TypeError: extra positional arguments given"},
        {1, 1, {one, q(KT_QSTR_stop), one}, "TypeError: unexpected keyword argument 'stop'"},
        // Given positionally and by keyword: the keyword is not one of the remaining names.
        {1, 1, {one, q(KT_QSTR_start), one}, "TypeError: unexpected keyword argument 'start'"},
        {1, 2, {one, q(KT_QSTR_key), one, q(KT_QSTR_key), one}, "TypeError: extra keyword arguments given"},
        {0, 1, {q(KT_QSTR_start), q(KT_QSTR_str)}, "TypeError: can't convert str to int"},
    };
    for (auto &c : cases) {
        std::string got = raised([&] { kt_arg_parse_all_kw_array(c.n_pos, c.n_kw, c.args.data(), 2, allowed, out); });
        // rfind with position 0 tests for a prefix. For the conversion row only the exception type
        // is compared, so the wording of that message can change without failing this test.
        if (std::string(c.error).rfind("TypeError: can't", 0) == 0) {
            EXPECT_EQ(got.rfind("TypeError", 0), 0u) << got;
        } else {
            EXPECT_EQ(got, c.error);
        }
    }
}

TEST_F(Argcheck, ValidatorsAcceptInRangeAndNameTheArgument) {
    // Each call is wrapped in a function so that it runs inside raised() and not while the table
    // is being built. Bounds are inclusive: 3 passes a minimum of 3, and 1.0 passes 0-1. The index
    // check raises IndexError where the integer range check raises ValueError, and the length
    // checks add "length" after the argument's name.
    struct {
        std::function<void()> call;
        const char *error;
    } cases[] = {
        {[] { kt_arg_validate_int_min(3, 3, KT_QSTR_start); }, ""},
        {[] { kt_arg_validate_int_min(2, 3, KT_QSTR_start); }, "ValueError: start must be >= 3"},
        {[] { kt_arg_validate_int_range(-1, 0, 255, KT_QSTR_value); }, "ValueError: value must be 0-255"},
        {[] { kt_arg_validate_index_range(9, 0, 8, KT_QSTR_index); }, "IndexError: index must be 0-8"},
        {[] { kt_arg_validate_length(3, 4, KT_QSTR_key); }, "ValueError: key length must be 4"},
        {[] { kt_arg_validate_length_min(0, 1, KT_QSTR_key); }, "ValueError: key length must be >= 1"},
        {[] { kt_arg_validate_length_max(5, 4, KT_QSTR_key); }, "ValueError: key length must be <= 4"},
        {[] { kt_arg_validate_length_range(5, 1, 4, KT_QSTR_key); }, "ValueError: key length must be 1-4"},
        {[] { kt_arg_validate_type(kt_obj_new_small_int(1), &kt_type_str, KT_QSTR_key); },
         "TypeError: key must be of type str, not int"},
        {[] { kt_arg_validate_type_or_none(kt_const_none, &kt_type_str, KT_QSTR_key); }, ""},
        {[] { kt_arg_validate_type_or_none(kt_const_true, &kt_type_str, KT_QSTR_key); },
         "TypeError: key must be of type str or None, not bool"},
        {[] { kt_arg_validate_type_int(kt_obj_new_float(1.5f), KT_QSTR_key); },
         "TypeError: key must be of type int, not float"},
        {[] { kt_arg_validate_type_float(kt_obj_new_qstr(KT_QSTR_key), KT_QSTR_key); },
         "TypeError: key must be of type float, not str"},
        {[] { kt_arg_validate_float_range(1.0f, 0, 1, KT_QSTR_value); }, ""},
        {[] { kt_arg_validate_float_range(1.5f, 0, 1, KT_QSTR_value); }, "ValueError: value must be 0-1"},
        // NaN compares false with both bounds; it must not slip through as in range.
        {[] { kt_arg_validate_float_range(NAN, 0, 1, KT_QSTR_value); }, "ValueError: value must be 0-1"},
        {[] { kt_arg_validate_obj_float_non_negative(kt_obj_new_float(-0.5f), 0.0f, KT_QSTR_value); },
         "ValueError: value must be >= 0"},
        {[] { kt_arg_error_invalid(KT_QSTR_key); }, "ValueError: Invalid key"},
    };
    for (auto &c : cases) {
        EXPECT_EQ(raised(c.call), c.error);
    }
    // A null object stands for an argument that was not given, so the default of 2.5 comes back.
    EXPECT_EQ(kt_arg_validate_obj_float_non_negative(KT_OBJ_NULL, 2.5f, KT_QSTR_value), 2.5f);
    // True is accepted where an int is required and comes back as 1, although a float such as 1.5
    // is refused above.
    EXPECT_EQ(kt_arg_validate_type_int(kt_const_true, KT_QSTR_value), 1);
}
