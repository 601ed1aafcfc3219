// Binding call arguments to parameters: a table of signatures and call shapes, and the
// messages of the failures (counted as the caller wrote the call, free variables left out).

#include <functional>

#include "py/objdict.h"
#include "py/objfun.h"
#include "py/objtuple.h"
#include "tests/vm/bc_asm.h"
#include "tests/vm/vm_test_support.h"

namespace {

using Binding = VmTest;

kt_obj_t q(const char *s) { return kt_obj_new_qstr(qstr_from_str(s)); }
kt_obj_t n(kt_int_t v) { return kt_obj_new_small_int(v); }

// A function returning the tuple of its first n_locals locals.
void return_locals(test_asm &f, unsigned n_locals) {
    for (unsigned i = 0; i < n_locals; ++i) {
        f.load_local(i);
    }
    f.op_uint(KT_BC_BUILD_TUPLE, n_locals);
    f.ret();
}

struct call_case {
    std::vector<kt_obj_t> args; // positionals, then name/value pairs
    size_t n_kw;
    const char *expected; // repr of the bound locals, or the exception text
};

void check_calls(kt_obj_t fun, const std::vector<call_case> &cases) {
    for (const call_case &c : cases) {
        size_t n_pos = c.args.size() - 2 * c.n_kw;
        kt_obj_t result = KT_OBJ_NULL;
        kt_obj_t exc = kt_test_catch([&] { result = kt_call_function_n_kw(fun, n_pos, c.n_kw, c.args.data()); });
        EXPECT_EQ(exc != KT_OBJ_NULL ? test_exc_text(exc) : test_repr(result), c.expected) << c.expected;
    }
}

} // namespace

TEST_F(Binding, FullSignature) {
    // def f(a, b=2, *c, d, e=5, **g): locals a b d e c g
    test_module m;
    test_asm f(m, "f");
    f.params({"a", "b", "d", "e"}, 2, 2, 1,
             KT_SCOPE_FLAG_VARARGS | KT_SCOPE_FLAG_VARKEYWORDS | KT_SCOPE_FLAG_DEFKWARGS)
        .state(6 + 6);
    return_locals(f, 6);
    kt_obj_t kw_defaults = kt_obj_new_dict(1);
    kt_obj_dict_store(kw_defaults, q("e"), n(5));
    kt_obj_t two = n(2);
    kt_obj_t def_args[2] = {kt_obj_new_tuple(1, &two), kw_defaults};
    kt_obj_t fun = f.function(def_args);
    check_calls(fun, {
                         {{n(1), q("d"), n(4)}, 1, "(1, 2, 4, 5, (), {})"},
                         {{n(1), n(2), n(3), q("d"), n(4), q("z"), n(6)}, 2, "(1, 2, 4, 5, (3,), {'z': 6})"},
                         {{n(1), q("e"), n(0), q("d"), n(4), q("b"), n(9)}, 3, "(1, 9, 4, 0, (), {})"},
                         {{n(1)}, 0, "TypeError: function missing keyword-only argument 'd'"},
                         {{n(1), q("a"), n(2), q("d"), n(4)}, 2, "TypeError: function got multiple values for argument 'a'"},
                         {{q("d"), n(4)}, 1, "TypeError: function missing required positional argument #0"},
                     });
}

TEST_F(Binding, PlainPositionals) {
    // def h(a, b)
    test_module m;
    test_asm h(m, "h");
    h.params({"a", "b"}, 2).state(2 + 2);
    return_locals(h, 2);
    kt_obj_t fun = h.function();
    check_calls(fun, {
                         {{n(1), n(2)}, 0, "(1, 2)"},
                         {{q("b"), n(2), q("a"), n(1)}, 2, "(1, 2)"},
                         {{q("b"), n(1)}, 1, "TypeError: function missing required positional argument #0"},
                         {{n(1), n(2), n(3)}, 0, "TypeError: function takes 2 positional arguments but 3 were given"},
                         {{n(1)}, 0, "TypeError: function takes 2 positional arguments but 1 were given"},
                         {{n(1), n(2), q("c"), n(3)}, 1, "TypeError: unexpected keyword argument 'c'"},
                     });
}

TEST_F(Binding, FreeVariablesAreNotCountedInMessages) {
    // def outer(): x = ...; def f(a): return (x, a) -- f receives x as a leading argument "*".
    test_module m;
    test_asm f(m, "f");
    f.params({"*", "a"}, 2).state(2 + 2);
    return_locals(f, 2);
    kt_obj_t cell = n(7);
    kt_obj_t closure = kt_obj_new_closure(f.function(), 1, &cell);
    check_calls(closure, {
                             {{n(1)}, 0, "(7, 1)"},
                             {{n(1), n(2)}, 0, "TypeError: function takes 1 positional arguments but 2 were given"},
                             {{}, 0, "TypeError: function takes 1 positional arguments but 0 were given"},
                         });
}

TEST_F(Binding, CellsWrapTheBoundValues) {
    // def f(a): a is captured by an inner function, so local 0 becomes a cell holding it.
    test_module m;
    test_asm f(m, "f");
    f.params({"a"}, 1).state(1 + 1).cell(0);
    f.op_uint(KT_BC_LOAD_CELL, 0);
    f.ret();
    check_calls(f.function(), {{{n(42)}, 0, "42"}});
}
