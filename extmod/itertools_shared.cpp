// The itertools iterators that share one source among several iterators: groupby with its
// groups (each group reads the groupby's iterator, and is over once the groupby moves on), and
// tee (independent iterators over one source, reading it once into a chain of blocks that each
// iterator walks at its own pace).

#include "extmod/itertools.h"

#include "py/argcheck.h"
#include "py/misc.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objtuple.h"
#include "py/runtime.h"

namespace {

// a == b, or the same object (the way containers compare their items).
bool same_or_equal(kt_obj_t a, kt_obj_t b) { return a == b || kt_obj_equal(a, b); }

// ---- groupby ----

struct groupby_t {
    kt_obj_base_t base;
    kt_obj_t iter;
    kt_obj_t keyfunc;       // None: the items are their keys
    kt_obj_t target_key;    // key of the group given last, or null
    kt_obj_t current_key;   // key of the item read last, or null before the first
    kt_obj_t current_value; // the item read last, null once a group has given it
    kt_obj_t current_group; // the group that may still read, or null
};

struct grouper_t {
    kt_obj_base_t base;
    kt_obj_t parent;
    kt_obj_t key;
};

groupby_t *groupby_of(kt_obj_t o) { return (groupby_t *)KT_OBJ_TO_PTR(o); }

kt_obj_t groupby_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    static constexpr kt_arg_t allowed[] = {
        {KT_QSTR_iterable, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_key, KT_ARG_OBJ, {.u_obj = KT_ROM_NONE}},
    };
    kt_arg_val_t vals[2];
    kt_arg_parse_all_kw_array(n_args, n_kw, args, 2, allowed, vals);
    groupby_t *o = kt_obj_malloc(groupby_t, type);
    o->iter = kt_getiter(vals[0].u_obj, nullptr);
    o->keyfunc = vals[1].u_obj;
    o->target_key = o->current_key = o->current_value = o->current_group = KT_OBJ_NULL;
    return KT_OBJ_FROM_PTR(o);
}

// Reads the next item and its key; false at the end.
bool groupby_step(groupby_t *self) {
    kt_obj_t value = kt_iternext(self->iter);
    if (value == KT_OBJ_NULL) {
        return false;
    }
    kt_obj_t key = self->keyfunc == kt_const_none ? value : kt_call_function_1(self->keyfunc, value);
    self->current_value = value;
    self->current_key = key;
    return true;
}

kt_obj_t groupby_iternext(kt_obj_t self_in) {
    groupby_t *self = groupby_of(self_in);
    self->current_group = KT_OBJ_NULL;
    // Skip what is left of the last group.
    for (;;) {
        if (self->current_key != KT_OBJ_NULL &&
            (self->target_key == KT_OBJ_NULL || !same_or_equal(self->target_key, self->current_key))) {
            break;
        }
        if (!groupby_step(self)) {
            return KT_OBJ_NULL;
        }
    }
    self->target_key = self->current_key;
    grouper_t *group = kt_obj_malloc(grouper_t, &itertools_grouper_type);
    group->parent = self_in;
    group->key = self->target_key;
    self->current_group = KT_OBJ_FROM_PTR(group);
    kt_obj_t pair[2] = {self->current_key, self->current_group};
    return kt_obj_new_tuple(2, pair);
}

kt_obj_t grouper_iternext(kt_obj_t self_in) {
    grouper_t *self = (grouper_t *)KT_OBJ_TO_PTR(self_in);
    groupby_t *parent = groupby_of(self->parent);
    if (parent->current_group != self_in) {
        return KT_OBJ_NULL;
    }
    if (parent->current_value == KT_OBJ_NULL && !groupby_step(parent)) {
        return KT_OBJ_NULL;
    }
    if (!same_or_equal(self->key, parent->current_key)) {
        return KT_OBJ_NULL;
    }
    kt_obj_t value = parent->current_value;
    parent->current_value = KT_OBJ_NULL;
    return value;
}

// Groups are made only by groupby.
kt_obj_t grouper_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    kt_arg_check_num_sig(n_args, n_kw, KT_OBJ_FUN_MAKE_SIG(2, 2, false));
    if (!kt_obj_is_exact_type(args[0], &itertools_groupby_type)) {
        kt_raise_TypeError(KT_ERROR_TEXT("_grouper() argument 1 must be itertools.groupby"));
    }
    grouper_t *group = kt_obj_malloc(grouper_t, type);
    group->parent = args[0];
    group->key = args[1];
    return KT_OBJ_FROM_PTR(group);
}

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(itertools_groupby_type, KT_QSTR_groupby, KT_TYPE_FLAG_ITER_NEXT, make_new, groupby_make_new,
                         print, itertools_print, iternext, groupby_iternext);
KT_DEFINE_CONST_OBJ_TYPE(itertools_grouper_type, KT_QSTR__grouper, KT_TYPE_FLAG_ITER_NEXT, make_new, grouper_make_new,
                         print, itertools_print, iternext, grouper_iternext);

namespace {

// ---- tee ----

constexpr size_t TEE_BLOCK_ITEMS = 30;

// A block of the items read from the source; the next block is made when an iterator first
// needs it. Blocks no iterator still points into are collected.
struct tee_block_t {
    kt_obj_t source;
    size_t n_read;
    bool reading; // the source is being asked for an item (a source that reads its own tee)
    tee_block_t *next;
    kt_obj_t items[TEE_BLOCK_ITEMS];
};

struct tee_t {
    kt_obj_base_t base;
    tee_block_t *block;
    size_t index; // within the block
};

tee_block_t *new_block(kt_obj_t source) {
    tee_block_t *b = m_new_obj(tee_block_t);
    b->source = source;
    b->n_read = 0;
    b->reading = false;
    b->next = nullptr;
    return b;
}

kt_obj_t new_tee(tee_block_t *block, size_t index) {
    tee_t *o = kt_obj_malloc(tee_t, &itertools_tee_type);
    o->block = block;
    o->index = index;
    return KT_OBJ_FROM_PTR(o);
}

// A new iterator over an iterable; the source's own copy when it is a tee.
kt_obj_t tee_from_iterable(kt_obj_t iterable) {
    kt_obj_t iter = kt_getiter(iterable, nullptr);
    if (kt_obj_is_exact_type(iter, &itertools_tee_type)) {
        tee_t *t = (tee_t *)KT_OBJ_TO_PTR(iter);
        return new_tee(t->block, t->index);
    }
    return new_tee(new_block(iter), 0);
}

struct reading_guard_t {
    nlr_jump_callback_node_t node; // first, so the callback gets the record
    tee_block_t *block;
};

void end_reading(nlr_jump_callback_node_t *node) { ((reading_guard_t *)node)->block->reading = false; }

kt_obj_t tee_iternext(kt_obj_t self_in) {
    tee_t *self = (tee_t *)KT_OBJ_TO_PTR(self_in);
    tee_block_t *b = self->block;
    if (self->index == TEE_BLOCK_ITEMS) {
        if (b->next == nullptr) {
            b->next = new_block(b->source);
        }
        b = self->block = b->next;
        self->index = 0;
    }
    if (self->index < b->n_read) {
        return b->items[self->index++];
    }
    if (b->reading) {
        kt_raise_RuntimeError(KT_ERROR_TEXT("cannot re-enter the tee iterator"));
    }
    b->reading = true;
    reading_guard_t guard;
    guard.block = b;
    nlr_push_jump_callback(&guard.node, end_reading);
    kt_obj_t item = kt_iternext(b->source);
    nlr_pop_jump_callback(true);
    if (item == KT_OBJ_NULL) {
        return KT_OBJ_NULL;
    }
    b->items[b->n_read++] = item;
    ++self->index;
    return item;
}

kt_obj_t tee_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    (void)type;
    kt_arg_check_num_sig(n_args, n_kw, KT_OBJ_FUN_MAKE_SIG(1, 1, false));
    return tee_from_iterable(args[0]);
}

kt_obj_t tee_copy(kt_obj_t self_in) {
    tee_t *self = (tee_t *)KT_OBJ_TO_PTR(self_in);
    return new_tee(self->block, self->index);
}
KT_DEFINE_CONST_FUN_OBJ_1(tee_copy_obj, tee_copy);

KT_CONSTINIT const kt_rom_map_elem_t tee_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___copy__), KT_ROM_PTR(&tee_copy_obj)},
};
KT_DEFINE_CONST_DICT(tee_locals, tee_locals_table);

// tee(iterable, n=2): n independent iterators. An iterator with __copy__ is copied rather than
// wrapped, so a tee of a tee shares its blocks.
kt_obj_t itertools_tee(size_t n_args, const kt_obj_t *args) {
    kt_int_t n = n_args > 1 ? kt_obj_get_int(args[1]) : 2;
    if (n < 0) {
        kt_raise_ValueError(KT_ERROR_TEXT("n must be >= 0"));
    }
    kt_obj_t result = kt_obj_new_tuple((size_t)n, nullptr);
    if (n == 0) {
        return result;
    }
    kt_obj_t *items = ((kt_obj_tuple_t *)KT_OBJ_TO_PTR(result))->items;
    kt_obj_t iter = kt_getiter(args[0], nullptr);
    kt_obj_t copy[2];
    kt_load_method_maybe(iter, KT_QSTR___copy__, copy);
    items[0] = copy[0] != KT_OBJ_NULL ? iter : tee_from_iterable(iter);
    for (kt_int_t i = 1; i < n; ++i) {
        kt_load_method(items[0], KT_QSTR___copy__, copy);
        items[i] = kt_call_method_n_kw(0, 0, copy);
    }
    return result;
}

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(itertools_tee_type, KT_QSTR__tee, KT_TYPE_FLAG_ITER_NEXT, make_new, tee_make_new, print,
                         itertools_print, iternext, tee_iternext, locals_dict, &tee_locals);
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(itertools_tee_obj, 1, 2, itertools_tee);
