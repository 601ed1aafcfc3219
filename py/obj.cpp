// The generic object operations.

#include "py/obj.h"

#include "py/misc.h"
#include "py/objcomplex.h"
#include "py/objint.h"
#include "py/objstr.h"
#include "py/objtuple.h"
#include "py/objlist.h"
#include "py/objtype.h"
#include "py/print.h"
#include "py/stackctrl.h"
#include "py/state.h"
#include "py/vstr.h"
#include "supervisor/shared/background_callback.h"

namespace {

// Indexed by (word >> 3) & 3 for qstr and immediate words.
constinit const kt_obj_type_t *const immediate_types[4] = {&kt_type_str, &kt_type_NoneType, &kt_type_str,
                                                           &kt_type_bool};

inline const kt_obj_type_t *type_of_obj(kt_obj_t o) { return ((const kt_obj_base_t *)KT_OBJ_TO_PTR(o))->type; }

inline bool is_str(kt_obj_t o) { return kt_obj_is_qstr(o) || kt_obj_is_exact_type(o, &kt_type_str); }

// One pass of the equality test with a's type answering; KT_OBJ_NULL when it declines.
kt_obj_t equality_pass(kt_binary_op_t op, kt_obj_t a, kt_obj_t b) {
    const kt_obj_type_t *t = kt_obj_get_type(a);
    // Without KT_TYPE_FLAG_EQ_ANY_TYPE a slot is asked only about operands of its own type, so it
    // need not check b.
    if (!KT_OBJ_TYPE_HAS_SLOT(t, binary_op) || (!(t->flags & KT_TYPE_FLAG_EQ_ANY_TYPE) && kt_obj_get_type(b) != t)) {
        return KT_OBJ_NULL;
    }
    kt_binary_op_fun_t binary_op = KT_OBJ_TYPE_GET_SLOT(t, binary_op);
    kt_cstack_check(); // containers compare their items through here
    // A type with its own != is asked for it first; if it declines, the answer is derived from ==
    // below.
    if (op == KT_BINARY_OP_NOT_EQUAL && (t->flags & KT_TYPE_FLAG_EQ_HAS_NE)) {
        kt_obj_t r = binary_op(KT_BINARY_OP_NOT_EQUAL, a, b);
        if (r != KT_OBJ_NULL) {
            return r;
        }
    }
    kt_obj_t r = binary_op(KT_BINARY_OP_EQUAL, a, b);
    if (r == KT_OBJ_NULL || op == KT_BINARY_OP_EQUAL) {
        return r;
    }
    // The slot may answer == with an object other than a bool, so its truth value is what gets
    // inverted.
    return kt_obj_new_bool(!kt_obj_is_true(r));
}

// Calls the function stored in buf[0], so one iterator type serves different kinds of iteration.
// Whoever fills the buffer must put the next function there.
kt_obj_t polymorph_iter_next(kt_obj_t self) {
    kt_obj_iter_buf_t *it = (kt_obj_iter_buf_t *)KT_OBJ_TO_PTR(self);
    kt_iternext_fun_t next = (kt_iternext_fun_t)KT_OBJ_TO_PTR(it->buf[0]);
    return next(self);
}

// Next item of an object that offers only length and subscript.
kt_obj_t subscript_iter_next(kt_obj_t self) {
    kt_obj_iter_buf_t *it = (kt_obj_iter_buf_t *)KT_OBJ_TO_PTR(self);
    // The length is asked again at each step, so an object that grows or shrinks during the loop
    // ends the iteration at its current length.
    kt_obj_t len = kt_obj_len(it->buf[1]);
    kt_int_t index = kt_obj_small_int_value(it->buf[2]);
    if (index >= kt_obj_small_int_value(len)) {
        return KT_OBJ_NULL;
    }
    // The index advances before the subscript runs: if that raises, the following call goes on
    // with the next item.
    it->buf[2] = kt_obj_new_small_int(index + 1);
    return kt_obj_subscr(it->buf[1], kt_obj_new_small_int(index), KT_OBJ_SENTINEL);
}

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(kt_type_polymorph_iter, KT_QSTR_iterator, KT_TYPE_FLAG_ITER_NEXT, iternext,
                         polymorph_iter_next);

// Tells the type from the word alone where it can, and reads memory only for object pointers. The
// order matters: a word that passes none of the tests is taken for a float.
const kt_obj_type_t *kt_obj_get_immediate_type(kt_obj_t o) {
    if (kt_obj_is_small_int(o)) {
        return &kt_type_int;
    }
    if (kt_obj_is_obj(o)) {
        return type_of_obj(o);
    }
    // The low three bits must be 110 and the top nine bits clear; bits 3 and 4 then pick the type.
    // The word 0x0e gives index 1, NoneType, and 0x1e gives index 3, bool.
    if ((o & 0xff800007u) == 0x00000006u) {
        return immediate_types[(o >> 3) & 3];
    }
    return &kt_type_float;
}

const char *kt_obj_get_type_str(kt_obj_t o) { return qstr_str(kt_obj_get_type_qstr(o)); }

void *kt_obj_malloc_helper(size_t num_bytes, const kt_obj_type_t *type) {
    // The result is not tested for null because the flags ask the allocator to raise on failure.
    // Only the type is set here; the caller fills in the other fields.
    kt_obj_base_t *base = (kt_obj_base_t *)m_malloc_helper(num_bytes, M_MALLOC_RAISE_ERROR | M_MALLOC_COLLECT);
    base->type = type;
    return base;
}

void *kt_obj_malloc_with_finaliser_helper(size_t num_bytes, const kt_obj_type_t *type) {
    kt_obj_base_t *base = (kt_obj_base_t *)m_malloc_helper(
        num_bytes, M_MALLOC_RAISE_ERROR | M_MALLOC_COLLECT | M_MALLOC_WITH_FINALISER);
    base->type = type;
    return base;
}

kt_obj_t kt_identity(kt_obj_t self) { return self; }

// Settles constants and small ints by comparing words, then asks the type's bool operator, then
// its length. An object that offers neither counts as true.
bool kt_obj_is_true(kt_obj_t o) {
    if (o == kt_const_false || o == kt_const_none) {
        return false;
    }
    if (o == kt_const_true) {
        return true;
    }
    if (kt_obj_is_small_int(o)) {
        return o != kt_obj_new_small_int(0);
    }
    const kt_obj_type_t *t = kt_obj_get_type(o);
    if (KT_OBJ_TYPE_HAS_SLOT(t, unary_op)) {
        kt_obj_t r = KT_OBJ_TYPE_GET_SLOT(t, unary_op)(KT_UNARY_OP_BOOL, o);
        if (r != KT_OBJ_NULL) {
            // Only the True object counts as true here; a slot answering with another object, even
            // a nonzero integer, reads as false.
            return r == kt_const_true;
        }
    }
    kt_obj_t len = kt_obj_len_maybe(o);
    return len == KT_OBJ_NULL || len != kt_obj_new_small_int(0);
}

// Returns an object rather than a C bool, because a type's slot may answer with something else.
// kt_obj_equal reduces the result to a truth value.
kt_obj_t kt_obj_equal_not_equal(kt_binary_op_t op, kt_obj_t a, kt_obj_t b) {
    kt_obj_t yes = op == KT_BINARY_OP_EQUAL ? kt_const_true : kt_const_false;
    kt_obj_t no = op == KT_BINARY_OP_EQUAL ? kt_const_false : kt_const_true;
    // Identical words are equal without asking a type, except for types whose values may differ
    // from themselves, as a floating-point NaN does.
    if (a == b && (kt_obj_is_small_int(a) || !(kt_obj_get_type(a)->flags & KT_TYPE_FLAG_EQ_IRREFLEXIVE))) {
        return yes;
    }
    bool first_pass = true;
    if (is_str(a)) {
        if (is_str(b)) {
            return kt_obj_str_equal(a, b) ? yes : no;
        }
        // A string against a non-string leaves the answer to b's type alone, in the second pass.
        first_pass = false;
    } else if (kt_obj_is_small_int(a)) {
        if (kt_obj_is_small_int(b)) {
            // Equal small ints have the same word and returned above, so two that get here differ.
            return no;
        }
        // For 1 == 1.0 the first pass is skipped and the float type is asked, with 1.0 as the left
        // operand.
        first_pass = false;
    }
    if (first_pass) {
        kt_obj_t r = equality_pass(op, a, b);
        if (r != KT_OBJ_NULL) {
            return r;
        }
    }
    // The operands swap places so that b's type can answer; == and != are symmetric, so op stays
    // the same.
    kt_obj_t r = equality_pass(op, b, a);
    if (r != KT_OBJ_NULL) {
        return r;
    }
    // Both types declined, so identity decides. The operands can still be the same word here when
    // their type is irreflexive.
    return a == b ? yes : no;
}

bool kt_obj_equal(kt_obj_t a, kt_obj_t b) {
    kt_obj_t r = kt_obj_equal_not_equal(KT_BINARY_OP_EQUAL, a, b);
    // The two constants are tested first, so the general truth test runs only for other answers.
    return r == kt_const_true || (r != kt_const_false && kt_obj_is_true(r));
}

kt_obj_t kt_obj_id(kt_obj_t o) {
    // Every word gives a distinct non-negative integer: the word itself, or the object's address.
    return kt_obj_new_int_from_uint((kt_uint_t)o);
}

bool kt_obj_is_callable(kt_obj_t o) {
    const kt_obj_type_t *t = kt_obj_get_type(o);
    if (!KT_OBJ_TYPE_HAS_SLOT(t, call)) {
        return false;
    }
    // Every run-time class has the call slot; its instances are callable only with __call__.
    return !(t->flags & KT_TYPE_FLAG_USER_CLASS) || kt_obj_instance_is_callable(o);
}

kt_obj_t kt_obj_hash(kt_obj_t o) {
    if (kt_obj_is_small_int(o)) {
        // A small int is its own hash, and a big int holding the same value has to hash alike for
        // the two to work as one key.
        return o;
    }
    if (kt_obj_is_qstr(o)) {
        // A qstr and a str object with the same text compare equal, so this branch and the next
        // must give the same number for the same text.
        return kt_obj_new_small_int(qstr_hash(kt_obj_qstr_value(o)));
    }
    if (kt_obj_is_exact_type(o, &kt_type_str) || kt_obj_is_exact_type(o, &kt_type_bytes)) {
        return kt_obj_new_small_int(kt_obj_str_get_hash(o));
    }
    const kt_obj_type_t *t = kt_obj_get_type(o);
    if (!KT_OBJ_TYPE_HAS_SLOT(t, unary_op)) {
        // An object with no operators hashes by identity.
        return kt_obj_new_small_int((kt_int_t)((kt_uint_t)o >> 2));
    }
    kt_cstack_check(); // a tuple hashes its items through here
    kt_obj_t h = KT_OBJ_TYPE_GET_SLOT(t, unary_op)(KT_UNARY_OP_HASH, o);
    // A null answer from the slot marks the type as unhashable; identity is used only when there
    // is no slot at all.
    if (h == KT_OBJ_NULL) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("unhashable type: '%q'"), (qstr)t->name);
    }
    return h;
}

bool kt_obj_get_int_maybe(kt_obj_t o, kt_int_t *value) {
    // The first round tries the object itself, the second the answer its type gave to
    // KT_UNARY_OP_INT_MAYBE. Each round accepts bools, small ints and big ints.
    for (int depth = 0; depth < 2; ++depth) {
        if (o == kt_const_false) {
            *value = 0;
            return true;
        }
        if (o == kt_const_true) {
            *value = 1;
            return true;
        }
        if (kt_obj_is_small_int(o)) {
            *value = kt_obj_small_int_value(o);
            return true;
        }
        if (kt_obj_is_exact_type(o, &kt_type_int)) {
            *value = kt_obj_int_get_checked(o);
            return true;
        }
        // The slot's answer is not asked to convert itself again, so a chain of converting objects
        // ends here with false.
        if (depth == 1) {
            break;
        }
        const kt_obj_type_t *t = kt_obj_get_type(o);
        if (!KT_OBJ_TYPE_HAS_SLOT(t, unary_op)) {
            return false;
        }
        o = KT_OBJ_TYPE_GET_SLOT(t, unary_op)(KT_UNARY_OP_INT_MAYBE, o);
        if (o == KT_OBJ_NULL) {
            return false;
        }
    }
    return false;
}

kt_int_t kt_obj_get_int(kt_obj_t o) {
    kt_int_t v;
    if (!kt_obj_get_int_maybe(o, &v)) {
        kt_raise_TypeError_int_conversion(o);
    }
    return v;
}

// Like kt_obj_get_int_maybe, but a big int outside the 32-bit range saturates instead of failing,
// so a huge slice bound can still be clipped to the length by kt_get_index.
bool kt_obj_get_index_maybe(kt_obj_t o, kt_int_t *value) {
    if (kt_obj_is_exact_type(o, &kt_type_int)) {
        kt_int_t low = kt_obj_int_get_truncated(o);
        int sign = kt_obj_int_sign(o);
        // The value fits if the integer rebuilt from its truncated form equals the original. For
        // 2**32 + 5 the low 32 bits are 5, which differs, so the positive sign gives INT32_MAX.
        if (kt_obj_equal(kt_obj_new_int(low), o)) {
            *value = low;
        } else {
            *value = sign > 0 ? INT32_MAX : INT32_MIN;
        }
        return true;
    }
    return kt_obj_get_int_maybe(o, value);
}

// Only an exact big int is truncated; other objects take the usual conversion and its TypeError.
kt_int_t kt_obj_get_int_truncated(kt_obj_t o) {
    if (kt_obj_is_exact_type(o, &kt_type_int)) {
        return kt_obj_int_get_truncated(o);
    }
    return kt_obj_get_int(o);
}

bool kt_obj_get_float_maybe(kt_obj_t o, kt_float_t *value) {
    if (o == kt_const_false) {
        *value = 0.0f;
    } else if (o == kt_const_true) {
        *value = 1.0f;
    } else if (kt_obj_is_small_int(o)) {
        *value = (kt_float_t)kt_obj_small_int_value(o);
    } else if (kt_obj_is_float(o)) {
        *value = kt_obj_float_get(o);
    } else if (kt_obj_is_exact_type(o, &kt_type_int)) {
        *value = kt_obj_int_as_float(o);
    } else {
        const kt_obj_type_t *t = kt_obj_get_type(o);
        if (!KT_OBJ_TYPE_HAS_SLOT(t, unary_op)) {
            return false;
        }
        kt_obj_t f = KT_OBJ_TYPE_GET_SLOT(t, unary_op)(KT_UNARY_OP_FLOAT_MAYBE, o);
        // The slot must answer with a float; an integer or other object is refused, not converted
        // further.
        if (f == KT_OBJ_NULL || !kt_obj_is_float(f)) {
            return false;
        }
        *value = kt_obj_float_get(f);
    }
    return true;
}

kt_float_t kt_obj_get_float(kt_obj_t o) {
    kt_float_t v;
    if (!kt_obj_get_float_maybe(o, &v)) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("must be real number, not %s"), kt_obj_get_type_str(o));
    }
    return v;
}

bool kt_obj_get_complex_maybe(kt_obj_t o, kt_float_t *real, kt_float_t *imag) {
    // A real number is a complex one with a zero imaginary part, so the type's complex operator is
    // asked only after the float conversion fails.
    if (kt_obj_get_float_maybe(o, real)) {
        *imag = 0.0f;
        return true;
    }
    if (!kt_obj_is_exact_type(o, &kt_type_complex)) {
        const kt_obj_type_t *t = kt_obj_get_type(o);
        if (!KT_OBJ_TYPE_HAS_SLOT(t, unary_op)) {
            return false;
        }
        // The answer replaces o, so the fields below are read from the converted object. It must
        // be an exact complex.
        o = KT_OBJ_TYPE_GET_SLOT(t, unary_op)(KT_UNARY_OP_COMPLEX_MAYBE, o);
        if (o == KT_OBJ_NULL || !kt_obj_is_exact_type(o, &kt_type_complex)) {
            return false;
        }
    }
    const kt_obj_complex_t *c = (const kt_obj_complex_t *)KT_OBJ_TO_PTR(o);
    *real = c->real;
    *imag = c->imag;
    return true;
}

void kt_obj_get_complex(kt_obj_t o, kt_float_t *real, kt_float_t *imag) {
    if (!kt_obj_get_complex_maybe(o, real, imag)) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("can't convert %s to complex"), kt_obj_get_type_str(o));
    }
}

// Hands out a pointer to the object's own items, not a copy: writes through it change the object,
// and after a change to a list the pointer and length must be fetched again.
void kt_obj_get_array(kt_obj_t o, size_t *len, kt_obj_t **items) {
    const kt_obj_type_t *t = kt_obj_get_type(o);
    // Plain tuples and lists first: the slot test below costs more than the copy.
    if (t == &kt_type_tuple) {
        const kt_obj_tuple_t *tuple = (const kt_obj_tuple_t *)KT_OBJ_TO_PTR(o);
        *len = tuple->len;
        *items = const_cast<kt_obj_t *>(tuple->items);
        return;
    }
    // Other types laid out as tuples are recognised by sharing the tuple's getiter function. The
    // flags are tested first because with them set the iter slot does not hold a plain getiter.
    if (KT_OBJ_TYPE_HAS_SLOT(t, iter) && !(t->flags & KT_TYPE_FLAG_ITER_MASK) &&
        KT_OBJ_TYPE_GET_SLOT(t, iter) == kt_obj_tuple_getiter) {
        kt_obj_tuple_get(o, len, items);
    } else if (kt_obj_is_exact_type(o, &kt_type_list)) {
        kt_obj_list_t *list = (kt_obj_list_t *)KT_OBJ_TO_PTR(o);
        *len = list->len;
        *items = list->items;
    } else {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("object '%s' isn't a tuple or list"), kt_obj_get_type_str(o));
    }
}

void kt_obj_get_array_fixed_n(kt_obj_t o, size_t len, kt_obj_t **items) {
    size_t actual;
    kt_obj_get_array(o, &actual, items);
    if (actual != len) {
        kt_raise_ValueError_varg(KT_ERROR_TEXT("requested length %d but object has length %d"), (int)len,
                                 (int)actual);
    }
}

// Turns a Python index into an offset. With length 5, index -2 gives 3 and index 5 raises
// IndexError; as slice bounds, -9 becomes 0 and 8 becomes 5. A slice result may equal len, so it
// is a bound, not always a readable position.
size_t kt_get_index(const kt_obj_type_t *type, size_t len, kt_obj_t index, bool is_slice) {
    kt_int_t i;
    if (kt_obj_is_small_int(index)) {
        i = kt_obj_small_int_value(index);
    } else if (!kt_obj_get_index_maybe(index, &i)) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("%q indices must be integers, not %s"), (qstr)type->name,
                                kt_obj_get_type_str(index));
    }
    // Widened to 64 bits so that adding the length cannot overflow and the comparisons with len
    // stay signed.
    long long v = i;
    if (v < 0) {
        v += (long long)len;
    }
    if (is_slice) {
        return v < 0 ? 0 : (v > (long long)len ? len : (size_t)v);
    }
    if (v < 0 || v >= (long long)len) {
        kt_raise_msg_varg(&kt_type_IndexError, KT_ERROR_TEXT("%q index out of range"), (qstr)type->name);
    }
    return (size_t)v;
}

// Returns the length as an object, or KT_OBJ_NULL when the type has no operators or its slot
// declines. Exact bytes objects skip the slot.
kt_obj_t kt_obj_len_maybe(kt_obj_t o) {
    if (kt_obj_is_exact_type(o, &kt_type_bytes)) {
        return kt_obj_new_small_int((kt_int_t)((const kt_obj_str_t *)KT_OBJ_TO_PTR(o))->len);
    }
    const kt_obj_type_t *t = kt_obj_get_type(o);
    if (!KT_OBJ_TYPE_HAS_SLOT(t, unary_op)) {
        return KT_OBJ_NULL;
    }
    return KT_OBJ_TYPE_GET_SLOT(t, unary_op)(KT_UNARY_OP_LEN, o);
}

kt_obj_t kt_obj_len(kt_obj_t o) {
    kt_obj_t len = kt_obj_len_maybe(o);
    if (len == KT_OBJ_NULL) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("object of type '%s' has no len()"), kt_obj_get_type_str(o));
    }
    return len;
}

// One entry serves three operations, chosen by value: KT_OBJ_NULL deletes the item,
// KT_OBJ_SENTINEL loads it, and another object is stored. A slot that returns KT_OBJ_NULL has
// declined, and value then selects the error message.
kt_obj_t kt_obj_subscr(kt_obj_t base, kt_obj_t index, kt_obj_t value) {
    const kt_obj_type_t *t = kt_obj_get_type(base);
    if (KT_OBJ_TYPE_HAS_SLOT(t, subscr)) {
        kt_obj_t r = KT_OBJ_TYPE_GET_SLOT(t, subscr)(base, index, value);
        assert_heap_ok();
        if (r != KT_OBJ_NULL) {
            return r;
        }
    }
    if (value == KT_OBJ_NULL) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("'%s' object doesn't support item deletion"), kt_obj_get_type_str(base));
    }
    if (value == KT_OBJ_SENTINEL) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("'%s' object is not subscriptable"), kt_obj_get_type_str(base));
    }
    kt_raise_TypeError_varg(KT_ERROR_TEXT("'%s' object does not support item assignment"),
                            kt_obj_get_type_str(base));
}

kt_obj_t kt_obj_generic_subscript_getiter(kt_obj_t o, kt_obj_iter_buf_t *iter_buf) {
    // A caller that passes a buffer must keep it alive as long as the iterator; without one the
    // iterator goes on the heap.
    if (iter_buf == nullptr) {
        iter_buf = kt_obj_malloc(kt_obj_iter_buf_t, &kt_type_polymorph_iter);
    }
    // A caller's buffer arrives without a type, so it is set here for both cases.
    iter_buf->base.type = &kt_type_polymorph_iter;
    // polymorph_iter_next reads buf[0] as the function to call; subscript_iter_next reads the
    // object from buf[1] and the next index from buf[2].
    iter_buf->buf[0] = KT_OBJ_FROM_PTR((void *)subscript_iter_next);
    iter_buf->buf[1] = o;
    iter_buf->buf[2] = kt_obj_new_small_int(0);
    return KT_OBJ_FROM_PTR(iter_buf);
}

bool kt_get_buffer(kt_obj_t o, kt_buffer_info_t *info, kt_uint_t flags) {
    const kt_obj_type_t *t = kt_obj_get_type(o);
    // Only the KT_BUFFER_RW bits go to the slot, since the raise flag is handled here. The slot
    // reports success with 0.
    if (KT_OBJ_TYPE_HAS_SLOT(t, buffer) && KT_OBJ_TYPE_GET_SLOT(t, buffer)(o, info, flags & KT_BUFFER_RW) == 0) {
        return true;
    }
    if (flags & KT_BUFFER_RAISE_IF_UNSUPPORTED) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("a bytes-like object is required, not '%s'"), kt_obj_get_type_str(o));
    }
    return false;
}

void kt_get_buffer_raise(kt_obj_t o, kt_buffer_info_t *info, kt_uint_t flags) {
    kt_get_buffer(o, info, flags | KT_BUFFER_RAISE_IF_UNSUPPORTED);
}

void kt_obj_print_helper(const kt_print_t *print, kt_obj_t o, kt_print_kind_t kind) {
    // Containers print their items through here, so deep nesting must be caught before the C stack
    // runs out.
    kt_cstack_check();
    // Run before the pending-exception test, so an interrupt raised by a callback stops this very
    // print.
    background_callback_run_all();
    if (KT_STATE_THREAD(kt_pending_exception) != KT_OBJ_NULL) {
        return; // an interrupt is on its way: print nothing more
    }
    const kt_obj_type_t *t = kt_obj_get_type(o);
    // JSON output needs the type's consent: without the flag, its print slot might write text that
    // is not valid JSON.
    if (kind == PRINT_JSON && !(t->flags & KT_TYPE_FLAG_JSON)) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("Object of type %q is not %q serializable"), (qstr)t->name,
                                (qstr)KT_QSTR_json);
    }
    if (KT_OBJ_TYPE_HAS_SLOT(t, print)) {
        KT_OBJ_TYPE_GET_SLOT(t, print)(print, o, kind);
    } else {
        kt_printf(print, "<%q>", (qstr)t->name);
    }
}

void kt_obj_print(kt_obj_t o, kt_print_kind_t kind) { kt_obj_print_helper(&kt_sys_stdout_print, o, kind); }

// Prints into a string buffer that starts at 16 bytes. With an exception pending the helper
// returns early, so the text may be empty or cut short.
kt_obj_t kt_obj_text(kt_obj_t o, kt_print_kind_t kind) {
    vstr_t text;
    kt_print_t print;
    vstr_init_print(&text, 16, &print);
    kt_obj_print_helper(&print, o, kind);
    return kt_obj_new_str_from_utf8_vstr(&text);
}

const void *kt_proto_get(uint16_t name, kt_obj_t o) {
    const kt_obj_type_t *t = kt_obj_get_type(o);
    if (!KT_OBJ_TYPE_HAS_SLOT(t, protocol)) {
        return nullptr;
    }
    const void *proto = KT_OBJ_TYPE_GET_SLOT(t, protocol);
    // Each protocol structure must begin with its 16-bit name, whatever follows. Comparing it
    // keeps a caller from using one protocol's table as another's.
    return *(const uint16_t *)proto == name ? proto : nullptr;
}

const void *kt_proto_get_or_throw(uint16_t name, kt_obj_t o) {
    const void *proto = kt_proto_get(name, o);
    if (proto == nullptr) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("'%s' object isn't %q"), kt_obj_get_type_str(o), (qstr)name);
    }
    return proto;
}
