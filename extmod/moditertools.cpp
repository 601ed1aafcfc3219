// The itertools module and its simple iterators: count, cycle, repeat, accumulate, chain,
// compress, dropwhile, takewhile, filterfalse, islice, pairwise, starmap and zip_longest. Each
// object is its own iterator and holds the iterators it draws from.

#include "extmod/itertools.h"

#include <initializer_list>

#include "py/argcheck.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objcomplex.h"
#include "py/objint.h"
#include "py/objlist.h"
#include "py/objmodule.h"
#include "py/objtuple.h"
#include "py/objtype.h"
#include "py/print.h"
#include "py/runtime.h"

// Implements lazy iterators that each keep their progress in a small struct behind an object type.
// Calling a type runs its make_new, which checks the arguments, turns iterables into iterators and
// allocates the state; each later step runs the iternext function, which draws as few source items
// as it needs and returns a null object to signal the end. Several iterators null out a spent
// source, so later steps end at once without asking it again. The module table at the end
// publishes the types by name. This printing function serves the iterators that show no arguments.
void itertools_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    (void)kind;
    // The name is read from the object's own type, so one function can serve many types, giving
    // for example <itertools.chain object at ...>.
    kt_printf(print, "<itertools.%q object at %p>", (qstr)kt_obj_get_type(self)->name, KT_OBJ_TO_PTR(self));
}

// Runs the tuple constructor with one positional argument and no keywords, so the iterable is
// consumed to its end; an endless one would not return.
kt_obj_t itertools_tuple_of(kt_obj_t iterable) { return kt_obj_tuple_make_new(&kt_type_tuple, 1, 0, &iterable); }

namespace {

// Argument signature for constructors that take n_min to n_max positional arguments; the false
// makes kt_arg_check_num_sig refuse keywords.
#define FIXED_ARGS(n_min, n_max) KT_OBJ_FUN_MAKE_SIG(n_min, n_max, false)

// Reads the object pointer as the state struct T without checking the type. T must be the struct
// that the type's make_new allocated, so an iternext must be paired with the matching constructor
// in its type definition.
template <typename T>
T *self_of(kt_obj_t o) {
    return (T *)KT_OBJ_TO_PTR(o);
}

// ---- count ----

struct count_t {
    kt_obj_base_t base;
    // The value the next step gives, already computed by the step before it.
    kt_obj_t value;
    kt_obj_t step;
};

// Decides whether count accepts a start or step, going from cheap exact checks to slower lookups.
// Nothing is converted for later use: count keeps the original object, so a user-defined number
// keeps its own addition.
bool is_number(kt_obj_t o) {
    if (kt_obj_is_small_int(o) || kt_obj_is_float(o) || o == kt_const_true || o == kt_const_false ||
        kt_obj_is_exact_type(o, &kt_type_int)) {
        return true;
    }
    // The two parts are thrown away; only the success of the conversion matters here.
    kt_float_t re, im;
    if (kt_obj_get_complex_maybe(o, &re, &im)) {
        return true;
    }
    // An instance of a class derived from a number class.
    for (const kt_obj_type_t *base : {&kt_type_int, &kt_type_float, &kt_type_complex}) {
        if (kt_obj_cast_to_native_base(o, base) != KT_OBJ_NULL) {
            return true;
        }
    }
    // The last resort is an object that merely offers a numeric conversion. The method is looked
    // up but not called, so its presence alone is enough.
    static constexpr qstr_short_t conversions[] = {KT_QSTR___index__, KT_QSTR___int__, KT_QSTR___float__,
                                                   KT_QSTR___complex__};
    for (qstr_short_t name : conversions) {
        kt_obj_t dest[2];
        kt_load_method_maybe(o, name, dest);
        if (dest[0] != KT_OBJ_NULL) {
            return true;
        }
    }
    return false;
}

// Both arguments are optional and may be given by keyword; count() therefore starts at 0 with step
// 1.
kt_obj_t count_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    static constexpr kt_arg_t allowed[] = {
        {KT_QSTR_start, KT_ARG_OBJ, {.u_obj = KT_ROM_INT(0)}},
        {KT_QSTR_step, KT_ARG_OBJ, {.u_obj = KT_ROM_INT(1)}},
    };
    kt_arg_val_t vals[2];
    kt_arg_parse_all_kw_array(n_args, n_kw, args, 2, allowed, vals);
    // Checked before allocation, so that a wrong type fails at the call and not at the first
    // addition.
    if (!is_number(vals[0].u_obj) || !is_number(vals[1].u_obj)) {
        kt_raise_TypeError(KT_ERROR_TEXT("a number is required"));
    }
    count_t *o = kt_obj_malloc(count_t, type);
    o->value = vals[0].u_obj;
    o->step = vals[1].u_obj;
    return KT_OBJ_FROM_PTR(o);
}

// Gives the stored value and leaves the following one in its place: count(5, 2) gives 5 and stores
// 7. The sum is made by the ordinary + operation, so floats, complex numbers and user classes
// follow their own rules.
kt_obj_t count_iternext(kt_obj_t self_in) {
    count_t *self = self_of<count_t>(self_in);
    kt_obj_t value = self->value;
    // The addition comes before the return, so if it raises, the current value is not given and
    // the state stays as it was.
    self->value = kt_binary_op(KT_BINARY_OP_ADD, value, self->step);
    return value;
}

// count(start), or count(start, step) unless the step is the integer 1.
void count_print(const kt_print_t *print, kt_obj_t self_in, kt_print_kind_t kind) {
    // The value shown is the next one to give, not the original start: count(5) prints as count(6)
    // after one step.
    count_t *self = self_of<count_t>(self_in);
    kt_printf(print, "count(");
    kt_obj_print_helper(print, self->value, PRINT_REPR);
    // This compares the object itself and not its numeric value, so a step of 1.0 or True is still
    // printed.
    if (self->step != KT_ROM_INT(1)) {
        kt_printf(print, ", ");
        kt_obj_print_helper(print, self->step, PRINT_REPR);
    }
    kt_printf(print, ")");
}

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(itertools_count_type, KT_QSTR_count, KT_TYPE_FLAG_ITER_NEXT, make_new, count_make_new, print,
                         count_print, iternext, count_iternext);

namespace {

// ---- cycle ----

struct cycle_t {
    // The object has two phases, told apart by iter: while it is set, items pass through and are
    // copied to saved; afterwards they come from saved alone.
    kt_obj_base_t base;
    kt_obj_t iter;  // null once the first pass is over
    kt_obj_t saved; // a list of what the first pass gave
    // Position in saved of the next item to replay; it stays 0 during the first pass and may equal
    // the list's length between steps.
    size_t index;
};

kt_obj_t cycle_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    kt_arg_check_num_sig(n_args, n_kw, FIXED_ARGS(1, 1));
    cycle_t *o = kt_obj_malloc(cycle_t, type);
    o->iter = kt_getiter(args[0], nullptr);
    o->saved = kt_obj_new_list(0, nullptr);
    o->index = 0;
    return KT_OBJ_FROM_PTR(o);
}

// With cycle('ab') the first two steps give a and b and save both. The third finds the source
// spent, drops it and replays a from index 0; after b the index is 2, which wraps back to 0.
// Memory use grows with the length of the first pass.
kt_obj_t cycle_iternext(kt_obj_t self_in) {
    cycle_t *self = self_of<cycle_t>(self_in);
    if (self->iter != KT_OBJ_NULL) {
        kt_obj_t item = kt_iternext(self->iter);
        if (item != KT_OBJ_NULL) {
            // Saved before it is returned, since the source cannot give the item a second time.
            kt_obj_list_append(self->saved, item);
            return item;
        }
        // Dropping the iterator switches to replay for good, and control falls through so that
        // this same step already gives the first saved item.
        self->iter = KT_OBJ_NULL;
    }
    size_t n;
    kt_obj_t *items;
    kt_obj_list_get(self->saved, &n, &items);
    // An empty source leaves nothing to replay; without this test the code below would read
    // items[0] of an empty list.
    if (n == 0) {
        return KT_OBJ_NULL;
    }
    // The wrap is made on the way in, so the index is always in range when it is used below.
    if (self->index >= n) {
        self->index = 0;
    }
    return items[self->index++];
}

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(itertools_cycle_type, KT_QSTR_cycle, KT_TYPE_FLAG_ITER_NEXT, make_new, cycle_make_new, print,
                         itertools_print, iternext, cycle_iternext);

namespace {

// ---- repeat ----

struct repeat_t {
    kt_obj_base_t base;
    kt_obj_t object;
    kt_int_t left; // -1: for ever
};

// The times default is null rather than None, so leaving the argument out can be told from passing
// a value. Only leaving it out makes the repeat endless.
kt_obj_t repeat_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    static constexpr kt_arg_t allowed[] = {
        {KT_QSTR_object, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_times, KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
    };
    kt_arg_val_t vals[2];
    kt_arg_parse_all_kw_array(n_args, n_kw, args, 2, allowed, vals);
    repeat_t *o = kt_obj_malloc(repeat_t, type);
    o->object = vals[0].u_obj;
    o->left = -1;
    if (vals[1].u_obj != KT_OBJ_NULL) {
        kt_int_t times = kt_obj_get_int(vals[1].u_obj);
        // A negative count becomes 0, giving an empty iterator. Stored unchanged, a times of -1
        // would be taken for the endless marker.
        o->left = times < 0 ? 0 : times;
    }
    return KT_OBJ_FROM_PTR(o);
}

// Returns the same object each time, not copies. A left of 0 ends, a positive one counts down, and
// -1 is left alone so that it never reaches 0.
kt_obj_t repeat_iternext(kt_obj_t self_in) {
    repeat_t *self = self_of<repeat_t>(self_in);
    if (self->left == 0) {
        return KT_OBJ_NULL;
    }
    if (self->left > 0) {
        --self->left;
    }
    return self->object;
}

void repeat_print(const kt_print_t *print, kt_obj_t self_in, kt_print_kind_t kind) {
    repeat_t *self = self_of<repeat_t>(self_in);
    kt_printf(print, "repeat(");
    kt_obj_print_helper(print, self->object, PRINT_REPR);
    // Shows what remains, not what was asked for: repeat('x', 3) prints as repeat('x', 2) after
    // one step. An endless repeat shows only its object.
    if (self->left >= 0) {
        kt_printf(print, ", %d", (int)self->left);
    }
    kt_printf(print, ")");
}

// How many items are left; an endless repeat has no length.
kt_obj_t repeat_length_hint(kt_obj_t self_in) {
    repeat_t *self = self_of<repeat_t>(self_in);
    // The -1 marker must not escape as a length, so it is turned into an error first.
    if (self->left < 0) {
        kt_raise_TypeError(KT_ERROR_TEXT("len() of unsized object"));
    }
    return kt_obj_new_int(self->left);
}
KT_DEFINE_CONST_FUN_OBJ_1(repeat_length_hint_obj, repeat_length_hint);

KT_CONSTINIT const kt_rom_map_elem_t repeat_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___length_hint__), KT_ROM_PTR(&repeat_length_hint_obj)},
};
KT_DEFINE_CONST_DICT(repeat_locals, repeat_locals_table);

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(itertools_repeat_type, KT_QSTR_repeat, KT_TYPE_FLAG_ITER_NEXT, make_new, repeat_make_new,
                         print, repeat_print, iternext, repeat_iternext, locals_dict, &repeat_locals);

namespace {

// ---- accumulate ----

struct accumulate_t {
    kt_obj_base_t base;
    kt_obj_t iter;
    kt_obj_t func;    // None: addition
    // The running result, which is both the value last given and the left operand of the next
    // call.
    kt_obj_t total;   // null before the first item
    kt_obj_t initial; // given first, once; null when none
};

// The initial value is keyword-only, and None there means no initial value, so None itself cannot
// be used as one.
kt_obj_t accumulate_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    static constexpr kt_arg_t allowed[] = {
        {KT_QSTR_iterable, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_func, KT_ARG_OBJ, {.u_obj = KT_ROM_NONE}},
        {KT_QSTR_initial, KT_ARG_OBJ | KT_ARG_KW_ONLY, {.u_obj = KT_ROM_NONE}},
    };
    kt_arg_val_t vals[3];
    kt_arg_parse_all_kw_array(n_args, n_kw, args, 3, allowed, vals);
    accumulate_t *o = kt_obj_malloc(accumulate_t, type);
    o->iter = kt_getiter(vals[0].u_obj, nullptr);
    o->func = vals[1].u_obj;
    o->total = KT_OBJ_NULL;
    // Turned into null here so that iternext needs only one test, which also serves to mark the
    // value as used up.
    o->initial = vals[2].u_obj == kt_const_none ? KT_OBJ_NULL : vals[2].u_obj;
    return KT_OBJ_FROM_PTR(o);
}

// accumulate([1, 2, 3]) gives 1, 3, 6; with initial=10 it gives 10, 11, 13, 16. An empty source
// gives nothing, or just the initial value when there is one.
kt_obj_t accumulate_iternext(kt_obj_t self_in) {
    accumulate_t *self = self_of<accumulate_t>(self_in);
    if (self->initial != KT_OBJ_NULL) {
        // The source is not touched on this step. Placing the initial value in total makes the
        // first real item be combined with it instead of replacing it.
        self->total = self->initial;
        self->initial = KT_OBJ_NULL;
        return self->total;
    }
    kt_obj_t item = kt_iternext(self->iter);
    if (item == KT_OBJ_NULL) {
        return KT_OBJ_NULL;
    }
    if (self->total == KT_OBJ_NULL) {
        // The first item without an initial value is given as it is; func is not called for it.
        self->total = item;
    } else if (self->func == kt_const_none) {
        self->total = kt_binary_op(KT_BINARY_OP_ADD, self->total, item);
    } else {
        // The total so far is the left argument and the new item the right one, which matters for
        // functions that are not symmetric. If the call raises, total keeps its old value but the
        // item has already been drawn.
        self->total = kt_call_function_2(self->func, self->total, item);
    }
    return self->total;
}

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(itertools_accumulate_type, KT_QSTR_accumulate, KT_TYPE_FLAG_ITER_NEXT, make_new,
                         accumulate_make_new, print, itertools_print, iternext, accumulate_iternext);

namespace {

// ---- chain ----

struct chain_t {
    kt_obj_base_t base;
    kt_obj_t source; // iterator over the iterables; null once it is spent
    kt_obj_t active; // iterator over the current iterable, or null
};

// The common end of both ways to build a chain. Only the outer iterator is made here; each inner
// iterable is asked for its iterator when its turn comes, so one that cannot be iterated raises
// only then.
kt_obj_t new_chain(const kt_obj_type_t *type, kt_obj_t iterables) {
    chain_t *o = kt_obj_malloc(chain_t, type);
    o->source = kt_getiter(iterables, nullptr);
    o->active = KT_OBJ_NULL;
    return KT_OBJ_FROM_PTR(o);
}

// Packs the arguments into a tuple so that chain(a, b) and chain.from_iterable((a, b)) run through
// the same code. With no arguments the tuple is empty and the first step ends.
kt_obj_t chain_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    kt_arg_check_num_sig(n_args, n_kw, FIXED_ARGS(0, KT_OBJ_FUN_ARGS_MAX));
    return new_chain(type, kt_obj_new_tuple(n_args, args));
}

// Each turn of the loop either gives an item or moves on to the next iterable, so any number of
// empty iterables in a row is passed over: chain('', 'a', '', 'b') gives a, then b.
kt_obj_t chain_iternext(kt_obj_t self_in) {
    chain_t *self = self_of<chain_t>(self_in);
    for (;;) {
        if (self->active == KT_OBJ_NULL) {
            if (self->source == KT_OBJ_NULL) {
                return KT_OBJ_NULL;
            }
            kt_obj_t iterable = kt_iternext(self->source);
            if (iterable == KT_OBJ_NULL) {
                // Once the outer iterator has ended it is not asked again, and later steps end at
                // the test above.
                self->source = KT_OBJ_NULL;
                return KT_OBJ_NULL;
            }
            self->active = kt_getiter(iterable, nullptr);
        }
        kt_obj_t item = kt_iternext(self->active);
        if (item != KT_OBJ_NULL) {
            return item;
        }
        // The inner iterator is spent; clearing it makes the next turn fetch a new iterable.
        self->active = KT_OBJ_NULL;
    }
}

// chain.from_iterable(iterables): the iterables come lazily from one iterable.
kt_obj_t chain_from_iterable(kt_obj_t cls, kt_obj_t iterables) {
    // The class arrives as the first argument through the classmethod wrapper below.
    return new_chain((const kt_obj_type_t *)KT_OBJ_TO_PTR(cls), iterables);
}
KT_DEFINE_CONST_FUN_OBJ_2(chain_from_iterable_fun_obj, chain_from_iterable);
// A classmethod object laid out as constant data, its function pointer wrapped so that
// from_iterable is called on the type and needs no chain object.
KT_CONSTINIT const kt_obj_static_class_method_t chain_from_iterable_obj = {{&kt_type_classmethod},
                                                                          KT_ROM_PTR(&chain_from_iterable_fun_obj)};

KT_CONSTINIT const kt_rom_map_elem_t chain_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_from_iterable), KT_ROM_PTR(&chain_from_iterable_obj)},
};
KT_DEFINE_CONST_DICT(chain_locals, chain_locals_table);

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(itertools_chain_type, KT_QSTR_chain, KT_TYPE_FLAG_ITER_NEXT, make_new, chain_make_new, print,
                         itertools_print, iternext, chain_iternext, locals_dict, &chain_locals);

namespace {

// ---- compress ----

struct compress_t {
    kt_obj_base_t base;
    // This and selectors hold iterators, not the arguments as passed; they advance together, one
    // item each.
    kt_obj_t data;
    kt_obj_t selectors;
};

kt_obj_t compress_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    static constexpr kt_arg_t allowed[] = {
        {KT_QSTR_data, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_selectors, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
    };
    kt_arg_val_t vals[2];
    kt_arg_parse_all_kw_array(n_args, n_kw, args, 2, allowed, vals);
    compress_t *o = kt_obj_malloc(compress_t, type);
    o->data = kt_getiter(vals[0].u_obj, nullptr);
    o->selectors = kt_getiter(vals[1].u_obj, nullptr);
    return KT_OBJ_FROM_PTR(o);
}

// Gives the data items whose selector is true and ends with the shorter input: compress('abc', [1,
// 0, 1]) gives a and c.
kt_obj_t compress_iternext(kt_obj_t self_in) {
    compress_t *self = self_of<compress_t>(self_in);
    for (;;) {
        kt_obj_t item = kt_iternext(self->data);
        if (item == KT_OBJ_NULL) {
            return KT_OBJ_NULL;
        }
        // Data is drawn before its selector, so when the selectors run out first, one more data
        // item has been consumed and is dropped.
        kt_obj_t selector = kt_iternext(self->selectors);
        if (selector == KT_OBJ_NULL) {
            return KT_OBJ_NULL;
        }
        if (kt_obj_is_true(selector)) {
            return item;
        }
    }
}

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(itertools_compress_type, KT_QSTR_compress, KT_TYPE_FLAG_ITER_NEXT, make_new,
                         compress_make_new, print, itertools_print, iternext, compress_iternext);

namespace {

// ---- dropwhile, takewhile, filterfalse, starmap: a function over one iterator ----

struct predicate_t {
    kt_obj_base_t base;
    kt_obj_t func;
    kt_obj_t iter;
    // Neither filterfalse nor starmap reads this flag; they share the struct for its other fields.
    bool done; // dropwhile: the dropping is over; takewhile: the taking is
};

// One constructor for four types: the function comes first, the iterable second, both positional.
// The function is stored unchecked, so one that cannot be called fails only when an item reaches
// it.
kt_obj_t predicate_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    kt_arg_check_num_sig(n_args, n_kw, FIXED_ARGS(2, 2));
    predicate_t *o = kt_obj_malloc(predicate_t, type);
    o->func = args[0];
    o->iter = kt_getiter(args[1], nullptr);
    o->done = false;
    return KT_OBJ_FROM_PTR(o);
}

// The truth test of filterfalse, where a function of None means the item's own truth value.
// dropwhile and takewhile call their function directly and have no such case.
bool test(kt_obj_t func, kt_obj_t item) {
    return kt_obj_is_true(func == kt_const_none ? item : kt_call_function_1(func, item));
}

// Skips items while the function gives true, then passes on everything after that: with x < 3 over
// 1, 4, 2 it gives 4 and 2.
kt_obj_t dropwhile_iternext(kt_obj_t self_in) {
    predicate_t *self = self_of<predicate_t>(self_in);
    for (;;) {
        kt_obj_t item = kt_iternext(self->iter);
        // Both cases return item as it is: null ends the iteration, and once done is set the
        // function is no longer called.
        if (item == KT_OBJ_NULL || self->done) {
            return item;
        }
        if (!kt_obj_is_true(kt_call_function_1(self->func, item))) {
            // The first item to fail the test belongs to the result, so it is returned and not
            // dropped.
            self->done = true;
            return item;
        }
    }
}

// Gives items until the function first gives false: with x < 3 over 1, 4, 2 it gives only 1.
kt_obj_t takewhile_iternext(kt_obj_t self_in) {
    predicate_t *self = self_of<predicate_t>(self_in);
    if (self->done) {
        return KT_OBJ_NULL;
    }
    kt_obj_t item = kt_iternext(self->iter);
    if (item == KT_OBJ_NULL) {
        return KT_OBJ_NULL;
    }
    if (kt_obj_is_true(kt_call_function_1(self->func, item))) {
        return item;
    }
    // The failing item has already been taken from the source and is lost to anyone else sharing
    // that iterator. The flag keeps later steps from drawing more, even if a following item would
    // pass.
    self->done = true;
    return KT_OBJ_NULL;
}

// Loops over the items that test true, so one step may consume many source items before it gives
// one. filterfalse(None, [0, 1, '']) gives 0 and ''.
kt_obj_t filterfalse_iternext(kt_obj_t self_in) {
    predicate_t *self = self_of<predicate_t>(self_in);
    kt_obj_t item;
    while ((item = kt_iternext(self->iter)) != KT_OBJ_NULL) {
        if (!test(self->func, item)) {
            return item;
        }
    }
    return KT_OBJ_NULL;
}

// func(*item) for each item, which may be any iterable.
kt_obj_t starmap_iternext(kt_obj_t self_in) {
    predicate_t *self = self_of<predicate_t>(self_in);
    kt_obj_t item = kt_iternext(self->iter);
    if (item == KT_OBJ_NULL) {
        return KT_OBJ_NULL;
    }
    // An exact tuple already offers the array the call needs; anything else is unpacked into a new
    // tuple first.
    if (!kt_obj_is_exact_type(item, &kt_type_tuple)) {
        item = itertools_tuple_of(item);
    }
    size_t n;
    kt_obj_t *items;
    kt_obj_tuple_get(item, &n, &items);
    // The items become n positional arguments with no keywords, so an empty item calls the
    // function with none.
    return kt_call_function_n_kw(self->func, n, 0, items);
}

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(itertools_dropwhile_type, KT_QSTR_dropwhile, KT_TYPE_FLAG_ITER_NEXT, make_new,
                         predicate_make_new, print, itertools_print, iternext, dropwhile_iternext);
KT_DEFINE_CONST_OBJ_TYPE(itertools_takewhile_type, KT_QSTR_takewhile, KT_TYPE_FLAG_ITER_NEXT, make_new,
                         predicate_make_new, print, itertools_print, iternext, takewhile_iternext);
KT_DEFINE_CONST_OBJ_TYPE(itertools_filterfalse_type, KT_QSTR_filterfalse, KT_TYPE_FLAG_ITER_NEXT, make_new,
                         predicate_make_new, print, itertools_print, iternext, filterfalse_iternext);
KT_DEFINE_CONST_OBJ_TYPE(itertools_starmap_type, KT_QSTR_starmap, KT_TYPE_FLAG_ITER_NEXT, make_new,
                         predicate_make_new, print, itertools_print, iternext, starmap_iternext);

namespace {

// ---- islice ----

struct islice_t {
    kt_obj_base_t base;
    kt_obj_t iter; // null once spent
    // Counted from 0 in the source, as count is, so the two can be compared to find how many items
    // to skip.
    kt_int_t next; // number of the next item to give
    kt_int_t stop; // -1: none
    kt_int_t step;
    kt_int_t count; // items taken from the iterator so far
};

// None (the default) or an integer from 0 to sys.maxsize.
kt_int_t islice_bound(kt_obj_t o, kt_int_t none_value, const compressed_string *message) {
    // Each caller chooses what None means: 0 for the start, -1 for no stop, 1 for the step.
    // Accepted integers are never negative, so a stop of -1 cannot come from a number.
    if (o == kt_const_none) {
        return none_value;
    }
    kt_int_t v;
    // Floats are turned away before the conversion is tried, so 2.0 is not taken as a bound.
    if (!kt_obj_is_float(o) && kt_obj_get_int_maybe(o, &v) && v >= 0) {
        return v;
    }
    if (kt_obj_is_exact_type(o, &kt_type_int) || kt_obj_is_small_int(o)) {
        kt_raise_ValueError(message); // negative, or beyond sys.maxsize
    }
    // Other objects may stand for an integer through __index__; its result goes through the same
    // checks again.
    kt_obj_t dest[2];
    kt_load_method_maybe(o, KT_QSTR___index__, dest);
    if (dest[0] != KT_OBJ_NULL) {
        return islice_bound(kt_call_method_n_kw(0, 0, dest), none_value, message);
    }
    kt_raise_ValueError(message);
}

// Two arguments mean (iterable, stop); with three or four they are (iterable, start, stop, step),
// so the meaning of args[1] depends on the count.
kt_obj_t islice_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    kt_arg_check_num_sig(n_args, n_kw, FIXED_ARGS(2, 4));
    const compressed_string *bad = KT_ERROR_TEXT("Indices for islice() must be None or an integer: 0 <= x <= sys.maxsize.");
    kt_int_t start = 0, stop, step = 1;
    if (n_args == 2) {
        stop = islice_bound(args[1], -1, KT_ERROR_TEXT("Stop argument for islice() must be None or an integer: 0 <= x <= sys.maxsize."));
    } else {
        start = islice_bound(args[1], 0, bad);
        stop = islice_bound(args[2], -1, bad);
        if (n_args == 4) {
            step = islice_bound(args[3], 1, KT_ERROR_TEXT("Step for islice() must be a positive integer or None."));
            // The shared check allows 0, which is a valid start or stop but not a valid step, so
            // it is refused here.
            if (step == 0) {
                kt_raise_ValueError(KT_ERROR_TEXT("Step for islice() must be a positive integer or None."));
            }
        }
    }
    // All bounds have been checked by now, so a bad one raises before the iterable is asked for
    // its iterator.
    islice_t *o = kt_obj_malloc(islice_t, type);
    o->iter = kt_getiter(args[0], nullptr);
    o->next = start;
    o->stop = stop;
    o->step = step;
    o->count = 0;
    return KT_OBJ_FROM_PTR(o);
}

// For islice('abcdefg', 1, 6, 2) the first step skips a and gives b, leaving count 2 and next 3;
// the following steps give d and f. The step after that finds count at the stop of 6 and ends, so
// g is never drawn.
kt_obj_t islice_iternext(kt_obj_t self_in) {
    islice_t *self = self_of<islice_t>(self_in);
    if (self->iter == KT_OBJ_NULL) {
        return KT_OBJ_NULL;
    }
    // Skip to the next item wanted, never beyond the stop.
    while (self->count < self->next && (self->stop < 0 || self->count < self->stop)) {
        // The source may run out during the skip, for instance when start lies beyond its length;
        // the slice then ends for good.
        if (kt_iternext(self->iter) == KT_OBJ_NULL) {
            self->iter = KT_OBJ_NULL;
            return KT_OBJ_NULL;
        }
        ++self->count;
    }
    // Tested before drawing, so an item at or past the stop stays in the source. With start 5 and
    // stop 2, the loop above consumes two items and this ends the slice.
    if (self->stop >= 0 && self->count >= self->stop) {
        self->iter = KT_OBJ_NULL;
        return KT_OBJ_NULL;
    }
    kt_obj_t item = kt_iternext(self->iter);
    if (item == KT_OBJ_NULL) {
        self->iter = KT_OBJ_NULL;
        return KT_OBJ_NULL;
    }
    // Counts the item just given, so count stays equal to the total drawn from the source, skipped
    // items included.
    ++self->count;
    kt_int_t old = self->next;
    self->next = old + self->step;
    if (self->next < old || (self->stop >= 0 && self->next > self->stop)) {
        self->next = self->stop >= 0 ? self->stop : INT32_MAX;
    }
    return item;
}

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(itertools_islice_type, KT_QSTR_islice, KT_TYPE_FLAG_ITER_NEXT, make_new, islice_make_new,
                         print, itertools_print, iternext, islice_iternext);

namespace {

// ---- pairwise ----

struct pairwise_t {
    kt_obj_base_t base;
    kt_obj_t iter; // null once spent
    kt_obj_t old;  // the last item given, null before the first pair
};

kt_obj_t pairwise_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    kt_arg_check_num_sig(n_args, n_kw, FIXED_ARGS(1, 1));
    pairwise_t *o = kt_obj_malloc(pairwise_t, type);
    o->iter = kt_getiter(args[0], nullptr);
    o->old = KT_OBJ_NULL;
    return KT_OBJ_FROM_PTR(o);
}

// pairwise('abc') gives (a, b), then (b, c). The first step draws two items and each later one
// draws one, reusing the item kept in old. A source of zero or one item gives no pair.
kt_obj_t pairwise_iternext(kt_obj_t self_in) {
    pairwise_t *self = self_of<pairwise_t>(self_in);
    if (self->iter == KT_OBJ_NULL) {
        return KT_OBJ_NULL;
    }
    // Only the first step has no left item yet; if even that cannot be drawn, the source is empty
    // and is dropped.
    if (self->old == KT_OBJ_NULL) {
        self->old = kt_iternext(self->iter);
        if (self->old == KT_OBJ_NULL) {
            self->iter = KT_OBJ_NULL;
            return KT_OBJ_NULL;
        }
    }
    kt_obj_t item = kt_iternext(self->iter);
    if (item == KT_OBJ_NULL) {
        self->iter = KT_OBJ_NULL;
        // The kept item can no longer start a pair, so its reference is released along with the
        // iterator.
        self->old = KT_OBJ_NULL;
        return KT_OBJ_NULL;
    }
    kt_obj_t pair[2] = {self->old, item};
    // The right item becomes the left one of the next pair; it is stored after the pair array has
    // taken the old value.
    self->old = item;
    return kt_obj_new_tuple(2, pair);
}

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(itertools_pairwise_type, KT_QSTR_pairwise, KT_TYPE_FLAG_ITER_NEXT, make_new,
                         pairwise_make_new, print, itertools_print, iternext, pairwise_iternext);

namespace {

// ---- zip_longest ----

struct zip_longest_t {
    kt_obj_base_t base;
    kt_obj_t fill;
    // The width of every tuple given; it stays fixed as iterators run out, while active falls.
    size_t n;
    size_t active; // iterators not yet spent
    // Stored directly behind the struct, with the n slots that make_new allocates.
    kt_obj_t iters[]; // null once spent
};

// Accepts any number of iterables and the single keyword fillvalue, which is None by default.
kt_obj_t zip_longest_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    kt_obj_t fill = kt_const_none;
    for (size_t i = 0; i < n_kw; ++i) {
        // Keywords follow the positional arguments as name and value pairs, so pair i begins at
        // n_args + 2 * i.
        kt_obj_t key = args[n_args + 2 * i];
        if (!kt_obj_is_qstr(key) || kt_obj_qstr_value(key) != KT_QSTR_fillvalue) {
            kt_raise_TypeError(KT_ERROR_TEXT("zip_longest() got an unexpected keyword argument"));
        }
        fill = args[n_args + 2 * i + 1];
    }
    zip_longest_t *o = kt_obj_malloc_var(zip_longest_t, kt_obj_t, n_args, type);
    o->fill = fill;
    o->n = n_args;
    o->active = n_args;
    for (size_t i = 0; i < n_args; ++i) {
        o->iters[i] = kt_getiter(args[i], nullptr);
    }
    return KT_OBJ_FROM_PTR(o);
}

// zip_longest('ab', 'c') gives (a, c), then (b, None). The third round finds the first iterator
// spent too and ends, so the result is as long as the longest input.
kt_obj_t zip_longest_iternext(kt_obj_t self_in) {
    zip_longest_t *self = self_of<zip_longest_t>(self_in);
    // Covers both a call without iterables and an iteration that is over; otherwise no arguments
    // would give empty tuples for ever.
    if (self->n == 0 || self->active == 0) {
        return KT_OBJ_NULL;
    }
    // Created without contents; the loop below fills each slot before the tuple is handed out.
    kt_obj_t result = kt_obj_new_tuple(self->n, nullptr);
    kt_obj_t *items = ((kt_obj_tuple_t *)KT_OBJ_TO_PTR(result))->items;
    for (size_t i = 0; i < self->n; ++i) {
        kt_obj_t item = KT_OBJ_NULL;
        if (self->iters[i] != KT_OBJ_NULL) {
            item = kt_iternext(self->iters[i]);
            if (item == KT_OBJ_NULL) {
                self->iters[i] = KT_OBJ_NULL;
                // When the last iterator ends, no iterator gave an item in this round, since one
                // that did would still be counted as active. The unfinished tuple holds only fill
                // values and can be dropped.
                if (--self->active == 0) {
                    return KT_OBJ_NULL;
                }
            }
        }
        // A null item means this iterator has ended, now or in an earlier round. A None that the
        // iterator really gave is not null and passes through unchanged.
        items[i] = item == KT_OBJ_NULL ? self->fill : item;
    }
    return result;
}

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(itertools_zip_longest_type, KT_QSTR_zip_longest, KT_TYPE_FLAG_ITER_NEXT, make_new,
                         zip_longest_make_new, print, itertools_print, iternext, zip_longest_iternext);

// ---- The module ----

namespace {

// Most names map straight to a type, so calling itertools.count(), for example, creates the
// iterator through that type's constructor. The name tee maps to a function object instead, and
// _tee to a type.
KT_CONSTINIT const kt_rom_map_elem_t itertools_module_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_itertools)},
    {KT_ROM_QSTR(KT_QSTR_accumulate), KT_ROM_PTR(&itertools_accumulate_type)},
    {KT_ROM_QSTR(KT_QSTR_chain), KT_ROM_PTR(&itertools_chain_type)},
    {KT_ROM_QSTR(KT_QSTR_combinations), KT_ROM_PTR(&itertools_combinations_type)},
    {KT_ROM_QSTR(KT_QSTR_combinations_with_replacement), KT_ROM_PTR(&itertools_combinations_with_replacement_type)},
    {KT_ROM_QSTR(KT_QSTR_compress), KT_ROM_PTR(&itertools_compress_type)},
    {KT_ROM_QSTR(KT_QSTR_count), KT_ROM_PTR(&itertools_count_type)},
    {KT_ROM_QSTR(KT_QSTR_cycle), KT_ROM_PTR(&itertools_cycle_type)},
    {KT_ROM_QSTR(KT_QSTR_dropwhile), KT_ROM_PTR(&itertools_dropwhile_type)},
    {KT_ROM_QSTR(KT_QSTR_filterfalse), KT_ROM_PTR(&itertools_filterfalse_type)},
    {KT_ROM_QSTR(KT_QSTR_groupby), KT_ROM_PTR(&itertools_groupby_type)},
    {KT_ROM_QSTR(KT_QSTR_islice), KT_ROM_PTR(&itertools_islice_type)},
    {KT_ROM_QSTR(KT_QSTR_pairwise), KT_ROM_PTR(&itertools_pairwise_type)},
    {KT_ROM_QSTR(KT_QSTR_permutations), KT_ROM_PTR(&itertools_permutations_type)},
    {KT_ROM_QSTR(KT_QSTR_product), KT_ROM_PTR(&itertools_product_type)},
    {KT_ROM_QSTR(KT_QSTR_repeat), KT_ROM_PTR(&itertools_repeat_type)},
    {KT_ROM_QSTR(KT_QSTR_starmap), KT_ROM_PTR(&itertools_starmap_type)},
    {KT_ROM_QSTR(KT_QSTR_takewhile), KT_ROM_PTR(&itertools_takewhile_type)},
    {KT_ROM_QSTR(KT_QSTR_tee), KT_ROM_PTR(&itertools_tee_obj)},
    {KT_ROM_QSTR(KT_QSTR_zip_longest), KT_ROM_PTR(&itertools_zip_longest_type)},
    {KT_ROM_QSTR(KT_QSTR__grouper), KT_ROM_PTR(&itertools_grouper_type)},
    {KT_ROM_QSTR(KT_QSTR__tee), KT_ROM_PTR(&itertools_tee_type)},
};
KT_DEFINE_CONST_DICT(itertools_module_globals, itertools_module_globals_table);

} // namespace

// Found through the generated module table.
extern const kt_obj_module_t itertools_module;
KT_DEFINE_CONST_MODULE(itertools_module, itertools_module_globals);
KT_REGISTER_MODULE(KT_QSTR_itertools, itertools_module);
