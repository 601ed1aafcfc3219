// Iteration, sequence unpacking and resuming sub-generators.

#include "py/misc.h"
#include "py/nlr.h"
#include "py/objexcept.h"
#include "py/objgenerator.h"
#include "py/objlist.h"
#include "py/objtuple.h"
#include "py/runtime.h"
#include "py/stackctrl.h"

namespace {

// Iterates an object that offers only __getitem__: buf holds the method pair and the index.
kt_obj_t getitem_iter_next(kt_obj_t self_in) {
    kt_obj_iter_buf_t *self = (kt_obj_iter_buf_t *)KT_OBJ_TO_PTR(self_in);
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        // The call helper wants function, self and argument side by side, which is the order kept
        // in buf.
        kt_obj_t args[3] = {self->buf[0], self->buf[1], self->buf[2]};
        kt_obj_t value = kt_call_method_n_kw(1, 0, args);
        // Advances only after a successful call, so indices run 0, 1, 2 and so on.
        self->buf[2] = kt_obj_new_small_int(kt_obj_small_int_value(self->buf[2]) + 1);
        nlr_pop();
        return value;
    }
    kt_obj_t exc = KT_OBJ_FROM_PTR(nlr.ret_val);
    // Either exception is the normal end of the sequence; anything else is passed on to the
    // consumer.
    if (kt_obj_exception_match(exc, &kt_type_IndexError) || kt_obj_exception_match(exc, &kt_type_StopIteration)) {
        return KT_OBJ_NULL;
    }
    nlr_raise(exc);
}

}  // namespace
KT_DEFINE_CONST_OBJ_TYPE(kt_type_getitem_iter, KT_QSTR_iterator, KT_TYPE_FLAG_ITER_NEXT, iternext,
                         getitem_iter_next);
namespace {

KT_NORETURN void raise_too_few(size_t got) {
    kt_raise_ValueError_varg(KT_ERROR_TEXT("not enough values to unpack (got %d)"), (int)got);
}

KT_NORETURN void raise_too_many(size_t expected) {
    kt_raise_ValueError_varg(KT_ERROR_TEXT("too many values to unpack (expected %d)"), (int)expected);
}

// Gives direct access to the items of an exact tuple or list without copying. False means the
// caller has to iterate.
bool get_array(kt_obj_t seq, size_t *len, kt_obj_t **items) {
    if (kt_obj_is_exact_type(seq, &kt_type_tuple) || kt_obj_is_exact_type(seq, &kt_type_list)) {
        kt_obj_get_array(seq, len, items);
        return true;
    }
    return false;
}

} // namespace

// ---- Iteration ----------------------------------------------------------------------------------

kt_iternext_fun_t type_get_iternext(const kt_obj_type_t *type) {
    // The flags tell what the iter slot contains: the next function itself, or a pair of getiter
    // and iternext. Without either flag there is no native next function, and callers look up
    // __next__ instead.
    switch (type->flags & KT_TYPE_FLAG_ITER_MASK) {
        case KT_TYPE_FLAG_ITER_NEXT:
            return KT_OBJ_TYPE_GET_SLOT_AS(type, iter, iternext);
        case KT_TYPE_FLAG_ITER_PAIR:
            return KT_OBJ_TYPE_GET_SLOT_AS(type, iter, iter_pair)->iternext;
        default:
            return nullptr; // streams iterate by the stream module's line reader
    }
}

kt_obj_t kt_getiter(kt_obj_t obj, kt_obj_iter_buf_t *iter_buf) {
    const kt_obj_type_t *type = kt_obj_get_type(obj);
    // Such an object is its own iterator, so iter_buf stays unused.
    if (type->flags & KT_TYPE_FLAG_ITER_NEXT) {
        return obj;
    }
    if (KT_OBJ_TYPE_HAS_SLOT(type, iter)) {
        // A caller's buffer saves a heap allocation but must live as long as the iterator, which
        // may be stored in it. Pass null when the iterator has to outlive the caller's frame.
        if (iter_buf == nullptr) {
            iter_buf = m_new_obj(kt_obj_iter_buf_t);
        }
        kt_getiter_fun_t getiter = (type->flags & KT_TYPE_FLAG_ITER_PAIR)
                                       ? KT_OBJ_TYPE_GET_SLOT_AS(type, iter, iter_pair)->getiter
                                       : KT_OBJ_TYPE_GET_SLOT(type, iter);
        kt_obj_t iter = getiter(obj, iter_buf);
        // A null result means the type declined, and the __getitem__ fallback gets its turn.
        if (iter != KT_OBJ_NULL) {
            return iter;
        }
    }
    kt_obj_t dest[2];
    kt_load_method_maybe(obj, KT_QSTR___getitem__, dest);
    if (dest[0] != KT_OBJ_NULL) {
        if (iter_buf == nullptr) {
            iter_buf = m_new_obj(kt_obj_iter_buf_t);
        }
        iter_buf->base.type = &kt_type_getitem_iter;
        iter_buf->buf[0] = dest[0];
        iter_buf->buf[1] = dest[1];
        iter_buf->buf[2] = kt_obj_new_small_int(0);
        return KT_OBJ_FROM_PTR(iter_buf);
    }
    kt_raise_TypeError_varg(KT_ERROR_TEXT("'%s' object is not iterable"), kt_obj_get_type_str(obj));
}

namespace {

void load_next_method(kt_obj_t iter, kt_obj_t *dest) {
    kt_load_method_maybe(iter, KT_QSTR___next__, dest);
    if (dest[0] == KT_OBJ_NULL) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("'%s' object is not an iterator"), kt_obj_get_type_str(iter));
    }
}

} // namespace

// For callers ready to handle StopIteration themselves: one raised by a __next__ method passes
// through without a catch point being set up. Native iterators still signal the end with null.
kt_obj_t kt_iternext_allow_raise(kt_obj_t iter) {
    kt_iternext_fun_t next = type_get_iternext(kt_obj_get_type(iter));
    if (next != nullptr) {
        KT_STATE_THREAD(stop_iteration_arg) = KT_OBJ_NULL;
        return next(iter);
    }
    kt_obj_t dest[2];
    load_next_method(iter, dest);
    return kt_call_method_n_kw(0, 0, dest);
}

kt_obj_t kt_iternext(kt_obj_t iter) {
    // Iterators can wrap other iterators, so nested steps can recurse deeply on the C stack.
    kt_cstack_check();
    kt_iternext_fun_t next = type_get_iternext(kt_obj_get_type(iter));
    if (next != nullptr) {
        // Cleared first so that a value left by an earlier iterator is not taken for this one's
        // result.
        KT_STATE_THREAD(stop_iteration_arg) = KT_OBJ_NULL;
        return next(iter);
    }
    kt_obj_t dest[2];
    // Done outside the catch point, as only the call itself may end the iteration.
    load_next_method(iter, dest);
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        kt_obj_t value = kt_call_method_n_kw(0, 0, dest);
        nlr_pop();
        return value;
    }
    kt_obj_t exc = KT_OBJ_FROM_PTR(nlr.ret_val);
    if (!kt_obj_exception_match(exc, &kt_type_StopIteration)) {
        nlr_raise(exc);
    }
    kt_obj_t value = kt_obj_exception_get_value(exc);
    // StopIteration(5) leaves 5 for the consumer. None is stored as null, the same as an end
    // without a value.
    KT_STATE_THREAD(stop_iteration_arg) = value == kt_const_none ? KT_OBJ_NULL : value;
    return KT_OBJ_NULL;
}

// ---- Unpacking ----------------------------------------------------------------------------------

void kt_unpack_sequence(kt_obj_t seq, size_t num, kt_obj_t *items) {
    size_t len;
    kt_obj_t *seq_items;
    if (get_array(seq, &len, &seq_items)) {
        if (len < num) {
            raise_too_few(len);
        }
        if (len > num) {
            raise_too_many(num);
        }
        for (size_t i = 0; i < num; ++i) {
            // Items are stored in reverse: (1, 2, 3) puts 1 in items[2] and 3 in items[0].
            items[num - 1 - i] = seq_items[i];
        }
        return;
    }
    kt_obj_iter_buf_t iter_buf;
    kt_obj_t iter = kt_getiter(seq, &iter_buf);
    for (size_t i = 0; i < num; ++i) {
        kt_obj_t item = kt_iternext(iter);
        if (item == KT_OBJ_NULL) {
            raise_too_few(i);
        }
        items[num - 1 - i] = item;
    }
    // Only one more step can show that the iterator has too many values, so an extra item is
    // consumed before the error.
    if (kt_iternext(iter) != KT_OBJ_NULL) {
        raise_too_many(num);
    }
}

// Unpacks a target with one starred name. The low byte of num counts the names before the star and
// the next byte those after it; items needs room for both plus the list. For a, *b, c and [1, 2,
// 3, 4], num is 0x0101 and the result is items[0] = 4, items[1] = [2, 3], items[2] = 1.
void kt_unpack_ex(kt_obj_t seq, size_t num, kt_obj_t *items) {
    size_t left = num & 0xff;
    size_t right = (num >> 8) & 0xff;
    size_t len;
    kt_obj_t *seq_items;
    if (get_array(seq, &len, &seq_items)) {
        if (len < left + right) {
            raise_too_few(len);
        }
        for (size_t i = 0; i < right; ++i) {
            items[i] = seq_items[len - 1 - i];
        }
        // The length check above keeps this count from going below zero; it may be zero, which
        // gives an empty list.
        items[right] = kt_obj_new_list(len - left - right, seq_items + left);
        for (size_t i = 0; i < left; ++i) {
            items[right + left - i] = seq_items[i];
        }
        return;
    }
    kt_obj_iter_buf_t iter_buf;
    kt_obj_t iter = kt_getiter(seq, &iter_buf);
    for (size_t i = 0; i < left; ++i) {
        kt_obj_t item = kt_iternext(iter);
        if (item == KT_OBJ_NULL) {
            raise_too_few(i);
        }
        items[right + left - i] = item;
    }
    kt_obj_t rest = kt_obj_new_list(0, nullptr);
    kt_obj_t item;
    // The end of an iterator is unknown in advance, so all remaining items are collected and the
    // trailing names are then taken from the back of the list.
    while ((item = kt_iternext(iter)) != KT_OBJ_NULL) {
        kt_obj_list_append(rest, item);
    }
    kt_obj_list_t *list = (kt_obj_list_t *)KT_OBJ_TO_PTR(rest);
    if (list->len < right) {
        // Counts the items already given to the leading names too, so the message shows the full
        // total.
        raise_too_few(left + list->len);
    }
    for (size_t i = 0; i < right; ++i) {
        items[i] = list->items[list->len - 1 - i];
    }
    // The trailing items have been copied out by now, so shortening the list leaves just the
    // starred part.
    list->len -= right;
    items[right] = rest;
}

// ---- Sub-generators -----------------------------------------------------------------------------

kt_vm_return_kind_t kt_resume(kt_obj_t self, kt_obj_t send_value, kt_obj_t throw_value, kt_obj_t *ret_val) {
    // Generators report yield, return or exception themselves. The code below imitates that for
    // other iterators.
    if (kt_obj_is_gen_instance(self)) {
        return kt_obj_gen_resume(self, send_value, throw_value, ret_val);
    }
    kt_obj_t dest[3];
    if (throw_value == KT_OBJ_NULL) {
        // Sending None is the same as a plain next, so objects without a send method still work.
        if (send_value == KT_OBJ_NULL || send_value == kt_const_none) {
            kt_iternext_fun_t next = type_get_iternext(kt_obj_get_type(self));
            if (next != nullptr) {
                KT_STATE_THREAD(stop_iteration_arg) = KT_OBJ_NULL;
                kt_obj_t item = next(self);
                if (item != KT_OBJ_NULL) {
                    *ret_val = item;
                    return KT_VM_RETURN_YIELD;
                }
                // The iterator's final value becomes the result of the delegating expression, with
                // None when there was none.
                kt_obj_t value = KT_STATE_THREAD(stop_iteration_arg);
                *ret_val = value == KT_OBJ_NULL ? kt_const_none : value;
                return KT_VM_RETURN_NORMAL;
            }
            kt_load_method_maybe(self, KT_QSTR___next__, dest);
            if (dest[0] != KT_OBJ_NULL) {
                *ret_val = kt_call_method_n_kw(0, 0, dest);
                return KT_VM_RETURN_YIELD;
            }
        }
        // Also reached for None when the object has no __next__. A missing send raises
        // AttributeError.
        kt_load_method(self, KT_QSTR_send, dest);
        dest[2] = send_value == KT_OBJ_NULL ? kt_const_none : send_value;
        *ret_val = kt_call_method_n_kw(1, 0, dest);
        return KT_VM_RETURN_YIELD;
    }
    // Closing is a separate request: the object's close method is called and delegation ends
    // normally. Without one, the exception is handed back at the bottom.
    if (kt_obj_exception_match(throw_value, &kt_type_GeneratorExit)) {
        kt_load_method_maybe(self, KT_QSTR_close, dest);
        if (dest[0] != KT_OBJ_NULL) {
            *ret_val = kt_call_method_n_kw(0, 0, dest);
            return KT_VM_RETURN_NORMAL;
        }
    } else {
        kt_load_method_maybe(self, KT_QSTR_throw, dest);
        if (dest[0] != KT_OBJ_NULL) {
            dest[2] = throw_value;
            *ret_val = kt_call_method_n_kw(1, 0, dest);
            return KT_VM_RETURN_YIELD;
        }
    }
    // Handed back unchanged, StopIteration would look like a normal end to the outer code, so a
    // RuntimeError takes its place. The exception is returned through ret_val here, not raised.
    if (kt_obj_exception_match(throw_value, &kt_type_StopIteration)) {
        *ret_val = kt_obj_new_exception_msg(&kt_type_RuntimeError, KT_ERROR_TEXT("generator raised StopIteration"));
    } else {
        *ret_val = kt_make_raise_obj(throw_value);
    }
    return KT_VM_RETURN_EXCEPTION;
}
