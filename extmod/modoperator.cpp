// The operator module: the language's operators as functions (with their double-underscore
// aliases), index, length_hint, call, and the callable classes itemgetter, attrgetter (dotted
// names) and methodcaller.

#include "extmod/util_int.h"
#include "py/argcheck.h"
#include "py/misc.h"
#include "py/nlr.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objint.h"
#include "py/objmodule.h"
#include "py/objstr.h"
#include "py/objtuple.h"
#include "py/objtype.h"
#include "py/print.h"
#include "py/runtime.h"

namespace {

// ---- Operators ----

#define OPERATOR_BINARY(name, op)                                                     \
    kt_obj_t operator_##name(kt_obj_t a, kt_obj_t b) { return kt_binary_op(op, a, b); } \
    KT_DEFINE_CONST_FUN_OBJ_2(operator_##name##_obj, operator_##name);

// Makes the language's operators available as ordinary functions, along with sequence helpers,
// length_hint, call and three callable classes. The two macros each produce a function and its
// constant function object, forwarding to kt_binary_op or kt_unary_op; the pasted name must match
// the table at the end, so and_ becomes operator_and__obj. The classes share getter_t: the
// constructor stores its arguments in a tuple, and a later call applies them to the single object
// it is given. itemgetter and attrgetter do this through apply_each with a different fetch
// function, while methodcaller rebuilds an argument array for a method looked up at call time.
OPERATOR_BINARY(add, KT_BINARY_OP_ADD)
OPERATOR_BINARY(sub, KT_BINARY_OP_SUBTRACT)
OPERATOR_BINARY(mul, KT_BINARY_OP_MULTIPLY)
OPERATOR_BINARY(matmul, KT_BINARY_OP_MAT_MULTIPLY)
OPERATOR_BINARY(truediv, KT_BINARY_OP_TRUE_DIVIDE)
OPERATOR_BINARY(floordiv, KT_BINARY_OP_FLOOR_DIVIDE)
OPERATOR_BINARY(mod, KT_BINARY_OP_MODULO)
OPERATOR_BINARY(pow, KT_BINARY_OP_POWER)
OPERATOR_BINARY(lshift, KT_BINARY_OP_LSHIFT)
OPERATOR_BINARY(rshift, KT_BINARY_OP_RSHIFT)
OPERATOR_BINARY(and_, KT_BINARY_OP_AND)
OPERATOR_BINARY(or_, KT_BINARY_OP_OR)
OPERATOR_BINARY(xor, KT_BINARY_OP_XOR)
OPERATOR_BINARY(lt, KT_BINARY_OP_LESS)
OPERATOR_BINARY(le, KT_BINARY_OP_LESS_EQUAL)
OPERATOR_BINARY(eq, KT_BINARY_OP_EQUAL)
OPERATOR_BINARY(ne, KT_BINARY_OP_NOT_EQUAL)
OPERATOR_BINARY(ge, KT_BINARY_OP_MORE_EQUAL)
OPERATOR_BINARY(gt, KT_BINARY_OP_MORE)
OPERATOR_BINARY(is_, KT_BINARY_OP_IS)
OPERATOR_BINARY(iadd, KT_BINARY_OP_INPLACE_ADD)
OPERATOR_BINARY(isub, KT_BINARY_OP_INPLACE_SUBTRACT)
OPERATOR_BINARY(imul, KT_BINARY_OP_INPLACE_MULTIPLY)
OPERATOR_BINARY(imatmul, KT_BINARY_OP_INPLACE_MAT_MULTIPLY)
OPERATOR_BINARY(itruediv, KT_BINARY_OP_INPLACE_TRUE_DIVIDE)
OPERATOR_BINARY(ifloordiv, KT_BINARY_OP_INPLACE_FLOOR_DIVIDE)
OPERATOR_BINARY(imod, KT_BINARY_OP_INPLACE_MODULO)
OPERATOR_BINARY(ipow, KT_BINARY_OP_INPLACE_POWER)
OPERATOR_BINARY(ilshift, KT_BINARY_OP_INPLACE_LSHIFT)
OPERATOR_BINARY(irshift, KT_BINARY_OP_INPLACE_RSHIFT)
OPERATOR_BINARY(iand, KT_BINARY_OP_INPLACE_AND)
OPERATOR_BINARY(ior, KT_BINARY_OP_INPLACE_OR)
OPERATOR_BINARY(ixor, KT_BINARY_OP_INPLACE_XOR)

#define OPERATOR_UNARY(name, op)                                               \
    kt_obj_t operator_##name(kt_obj_t a) { return kt_unary_op(op, a); } \
    KT_DEFINE_CONST_FUN_OBJ_1(operator_##name##_obj, operator_##name);

OPERATOR_UNARY(neg, KT_UNARY_OP_NEGATIVE)
OPERATOR_UNARY(pos, KT_UNARY_OP_POSITIVE)
OPERATOR_UNARY(invert, KT_UNARY_OP_INVERT)
OPERATOR_UNARY(abs, KT_UNARY_OP_ABS)

kt_obj_t operator_is_not(kt_obj_t a, kt_obj_t b) { return kt_obj_new_bool(a != b); }
// The two object words are compared directly, so no comparison method of an operand can run,
// unlike with ne.
KT_DEFINE_CONST_FUN_OBJ_2(operator_is_not_obj, operator_is_not);

// The truth test runs once and the negation happens in C, so the result is a real bool whatever a
// is.
kt_obj_t operator_not_(kt_obj_t a) { return kt_obj_new_bool(!kt_obj_is_true(a)); }
KT_DEFINE_CONST_FUN_OBJ_1(operator_not__obj, operator_not_);

kt_obj_t operator_truth(kt_obj_t a) { return kt_obj_new_bool(kt_obj_is_true(a)); }
KT_DEFINE_CONST_FUN_OBJ_1(operator_truth_obj, operator_truth);

// The conversion, and any refusal of an unsuitable object, comes from kt_util_index.
kt_obj_t operator_index(kt_obj_t a) { return kt_util_index(a); }
KT_DEFINE_CONST_FUN_OBJ_1(operator_index_obj, operator_index);

// b in a.
kt_obj_t operator_contains(kt_obj_t a, kt_obj_t b) { return kt_binary_op(KT_BINARY_OP_IN, b, a); }
// The operands are swapped on the way: contains([1, 2], 2) evaluates 2 in [1, 2], with the item on
// the left.
KT_DEFINE_CONST_FUN_OBJ_2(operator_contains_obj, operator_contains);

// Concatenation is addition of sequences: a must be one.
void check_sequence(kt_obj_t a) {
    // A subscr slot on the type is accepted at once. Without it a __getitem__ found by name also
    // counts, and an object with neither raises TypeError. Only indexing is tested here; whether
    // the operands can really be added is left to the operation that follows.
    if (KT_OBJ_TYPE_HAS_SLOT(kt_obj_get_type(a), subscr)) {
        return;
    }
    // Room for the method and its self. A null in the first place is how the lookup reports that
    // there is no such method.
    kt_obj_t dest[2];
    kt_load_method_maybe(a, KT_QSTR___getitem__, dest);
    if (dest[0] == KT_OBJ_NULL) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("'%s' object can't be concatenated"), kt_obj_get_type_str(a));
    }
}

// Only a is checked; an unsuitable b is left for the addition to refuse.
kt_obj_t operator_concat(kt_obj_t a, kt_obj_t b) {
    check_sequence(a);
    return kt_binary_op(KT_BINARY_OP_ADD, a, b);
}
KT_DEFINE_CONST_FUN_OBJ_2(operator_concat_obj, operator_concat);

// The result must be returned and used, because in-place addition changes a list itself but gives
// a new object for an immutable sequence such as a tuple.
kt_obj_t operator_iconcat(kt_obj_t a, kt_obj_t b) {
    check_sequence(a);
    return kt_binary_op(KT_BINARY_OP_INPLACE_ADD, a, b);
}
KT_DEFINE_CONST_FUN_OBJ_2(operator_iconcat_obj, operator_iconcat);

// The third argument of kt_obj_subscr selects the action: the sentinel loads, null deletes, and
// any other value is stored. The two functions below use the other forms.
kt_obj_t operator_getitem(kt_obj_t a, kt_obj_t b) { return kt_obj_subscr(a, b, KT_OBJ_SENTINEL); }
KT_DEFINE_CONST_FUN_OBJ_2(operator_getitem_obj, operator_getitem);

// What the store returns is dropped, so callers see None, as with the assignment statement.
kt_obj_t operator_setitem(kt_obj_t a, kt_obj_t b, kt_obj_t c) {
    kt_obj_subscr(a, b, c);
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_3(operator_setitem_obj, operator_setitem);

kt_obj_t operator_delitem(kt_obj_t a, kt_obj_t b) {
    kt_obj_subscr(a, b, KT_OBJ_NULL);
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_2(operator_delitem_obj, operator_delitem);

// ---- Searching sequences ----

bool is_or_equals(kt_obj_t item, kt_obj_t b) { return item == b || kt_obj_equal(item, b); }

// Walks any iterable to its end, so it does not return for an endless one. Identity is tested
// before equality, so a NaN object is counted when that same object is in a, although NaN is not
// equal to itself.
kt_obj_t operator_countOf(kt_obj_t a, kt_obj_t b) {
    // Working space that kt_getiter may use for the iterator, so it has to live as long as iter
    // does.
    kt_obj_iter_buf_t buf;
    kt_obj_t iter = kt_getiter(a, &buf), item;
    kt_int_t n = 0;
    while ((item = kt_iternext(iter)) != KT_OBJ_NULL) {
        // The bool adds 0 or 1.
        n += is_or_equals(item, b);
    }
    return kt_obj_new_int(n);
}
KT_DEFINE_CONST_FUN_OBJ_2(operator_countOf_obj, operator_countOf);

// Returns at the first match, leaving the rest of the iterable unread. When a is itself an
// iterator, everything up to and including the match has been consumed.
kt_obj_t operator_indexOf(kt_obj_t a, kt_obj_t b) {
    kt_obj_iter_buf_t buf;
    kt_obj_t iter = kt_getiter(a, &buf), item;
    for (kt_int_t i = 0; (item = kt_iternext(iter)) != KT_OBJ_NULL; ++i) {
        if (is_or_equals(item, b)) {
            return kt_obj_new_int(i);
        }
    }
    // Reached when the iterable ran out without a match, which includes an empty one.
    kt_raise_ValueError(KT_ERROR_TEXT("sequence.index(x): x not in sequence"));
}
KT_DEFINE_CONST_FUN_OBJ_2(operator_indexOf_obj, operator_indexOf);

// ---- length_hint and call ----

// What a call gives, or null when it raises TypeError (an object that has no length to tell);
// other exceptions pass.
kt_obj_t call_or_null(kt_obj_t *method) {
    // nlr_push returns 0 when the handler is set up, and control comes back to the same place with
    // a non-zero value if something below raises. The handler lives in this frame, so the normal
    // path must pop it before returning; otherwise a later exception would jump into a frame that
    // is gone.
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        kt_obj_t result = kt_call_method_n_kw(0, 0, method);
        nlr_pop();
        return result;
    }
    // An exception of another type is raised again with the same object, so an error inside a
    // user's method is not mistaken for a missing length.
    if (!kt_obj_exception_match(KT_OBJ_FROM_PTR(nlr.ret_val), &kt_type_TypeError)) {
        nlr_jump(nlr.ret_val);
    }
    return KT_OBJ_NULL;
}

// Objects of user classes have __len__ looked up by name, so that call_or_null can turn its
// TypeError into null. Other types answer through kt_obj_len_maybe. In both cases null tells
// operator_length_hint to try __length_hint__ next.
kt_obj_t len_or_null(kt_obj_t obj) {
    const kt_obj_type_t *type = kt_obj_get_type(obj);
    if (!kt_obj_is_instance_type(type)) {
        return kt_obj_len_maybe(obj);
    }
    kt_obj_t len[2];
    kt_load_method_maybe(obj, KT_QSTR___len__, len);
    return len[0] == KT_OBJ_NULL ? KT_OBJ_NULL : call_or_null(len);
}

// len(obj) when it has one, else what obj.__length_hint__() says, else the default; a TypeError
// from either counts as not having it.
kt_obj_t operator_length_hint(size_t n_args, const kt_obj_t *args) {
    // With no second argument the default is 0.
    kt_obj_t fallback = n_args > 1 ? args[1] : KT_ROM_INT(0);
    // Checked before anything else, so a default that is not an integer raises even when the
    // object has a length and the default would not be used.
    if (!kt_util_is_int(fallback)) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("'%s' object cannot be interpreted as an integer"),
                                kt_obj_get_type_str(fallback));
    }
    // A length ends the search: __length_hint__ is not consulted for an object that has one.
    kt_obj_t len = len_or_null(args[0]);
    if (len != KT_OBJ_NULL) {
        return len;
    }
    kt_obj_t dest[2];
    kt_load_method_maybe(args[0], KT_QSTR___length_hint__, dest);
    if (dest[0] == KT_OBJ_NULL) {
        return fallback;
    }
    // Null here means the method raised TypeError. That and NotImplemented both mean the object
    // declines to answer, so the default is given.
    kt_obj_t hint = call_or_null(dest);
    if (hint == KT_OBJ_NULL || hint == kt_const_notimplemented) {
        return fallback;
    }
    // An answer of the wrong type is an error, not a refusal, so it does not fall back to the
    // default.
    if (!kt_util_is_int(hint)) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("__length_hint__ must be an integer, not %s"), kt_obj_get_type_str(hint));
    }
    // Zero is accepted, while -1 raises ValueError even if a default was supplied.
    if (kt_util_int_sign(kt_util_int_arg(hint)) < 0) {
        kt_raise_ValueError(KT_ERROR_TEXT("__length_hint__() should return >= 0"));
    }
    return kt_util_int_arg(hint);
}
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(operator_length_hint_obj, 1, 2, operator_length_hint);

// The n_kw pairs of a keyword map as the key, value words a call takes after the positionals.
void put_keywords(kt_obj_t *out, kt_map_t *kw) {
    size_t k = 0;
    // The walk covers every allocated slot, because filled ones may have gaps between them. out
    // needs room for two words per filled slot, which call_with reserves from kw->used.
    for (size_t i = 0; i < kw->alloc; ++i) {
        if (kt_map_slot_is_filled(kw, i)) {
            out[k++] = kw->table[i].key;
            out[k++] = kw->table[i].value;
        }
    }
}

kt_obj_t call_with(kt_obj_t fun, size_t n_args, const kt_obj_t *args, kt_map_t *kw) {
    // A call takes its positionals first and then key, value pairs. For call(f, 1, x=2) there is
    // one positional and one keyword, so n is 1 + 2 * 1 = 3 and the array holds 1, 'x', 2.
    size_t n_kw = kw->used;
    size_t n = n_args + 2 * n_kw;
    // At least one word is requested, so a call without arguments does not ask for an empty block.
    // The size given to m_del must repeat the same expression.
    kt_obj_t *all = m_new(kt_obj_t, n == 0 ? 1 : n);
    for (size_t i = 0; i < n_args; ++i) {
        all[i] = args[i];
    }
    put_keywords(all + n_args, kw);
    kt_obj_t result = kt_call_function_n_kw(fun, n_args, n_kw, all);
    m_del(kt_obj_t, all, n == 0 ? 1 : n);
    return result;
}

// The first argument is the callable, and the rest are passed on shifted by one.
kt_obj_t operator_call(size_t n_args, const kt_obj_t *args, kt_map_t *kw) {
    return call_with(args[0], n_args - 1, args + 1, kw);
}
// operator_call reads args[0] and computes n_args - 1 without a check, so the minimum of 1 given
// here must stay.
KT_DEFINE_CONST_FUN_OBJ_KW(operator_call_obj, 1, operator_call);

// ---- itemgetter, attrgetter, methodcaller ----

// The arguments the object was made with: items, attribute paths (each a tuple of names), or
// the method's arguments followed by its keyword pairs.
struct getter_t {
    kt_obj_base_t base;
    qstr method; // methodcaller only
    size_t n_kw; // methodcaller only: pairs at the end of args
    // For methodcaller the number of positionals is not stored; it is the length of this tuple
    // minus 2 * n_kw.
    kt_obj_t args; // a tuple
};

// Sets every field, so itemgetter and attrgetter need nothing more; methodcaller overwrites method
// and n_kw afterwards. args has to be a tuple, because getter_items reads it as one.
getter_t *new_getter(const kt_obj_type_t *type, kt_obj_t args) {
    getter_t *o = kt_obj_malloc(getter_t, type);
    o->method = KT_QSTRnull;
    o->n_kw = 0;
    o->args = args;
    return o;
}

void getter_items(const getter_t *self, size_t *n, kt_obj_t **items) { kt_obj_tuple_get(self->args, n, items); }

// Each of the three call handlers runs this before touching args[0], which exists only once the
// count is known to be 1. Keywords are tested first, so a call wrong in both ways reports the
// keywords.
void check_call(size_t n_args, size_t n_kw, const char *name) {
    if (n_kw != 0) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("%s() takes no keyword arguments"), name);
    }
    if (n_args != 1) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("%s expected 1 argument, got %d"), name, (int)n_args);
    }
}

// Applies get to obj for each of the getter's arguments: the one result, or a tuple of them.
kt_obj_t apply_each(const getter_t *self, kt_obj_t obj, kt_obj_t (*get)(kt_obj_t obj, kt_obj_t arg)) {
    size_t n;
    kt_obj_t *items;
    getter_items(self, &n, &items);
    // A single argument gives the bare result, not a tuple of one: itemgetter(1)('abc') is 'b',
    // while itemgetter(0, 2)('abc') is ('a', 'c'). The constructors refuse zero arguments, so n is
    // at least 1.
    if (n == 1) {
        return get(obj, items[0]);
    }
    // Created without contents and filled in place through out. If one fetch raises, the
    // unfinished tuple is not returned to anyone.
    kt_obj_t result = kt_obj_new_tuple(n, nullptr);
    kt_obj_t *out = ((kt_obj_tuple_t *)KT_OBJ_TO_PTR(result))->items;
    for (size_t i = 0; i < n; ++i) {
        out[i] = get(obj, items[i]);
    }
    return result;
}

// shown turns a stored argument back into what the user wrote: as_is for items, dotted_name for
// attribute paths. Each is printed in its repr form, giving for example operator.attrgetter('a.b',
// 'c').
void print_args(const kt_print_t *print, const char *name, const getter_t *self, kt_obj_t (*shown)(kt_obj_t)) {
    size_t n;
    kt_obj_t *items;
    getter_items(self, &n, &items);
    kt_printf(print, "operator.%s(", name);
    for (size_t i = 0; i < n; ++i) {
        kt_printf(print, i ? ", " : "");
        kt_obj_print_helper(print, shown(items[i]), PRINT_REPR);
    }
    kt_printf(print, ")");
}

// Lets itemgetter use print_args, as its arguments are stored unchanged.
kt_obj_t as_is(kt_obj_t o) { return o; }

// The arguments go into the tuple as they are, so any object can serve as an item. Whether it
// suits the target shows only when the getter is called.
kt_obj_t itemgetter_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    if (n_kw != 0) {
        kt_raise_TypeError(KT_ERROR_TEXT("itemgetter() takes no keyword arguments"));
    }
    if (n_args == 0) {
        kt_raise_TypeError(KT_ERROR_TEXT("itemgetter expected 1 argument, got 0"));
    }
    return KT_OBJ_FROM_PTR(new_getter(type, kt_obj_new_tuple(n_args, args)));
}

// Gives an indexed load the signature apply_each expects; keys, indices and slices all go through
// it.
kt_obj_t item_of(kt_obj_t obj, kt_obj_t item) { return kt_obj_subscr(obj, item, KT_OBJ_SENTINEL); }

kt_obj_t itemgetter_call(kt_obj_t self, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    check_call(n_args, n_kw, "itemgetter");
    return apply_each((getter_t *)KT_OBJ_TO_PTR(self), args[0], item_of);
}

// kind is not consulted, so str() and repr() show the same text. The other two print handlers
// behave alike.
void itemgetter_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    print_args(print, "itemgetter", (getter_t *)KT_OBJ_TO_PTR(self), as_is);
}

// Each attribute argument is kept as the tuple of its dotted parts, as interned names.
kt_obj_t attribute_path(kt_obj_t name) {
    // Tested at construction, so a bad name fails where the getter is made and not at a later
    // call.
    if (!kt_obj_is_str(name)) {
        kt_raise_TypeError(KT_ERROR_TEXT("attribute name must be a string"));
    }
    size_t len;
    const char *text = kt_obj_str_get_data(name, &len);
    // One more part than there are dots. The loop below splits at the same characters, so k ends
    // equal to parts and each tuple slot is filled.
    size_t parts = 1;
    for (size_t i = 0; i < len; ++i) {
        parts += text[i] == '.';
    }
    kt_obj_t path = kt_obj_new_tuple(parts, nullptr);
    kt_obj_t *out = ((kt_obj_tuple_t *)KT_OBJ_TO_PTR(path))->items;
    size_t start = 0, k = 0;
    // Runs one step past the text so that its end closes the last part. For 'a.bc' the dot at 1
    // gives 'a' and moves start to 2, then i = 4 gives the two characters 'bc'. The end test
    // stands first in the condition, so text[len] is not read.
    for (size_t i = 0; i <= len; ++i) {
        if (i == len || text[i] == '.') {
            // Interned because attribute_of takes the qstr value of each part for its lookup.
            out[k++] = kt_obj_new_qstr(qstr_from_strn(text + start, i - start));
            start = i + 1;
        }
    }
    return path;
}

// Names are split here once, so each call only walks finished paths. A bad name among several
// raises before the getter object is created.
kt_obj_t attrgetter_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    if (n_kw != 0) {
        kt_raise_TypeError(KT_ERROR_TEXT("attrgetter() takes no keyword arguments"));
    }
    if (n_args == 0) {
        kt_raise_TypeError(KT_ERROR_TEXT("attrgetter expected 1 argument, got 0"));
    }
    kt_obj_t paths = kt_obj_new_tuple(n_args, nullptr);
    kt_obj_t *out = ((kt_obj_tuple_t *)KT_OBJ_TO_PTR(paths))->items;
    for (size_t i = 0; i < n_args; ++i) {
        out[i] = attribute_path(args[i]);
    }
    return KT_OBJ_FROM_PTR(new_getter(type, paths));
}

// Each step loads from the result of the one before, so the path ('a', 'b') on x gives x.a and
// then its b. A missing attribute at any step raises, and the later parts are not tried.
kt_obj_t attribute_of(kt_obj_t obj, kt_obj_t path) {
    size_t n;
    kt_obj_t *parts;
    kt_obj_tuple_get(path, &n, &parts);
    for (size_t i = 0; i < n; ++i) {
        obj = kt_load_attr(obj, kt_obj_qstr_value(parts[i]));
    }
    return obj;
}

kt_obj_t attrgetter_call(kt_obj_t self, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    check_call(n_args, n_kw, "attrgetter");
    return apply_each((getter_t *)KT_OBJ_TO_PTR(self), args[0], attribute_of);
}

// The dotted name again.
kt_obj_t dotted_name(kt_obj_t path) {
    size_t n;
    kt_obj_t *parts;
    kt_obj_tuple_get(path, &n, &parts);
    kt_obj_t dot = kt_obj_new_str(".", 1);
    kt_obj_t dest[3];
    // Calls '.'.join(path): the lookup fills the first two places of dest with the method and its
    // self, and the path is the one argument. The parts are strings, so ('a', 'bc') comes back as
    // 'a.bc'.
    kt_load_method(dot, KT_QSTR_join, dest);
    dest[2] = path;
    return kt_call_method_n_kw(1, 0, dest);
}

void attrgetter_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    print_args(print, "attrgetter", (getter_t *)KT_OBJ_TO_PTR(self), dotted_name);
}

// methodcaller(name, /, *args, **kwargs): args holds the positionals, then key, value pairs.
kt_obj_t methodcaller_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    // The method name is itself a positional argument, so n_args must be at least 1 even when
    // keywords are given.
    if (n_args == 0) {
        kt_raise_TypeError(KT_ERROR_TEXT("methodcaller needs at least one argument, the method name"));
    }
    if (!kt_obj_is_str(args[0])) {
        kt_raise_TypeError(KT_ERROR_TEXT("method name must be a string"));
    }
    // Keyword pairs follow the positionals directly in args, so one copy starting after the name
    // takes both. For methodcaller('f', 1, k=2) args is 'f', 1, 'k', 2 with n_args 2 and n_kw 1,
    // so 2 - 1 + 2 * 1 = 3 words are stored.
    getter_t *o = new_getter(type, kt_obj_new_tuple(n_args - 1 + 2 * n_kw, args + 1));
    // Only the name is kept. The method is looked up at each call, so one methodcaller works on
    // objects of different types.
    o->method = kt_obj_str_get_qstr(args[0]);
    o->n_kw = n_kw;
    return KT_OBJ_FROM_PTR(o);
}

kt_obj_t methodcaller_call(kt_obj_t self_in, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    check_call(n_args, n_kw, "methodcaller");
    getter_t *self = (getter_t *)KT_OBJ_TO_PTR(self_in);
    size_t n;
    kt_obj_t *items;
    getter_items(self, &n, &items);
    // Two places for the method and its self, then the stored arguments. The size is at least 2,
    // so no special case for an empty list is needed.
    kt_obj_t *call = m_new(kt_obj_t, 2 + n);
    kt_load_method(args[0], self->method, call);
    for (size_t i = 0; i < n; ++i) {
        call[2 + i] = items[i];
    }
    // The stored pairs are already laid out as the call wants them; only the counts are worked
    // out. With three stored words and one keyword, 3 - 2 * 1 leaves one positional.
    kt_obj_t result = kt_call_method_n_kw(n - 2 * self->n_kw, self->n_kw, call);
    m_del(kt_obj_t, call, 2 + n);
    return result;
}

void methodcaller_print(const kt_print_t *print, kt_obj_t self_in, kt_print_kind_t kind) {
    getter_t *self = (getter_t *)KT_OBJ_TO_PTR(self_in);
    size_t n;
    kt_obj_t *items;
    getter_items(self, &n, &items);
    // Splits the stored words where the keyword pairs begin.
    size_t n_pos = n - 2 * self->n_kw;
    kt_printf(print, "operator.methodcaller(");
    kt_obj_print_helper(print, kt_obj_new_qstr(self->method), PRINT_REPR);
    for (size_t i = 0; i < n_pos; ++i) {
        kt_printf(print, ", ");
        kt_obj_print_helper(print, items[i], PRINT_REPR);
    }
    // Steps by two, as each keyword takes a key and a value. The key is printed bare and the value
    // as its repr, giving for example operator.methodcaller('f', 1, k=2).
    for (size_t i = n_pos; i < n; i += 2) {
        kt_printf(print, ", %q=", kt_obj_qstr_value(items[i]));
        kt_obj_print_helper(print, items[i + 1], PRINT_REPR);
    }
    kt_printf(print, ")");
}

} // namespace

// Instances of this and the next two types are getter_t objects; the types differ in their
// handlers. A handler paired with the wrong type would misread args, since the tuple's layout
// depends on the constructor.
KT_DEFINE_CONST_OBJ_TYPE(operator_itemgetter_type, KT_QSTR_itemgetter, KT_TYPE_FLAG_NONE, make_new,
                         itemgetter_make_new, call, itemgetter_call, print, itemgetter_print);
KT_DEFINE_CONST_OBJ_TYPE(operator_attrgetter_type, KT_QSTR_attrgetter, KT_TYPE_FLAG_NONE, make_new,
                         attrgetter_make_new, call, attrgetter_call, print, attrgetter_print);
KT_DEFINE_CONST_OBJ_TYPE(operator_methodcaller_type, KT_QSTR_methodcaller, KT_TYPE_FLAG_NONE, make_new,
                         methodcaller_make_new, call, methodcaller_call, print, methodcaller_print);

namespace {

// Every function under its name and, as the module offers them too, its double-underscore one.
KT_CONSTINIT const kt_rom_map_elem_t operator_module_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_operator)},
    {KT_ROM_QSTR(KT_QSTR_abs), KT_ROM_PTR(&operator_abs_obj)},
    {KT_ROM_QSTR(KT_QSTR___abs__), KT_ROM_PTR(&operator_abs_obj)},
    {KT_ROM_QSTR(KT_QSTR_add), KT_ROM_PTR(&operator_add_obj)},
    {KT_ROM_QSTR(KT_QSTR___add__), KT_ROM_PTR(&operator_add_obj)},
    {KT_ROM_QSTR(KT_QSTR_and_), KT_ROM_PTR(&operator_and__obj)},
    {KT_ROM_QSTR(KT_QSTR___and__), KT_ROM_PTR(&operator_and__obj)},
    {KT_ROM_QSTR(KT_QSTR_call), KT_ROM_PTR(&operator_call_obj)},
    {KT_ROM_QSTR(KT_QSTR___call__), KT_ROM_PTR(&operator_call_obj)},
    {KT_ROM_QSTR(KT_QSTR_concat), KT_ROM_PTR(&operator_concat_obj)},
    {KT_ROM_QSTR(KT_QSTR___concat__), KT_ROM_PTR(&operator_concat_obj)},
    {KT_ROM_QSTR(KT_QSTR_contains), KT_ROM_PTR(&operator_contains_obj)},
    {KT_ROM_QSTR(KT_QSTR___contains__), KT_ROM_PTR(&operator_contains_obj)},
    {KT_ROM_QSTR(KT_QSTR_countOf), KT_ROM_PTR(&operator_countOf_obj)},
    {KT_ROM_QSTR(KT_QSTR_delitem), KT_ROM_PTR(&operator_delitem_obj)},
    {KT_ROM_QSTR(KT_QSTR___delitem__), KT_ROM_PTR(&operator_delitem_obj)},
    {KT_ROM_QSTR(KT_QSTR_eq), KT_ROM_PTR(&operator_eq_obj)},
    {KT_ROM_QSTR(KT_QSTR___eq__), KT_ROM_PTR(&operator_eq_obj)},
    {KT_ROM_QSTR(KT_QSTR_floordiv), KT_ROM_PTR(&operator_floordiv_obj)},
    {KT_ROM_QSTR(KT_QSTR___floordiv__), KT_ROM_PTR(&operator_floordiv_obj)},
    {KT_ROM_QSTR(KT_QSTR_ge), KT_ROM_PTR(&operator_ge_obj)},
    {KT_ROM_QSTR(KT_QSTR___ge__), KT_ROM_PTR(&operator_ge_obj)},
    {KT_ROM_QSTR(KT_QSTR_getitem), KT_ROM_PTR(&operator_getitem_obj)},
    {KT_ROM_QSTR(KT_QSTR___getitem__), KT_ROM_PTR(&operator_getitem_obj)},
    {KT_ROM_QSTR(KT_QSTR_gt), KT_ROM_PTR(&operator_gt_obj)},
    {KT_ROM_QSTR(KT_QSTR___gt__), KT_ROM_PTR(&operator_gt_obj)},
    {KT_ROM_QSTR(KT_QSTR_iadd), KT_ROM_PTR(&operator_iadd_obj)},
    {KT_ROM_QSTR(KT_QSTR___iadd__), KT_ROM_PTR(&operator_iadd_obj)},
    {KT_ROM_QSTR(KT_QSTR_iand), KT_ROM_PTR(&operator_iand_obj)},
    {KT_ROM_QSTR(KT_QSTR___iand__), KT_ROM_PTR(&operator_iand_obj)},
    {KT_ROM_QSTR(KT_QSTR_iconcat), KT_ROM_PTR(&operator_iconcat_obj)},
    {KT_ROM_QSTR(KT_QSTR___iconcat__), KT_ROM_PTR(&operator_iconcat_obj)},
    {KT_ROM_QSTR(KT_QSTR_ifloordiv), KT_ROM_PTR(&operator_ifloordiv_obj)},
    {KT_ROM_QSTR(KT_QSTR___ifloordiv__), KT_ROM_PTR(&operator_ifloordiv_obj)},
    {KT_ROM_QSTR(KT_QSTR_ilshift), KT_ROM_PTR(&operator_ilshift_obj)},
    {KT_ROM_QSTR(KT_QSTR___ilshift__), KT_ROM_PTR(&operator_ilshift_obj)},
    {KT_ROM_QSTR(KT_QSTR_imatmul), KT_ROM_PTR(&operator_imatmul_obj)},
    {KT_ROM_QSTR(KT_QSTR___imatmul__), KT_ROM_PTR(&operator_imatmul_obj)},
    {KT_ROM_QSTR(KT_QSTR_imod), KT_ROM_PTR(&operator_imod_obj)},
    {KT_ROM_QSTR(KT_QSTR___imod__), KT_ROM_PTR(&operator_imod_obj)},
    {KT_ROM_QSTR(KT_QSTR_imul), KT_ROM_PTR(&operator_imul_obj)},
    {KT_ROM_QSTR(KT_QSTR___imul__), KT_ROM_PTR(&operator_imul_obj)},
    {KT_ROM_QSTR(KT_QSTR_index), KT_ROM_PTR(&operator_index_obj)},
    {KT_ROM_QSTR(KT_QSTR___index__), KT_ROM_PTR(&operator_index_obj)},
    {KT_ROM_QSTR(KT_QSTR_indexOf), KT_ROM_PTR(&operator_indexOf_obj)},
    {KT_ROM_QSTR(KT_QSTR_inv), KT_ROM_PTR(&operator_invert_obj)},
    {KT_ROM_QSTR(KT_QSTR___inv__), KT_ROM_PTR(&operator_invert_obj)},
    {KT_ROM_QSTR(KT_QSTR_invert), KT_ROM_PTR(&operator_invert_obj)},
    {KT_ROM_QSTR(KT_QSTR___invert__), KT_ROM_PTR(&operator_invert_obj)},
    {KT_ROM_QSTR(KT_QSTR_ior), KT_ROM_PTR(&operator_ior_obj)},
    {KT_ROM_QSTR(KT_QSTR___ior__), KT_ROM_PTR(&operator_ior_obj)},
    {KT_ROM_QSTR(KT_QSTR_ipow), KT_ROM_PTR(&operator_ipow_obj)},
    {KT_ROM_QSTR(KT_QSTR___ipow__), KT_ROM_PTR(&operator_ipow_obj)},
    {KT_ROM_QSTR(KT_QSTR_irshift), KT_ROM_PTR(&operator_irshift_obj)},
    {KT_ROM_QSTR(KT_QSTR___irshift__), KT_ROM_PTR(&operator_irshift_obj)},
    {KT_ROM_QSTR(KT_QSTR_is_), KT_ROM_PTR(&operator_is__obj)},
    {KT_ROM_QSTR(KT_QSTR_is_not), KT_ROM_PTR(&operator_is_not_obj)},
    {KT_ROM_QSTR(KT_QSTR_isub), KT_ROM_PTR(&operator_isub_obj)},
    {KT_ROM_QSTR(KT_QSTR___isub__), KT_ROM_PTR(&operator_isub_obj)},
    {KT_ROM_QSTR(KT_QSTR_itruediv), KT_ROM_PTR(&operator_itruediv_obj)},
    {KT_ROM_QSTR(KT_QSTR___itruediv__), KT_ROM_PTR(&operator_itruediv_obj)},
    {KT_ROM_QSTR(KT_QSTR_ixor), KT_ROM_PTR(&operator_ixor_obj)},
    {KT_ROM_QSTR(KT_QSTR___ixor__), KT_ROM_PTR(&operator_ixor_obj)},
    {KT_ROM_QSTR(KT_QSTR_le), KT_ROM_PTR(&operator_le_obj)},
    {KT_ROM_QSTR(KT_QSTR___le__), KT_ROM_PTR(&operator_le_obj)},
    {KT_ROM_QSTR(KT_QSTR_length_hint), KT_ROM_PTR(&operator_length_hint_obj)},
    {KT_ROM_QSTR(KT_QSTR_lshift), KT_ROM_PTR(&operator_lshift_obj)},
    {KT_ROM_QSTR(KT_QSTR___lshift__), KT_ROM_PTR(&operator_lshift_obj)},
    {KT_ROM_QSTR(KT_QSTR_lt), KT_ROM_PTR(&operator_lt_obj)},
    {KT_ROM_QSTR(KT_QSTR___lt__), KT_ROM_PTR(&operator_lt_obj)},
    {KT_ROM_QSTR(KT_QSTR_matmul), KT_ROM_PTR(&operator_matmul_obj)},
    {KT_ROM_QSTR(KT_QSTR___matmul__), KT_ROM_PTR(&operator_matmul_obj)},
    {KT_ROM_QSTR(KT_QSTR_mod), KT_ROM_PTR(&operator_mod_obj)},
    {KT_ROM_QSTR(KT_QSTR___mod__), KT_ROM_PTR(&operator_mod_obj)},
    {KT_ROM_QSTR(KT_QSTR_mul), KT_ROM_PTR(&operator_mul_obj)},
    {KT_ROM_QSTR(KT_QSTR___mul__), KT_ROM_PTR(&operator_mul_obj)},
    {KT_ROM_QSTR(KT_QSTR_ne), KT_ROM_PTR(&operator_ne_obj)},
    {KT_ROM_QSTR(KT_QSTR___ne__), KT_ROM_PTR(&operator_ne_obj)},
    {KT_ROM_QSTR(KT_QSTR_neg), KT_ROM_PTR(&operator_neg_obj)},
    {KT_ROM_QSTR(KT_QSTR___neg__), KT_ROM_PTR(&operator_neg_obj)},
    {KT_ROM_QSTR(KT_QSTR_not_), KT_ROM_PTR(&operator_not__obj)},
    {KT_ROM_QSTR(KT_QSTR___not__), KT_ROM_PTR(&operator_not__obj)},
    {KT_ROM_QSTR(KT_QSTR_or_), KT_ROM_PTR(&operator_or__obj)},
    {KT_ROM_QSTR(KT_QSTR___or__), KT_ROM_PTR(&operator_or__obj)},
    {KT_ROM_QSTR(KT_QSTR_pos), KT_ROM_PTR(&operator_pos_obj)},
    {KT_ROM_QSTR(KT_QSTR___pos__), KT_ROM_PTR(&operator_pos_obj)},
    {KT_ROM_QSTR(KT_QSTR_pow), KT_ROM_PTR(&operator_pow_obj)},
    {KT_ROM_QSTR(KT_QSTR___pow__), KT_ROM_PTR(&operator_pow_obj)},
    {KT_ROM_QSTR(KT_QSTR_rshift), KT_ROM_PTR(&operator_rshift_obj)},
    {KT_ROM_QSTR(KT_QSTR___rshift__), KT_ROM_PTR(&operator_rshift_obj)},
    {KT_ROM_QSTR(KT_QSTR_setitem), KT_ROM_PTR(&operator_setitem_obj)},
    {KT_ROM_QSTR(KT_QSTR___setitem__), KT_ROM_PTR(&operator_setitem_obj)},
    {KT_ROM_QSTR(KT_QSTR_sub), KT_ROM_PTR(&operator_sub_obj)},
    {KT_ROM_QSTR(KT_QSTR___sub__), KT_ROM_PTR(&operator_sub_obj)},
    {KT_ROM_QSTR(KT_QSTR_truediv), KT_ROM_PTR(&operator_truediv_obj)},
    {KT_ROM_QSTR(KT_QSTR___truediv__), KT_ROM_PTR(&operator_truediv_obj)},
    {KT_ROM_QSTR(KT_QSTR_truth), KT_ROM_PTR(&operator_truth_obj)},
    {KT_ROM_QSTR(KT_QSTR_xor), KT_ROM_PTR(&operator_xor_obj)},
    {KT_ROM_QSTR(KT_QSTR___xor__), KT_ROM_PTR(&operator_xor_obj)},
    {KT_ROM_QSTR(KT_QSTR_attrgetter), KT_ROM_PTR(&operator_attrgetter_type)},
    {KT_ROM_QSTR(KT_QSTR_itemgetter), KT_ROM_PTR(&operator_itemgetter_type)},
    {KT_ROM_QSTR(KT_QSTR_methodcaller), KT_ROM_PTR(&operator_methodcaller_type)},
};
// inv and invert lead to one function object. countOf, indexOf, is_, is_not, length_hint, truth
// and the three classes are listed under their plain names only.
KT_DEFINE_CONST_DICT(operator_module_globals, operator_module_globals_table);

} // namespace

// Found through the generated module table.
extern const kt_obj_module_t operator_module;
// The extern declaration above is needed because a const object at namespace scope otherwise has
// internal linkage in C++ and could not be referred to from another source file.
KT_DEFINE_CONST_MODULE(operator_module, operator_module_globals);
KT_REGISTER_MODULE(KT_QSTR_operator, operator_module);
