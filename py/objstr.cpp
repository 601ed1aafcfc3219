// str and bytes: the object, its constructors and accessors, and the operator, subscript,
// iteration and buffer slots.

#include "py/objstr.h"

#include <cstring>

#include "py/misc.h"
#include "py/objexcept.h"
#include "py/objint.h"
#include "py/objslice.h"
#include "py/objstr_internal.h"
#include "py/objtype.h"
#include "py/qstr.h"
#include "py/runtime.h"
#include "py/sequence.h"
#include "py/unicode.h"
#include "py/vstr.h"

// The hash of the empty text is stored: a read-only object cannot have it filled in later.
KT_CONSTINIT const kt_obj_str_t kt_const_empty_bytes_obj = {{&kt_type_bytes}, 5, 0, (const uint8_t *)""};

namespace {

// An interned string is a bare word with no object behind it, so callers must rule that out before
// using this. The pointer is not const because kt_obj_str_get_hash stores a computed hash through
// it.
inline kt_obj_str_t *str_obj(kt_obj_t o) { return (kt_obj_str_t *)KT_OBJ_TO_PTR(o); }

bool uses_str_binary_op(const kt_obj_type_t *type) {
    // Both str and bytes install kt_obj_str_binary_op, so one slot comparison recognises either
    // type.
    return KT_OBJ_TYPE_HAS_SLOT(type, binary_op) && KT_OBJ_TYPE_GET_SLOT(type, binary_op) == kt_obj_str_binary_op;
}

// A new object over a heap buffer of len bytes plus a NUL, which it takes over.
kt_obj_t wrap_buffer(const kt_obj_type_t *type, uint8_t *data, size_t len) {
    // The hash is taken here, so the buffer must hold its final bytes before the call. A later
    // change would leave a stale hash, and kt_obj_str_equal would then report equal texts as
    // different.
    kt_obj_str_t *o = kt_obj_malloc(kt_obj_str_t, type);
    o->len = len;
    o->data = data;
    o->hash = qstr_compute_hash((const char *)data, len);
    return KT_OBJ_FROM_PTR(o);
}

uint8_t *copy_bytes(const uint8_t *data, size_t len) {
    // The extra byte holds the NUL that lets kt_obj_str_get_str hand out the data directly as a C
    // string.
    uint8_t *copy = (uint8_t *)m_malloc_without_collect(len + 1);
    if (len != 0) { // data may be null for an empty text
        std::memcpy(copy, data, len);
    }
    copy[len] = '\0';
    return copy;
}

// A bytearray through its own constructor, from a bytes view of the data that lives here.
kt_obj_t new_bytearray(const uint8_t *data, size_t len) {
    kt_obj_str_t view = {{&kt_type_bytes}, 0, len, data};
    kt_obj_t arg = KT_OBJ_FROM_PTR(&view);
    return KT_OBJ_TYPE_GET_SLOT(&kt_type_bytearray, make_new)(&kt_type_bytearray, 1, 0, &arg);
}

// ---- Unary, binary ----

kt_obj_t str_unary_op(kt_unary_op_t op, kt_obj_t self) {
    size_t len;
    const uint8_t *data = (const uint8_t *)kt_obj_str_get_data_no_check(self, &len);
    switch (op) {
        case KT_UNARY_OP_BOOL:
            return kt_obj_new_bool(len != 0);
        case KT_UNARY_OP_LEN:
            // Text counts code points and bytes count bytes: a two-byte character such as "é" has
            // length 1 as str, while its encoding has length 2 as bytes.
            return kt_obj_new_small_int((kt_int_t)(kt_obj_is_str(self) ? utf8_charlen(data, len) : len));
        case KT_UNARY_OP_HASH:
            // Reached for the text inside an instance of a subclass: it hashes as the text.
            return kt_obj_new_small_int(kt_obj_str_get_hash(self));
        default:
            return KT_OBJ_NULL;
    }
}

kt_obj_t repeat(kt_obj_t lhs, const uint8_t *data, size_t len, kt_obj_t times) {
    kt_int_t n;
    // A right operand that is not an integer returns KT_OBJ_NULL instead of raising here.
    if (!kt_obj_get_int_maybe(times, &n)) {
        return KT_OBJ_NULL;
    }
    // Zero and negative counts give the empty value of the operand's type.
    if (n < 1 || len == 0) {
        return kt_str_empty_like(lhs);
    }
    // The data never changes, so one repetition can share the operand instead of copying it.
    if (n == 1) {
        return lhs;
    }
    vstr_t out;
    vstr_init_len(&out, kt_seq_multiply_len(len, n));
    kt_seq_multiply(data, 1, len, (size_t)n, out.buf);
    return kt_str_new_like_from_vstr(lhs, &out);
}

kt_obj_t concatenate(kt_obj_t lhs, const uint8_t *a, size_t alen, kt_obj_t rhs, const uint8_t *b, size_t blen) {
    if (blen == 0) {
        return lhs;
    }
    // The result has the type of the left operand, so the right one can be returned as it is only
    // when the types agree. An empty bytes plus a bytearray must still build a bytes object.
    if (alen == 0 && kt_obj_get_type(lhs) == kt_obj_get_type(rhs)) {
        return rhs;
    }
    vstr_t out;
    vstr_init_len(&out, m_size_add(alen, blen));
    std::memcpy(out.buf, a, alen);
    std::memcpy(out.buf + alen, b, blen);
    return kt_str_new_like_from_vstr(lhs, &out);
}

// ---- Subscript and iteration ----

// A slice with a step other than 1: bytes gathered one by one, text one code point at a time
// (ASCII text as bytes).
kt_obj_t stepped_slice(kt_obj_t self, const uint8_t *data, size_t len, kt_obj_t slice) {
    bool is_text = kt_obj_is_str(self);
    size_t chars = is_text ? utf8_charlen(data, len) : len;
    kt_bound_slice_t s;
    // Positions here are in code points for text and in bytes otherwise, which is why the count is
    // taken first.
    kt_seq_get_fast_slice_indexes(chars, slice, &s);
    size_t n = kt_seq_slice_count(&s);
    // The walk below adds a character before it tests for the end, so it needs at least one
    // selected item.
    if (n == 0) {
        return kt_str_empty_like(self);
    }
    vstr_t out;
    // Equal counts mean one byte per item, as in bytes and pure ASCII text, so positions double as
    // byte offsets and no decoding is needed.
    if (chars == len) {
        vstr_init_len(&out, n);
        kt_seq_gather(data, 1, &s, out.buf);
        return kt_str_new_like_from_vstr(self, &out);
    }
    // The item count is only a starting capacity: a character may take several bytes.
    vstr_init(&out, n);
    const uint8_t *p = str_index_to_ptr(&kt_type_str, data, len, kt_obj_new_small_int(s.start), false);
    for (size_t k = 0;; ++k) {
        const uint8_t *next = utf8_next_char(p);
        vstr_add_strn(&out, (const char *)p, (size_t)(next - p));
        // The exit comes before the move because a further step could run past the text. For
        // "aéb"[::2] there are two items: "a" is added, p moves two characters to "b", "b" is
        // added and the loop ends there.
        if (k + 1 == n) {
            break;
        }
        for (kt_int_t moved = 0; moved < (s.step > 0 ? s.step : -s.step); ++moved) {
            if (s.step > 0) {
                p = utf8_next_char(p);
            } else {
                // Going back one character means skipping its continuation bytes until the lead
                // byte is reached.
                do {
                    --p;
                } while (p > data && utf8_is_continuation(*p));
            }
        }
    }
    return kt_obj_new_str_from_utf8_vstr(&out);
}

kt_obj_t str_slice(kt_obj_t self, const uint8_t *data, size_t len, kt_obj_t slice_obj) {
    const kt_obj_slice_t *slice = (const kt_obj_slice_t *)KT_OBJ_TO_PTR(slice_obj);
    // With a step of 1 the selection is one unbroken run of bytes, so finding its two ends is
    // enough. Other steps need the character walk.
    if (slice->step != kt_const_none && slice->step != kt_obj_new_small_int(1)) {
        return stepped_slice(self, data, len, slice_obj);
    }
    const kt_obj_type_t *type = kt_obj_get_type(self);
    const uint8_t *start = data, *stop = data + len;
    if (slice->start != kt_const_none) {
        start = str_index_to_ptr(type, data, len, slice->start, true);
    }
    if (slice->stop != kt_const_none) {
        stop = str_index_to_ptr(type, data, len, slice->stop, true);
    }
    // Crossed bounds, as in "abc"[2:1], are empty too, and testing here keeps the subtraction
    // below from going negative.
    if (stop <= start) {
        return kt_str_empty_like(self);
    }
    // A slice that covers everything returns the same object, which is possible because the data
    // is immutable.
    if (start == data && stop == data + len) {
        return self;
    }
    // For text both ends lie on character boundaries, so the piece is valid UTF-8 and is not
    // checked again.
    return kt_str_new_like(self, start, (size_t)(stop - start));
}

kt_obj_t str_subscr(kt_obj_t self, kt_obj_t index, kt_obj_t value) {
    if (value != KT_OBJ_SENTINEL) {
        return KT_OBJ_NULL; // immutable
    }
    size_t len;
    const uint8_t *data = (const uint8_t *)kt_obj_str_get_data_no_check(self, &len);
    if (kt_obj_is_exact_type(index, &kt_type_slice)) {
        return str_slice(self, data, len, index);
    }
    const kt_obj_type_t *type = kt_obj_get_type(self);
    const uint8_t *p = str_index_to_ptr(type, data, len, index, false);
    // Indexing bytes yields the byte's value as an integer. Text yields a one-character string,
    // interned so that repeated characters share one entry.
    if (type != &kt_type_str) {
        return kt_obj_new_small_int(*p);
    }
    return kt_obj_new_str_via_qstr((const char *)p, utf8_sequence_length(*p));
}

// The iterator lives in the caller's buffer: the next function, the object, the byte offset.
// Text yields one-character strings, bytes yield integers.
kt_obj_t str_it_iternext(kt_obj_t self_in) {
    kt_obj_iter_buf_t *it = (kt_obj_iter_buf_t *)KT_OBJ_TO_PTR(self_in);
    size_t len;
    const uint8_t *data = (const uint8_t *)kt_obj_str_get_data_no_check(it->buf[1], &len);
    size_t offset = (size_t)kt_obj_small_int_value(it->buf[2]);
    // The stored position is a byte offset, not a character index, so each step of the iteration
    // continues where the last one ended and need not walk from the start.
    if (offset >= len) {
        return KT_OBJ_NULL;
    }
    const uint8_t *p = data + offset;
    bool is_text = kt_obj_is_str(it->buf[1]);
    size_t n = is_text ? (size_t)(utf8_next_char(p) - p) : 1;
    // The offset moves by the whole encoding: for "éa" it goes from 0 to 2 and then to 3, which is
    // the end.
    it->buf[2] = kt_obj_new_small_int((kt_int_t)(offset + n));
    return is_text ? kt_obj_new_str_via_qstr((const char *)p, n) : kt_obj_new_small_int(*p);
}

kt_obj_t str_getiter(kt_obj_t self, kt_obj_iter_buf_t *iter_buf) {
    // Without a buffer from the caller the iterator is allocated. The fields are then set the same
    // way for both, as a caller's buffer gets its type here.
    if (iter_buf == nullptr) {
        iter_buf = kt_obj_malloc(kt_obj_iter_buf_t, &kt_type_polymorph_iter);
    }
    iter_buf->base.type = &kt_type_polymorph_iter;
    iter_buf->buf[0] = KT_OBJ_FROM_PTR((void *)str_it_iternext);
    iter_buf->buf[1] = self;
    iter_buf->buf[2] = kt_obj_new_small_int(0);
    return KT_OBJ_FROM_PTR(iter_buf);
}

// Read-only buffers: str and bytes data is never changed.
kt_int_t str_get_buffer(kt_obj_t self, kt_buffer_info_t *info, kt_uint_t flags) {
    // A nonzero result refuses the request. The cast below drops const, so this refusal is what
    // keeps writers away from shared or read-only data.
    if (flags & KT_BUFFER_WRITE) {
        return 1;
    }
    size_t len;
    info->buf = (void *)kt_obj_str_get_data_no_check(self, &len);
    // The length is in bytes for text as well, so a reader of a str buffer sees its UTF-8
    // encoding.
    info->len = len;
    info->typecode = 'B';
    return 0;
}

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(kt_type_str, KT_QSTR_str, KT_TYPE_FLAG_JSON, make_new, kt_str_make_new, print, kt_str_print,
                         unary_op, str_unary_op, binary_op, kt_obj_str_binary_op, subscr, str_subscr, iter,
                         str_getiter, buffer, str_get_buffer, locals_dict, &kt_str_locals_dict);
// The operator, subscript, iteration and buffer slots are those of str. Where the two types
// differ, the functions look at the type of the object at run time.
KT_DEFINE_CONST_OBJ_TYPE(kt_type_bytes, KT_QSTR_bytes, KT_TYPE_FLAG_NONE, make_new, kt_bytes_make_new, print,
                         kt_str_print, unary_op, str_unary_op, binary_op, kt_obj_str_binary_op, subscr, str_subscr, iter, str_getiter,
                         buffer, str_get_buffer, locals_dict, &kt_bytes_locals_dict);

// ---- Creation ----------------------------------------------------------------------------------

kt_obj_t kt_str_new_trusted(const uint8_t *data, size_t len) {
    // This lookup does not add to the pool, and 0 means that the text is not interned. The UTF-8
    // is not verified here, so callers must pass valid text or, like kt_obj_new_str, check it
    // first.
    qstr q = qstr_find_strn((const char *)data, len);
    if (q != 0) {
        return kt_obj_new_qstr(q);
    }
    return wrap_buffer(&kt_type_str, copy_bytes(data, len), len);
}

kt_obj_t kt_obj_new_str(const char *data, size_t len) {
    // The quick check handles valid text. Only on failure is the slower function called, to raise
    // the error with its details.
    if (!utf8_check((const uint8_t *)data, len)) {
        kt_unicode_check_decodable(KT_ENCODING_UTF8, KT_OBJ_NULL, (const uint8_t *)data, len);
    }
    return kt_str_new_trusted((const uint8_t *)data, len);
}

kt_obj_t kt_obj_new_str_from_cstr(const char *text) { return kt_obj_new_str(text, std::strlen(text)); }

kt_obj_t kt_obj_new_str_copy(const kt_obj_type_t *type, const uint8_t *data, size_t len) {
    if (data == nullptr) {
        kt_obj_str_t *o = kt_obj_malloc(kt_obj_str_t, type);
        o->len = len;
        return KT_OBJ_FROM_PTR(o);
    }
    return wrap_buffer(type, copy_bytes(data, len), len);
}

kt_obj_t kt_obj_new_str_via_qstr(const char *data, size_t len) { return kt_obj_new_qstr(qstr_from_strn(data, len)); }

kt_obj_t kt_obj_new_str_of_type(const kt_obj_type_t *type, const uint8_t *data, size_t len) {
    if (type == &kt_type_str) {
        return kt_str_new_trusted(data, len);
    }
    if (type == &kt_type_bytearray) {
        return new_bytearray(data, len);
    }
    return kt_obj_new_bytes(data, len);
}

kt_obj_t kt_obj_new_str_type_from_vstr(const kt_obj_type_t *type, vstr_t *vstr) {
    size_t len = vstr->len;
    kt_obj_t result;
    // Only text may be replaced by an interned string, as a bytes result must stay an object of
    // its own type.
    qstr q = type == &kt_type_str ? qstr_find_strn(vstr->buf, len) : 0;
    if (q != 0) {
        // A fixed buffer does not belong to the vstr and cannot be taken over, and a bytearray is
        // built by its own constructor. Both cases therefore copy the data.
        result = kt_obj_new_qstr(q);
    } else if (type == &kt_type_bytearray || vstr->fixed_buf) {
        result = kt_obj_new_str_of_type(type, (const uint8_t *)vstr->buf, len);
    } else {
        uint8_t *data = (uint8_t *)vstr->buf;
        // The block is resized to exactly the text plus its NUL unless it already fits. With 3
        // bytes in a block of 16, it shrinks to 4.
        if (vstr->alloc != len + 1) {
            data = (uint8_t *)m_realloc(data, len + 1);
        }
        data[len] = '\0';
        vstr->buf = (char *)data; // still reachable through the vstr while the object is made
        result = wrap_buffer(type, data, len);
        vstr->buf = nullptr; // the object owns the buffer now
    }
    // The pointer is still set when the text was interned or copied, so the buffer is released
    // here. After a takeover it is null and the new object's data is left alone.
    if (vstr->buf != nullptr) {
        vstr_clear(vstr);
    }
    vstr->buf = nullptr;
    vstr->alloc = 0;
    vstr->len = 0;
    return result;
}

kt_obj_t kt_obj_new_str_from_vstr(vstr_t *vstr) {
    // Checking comes before the takeover, so when the error is raised the vstr still has its
    // buffer.
    if (!utf8_check((const uint8_t *)vstr->buf, vstr->len)) {
        kt_unicode_check_decodable(KT_ENCODING_UTF8, KT_OBJ_NULL, (const uint8_t *)vstr->buf, vstr->len);
    }
    return kt_obj_new_str_type_from_vstr(&kt_type_str, vstr);
}

kt_obj_t kt_obj_new_str_from_utf8_vstr(vstr_t *vstr) { return kt_obj_new_str_type_from_vstr(&kt_type_str, vstr); }

kt_obj_t kt_obj_new_bytes_from_vstr(vstr_t *vstr) { return kt_obj_new_str_type_from_vstr(&kt_type_bytes, vstr); }

kt_obj_t kt_obj_new_bytes(const uint8_t *data, size_t len) {
    return wrap_buffer(&kt_type_bytes, copy_bytes(data, len), len);
}

kt_obj_t kt_obj_new_bytes_of_zeros(size_t len) {
    // An empty result shares the constant object and allocates nothing.
    if (len == 0) {
        return kt_const_empty_bytes;
    }
    return wrap_buffer(&kt_type_bytes, (uint8_t *)m_malloc_without_collect(m_size_add(len, 1)), len); // zero-filled
}

// ---- Searching ----

namespace {

// The last occurrence, by Horspool's rule run backwards: after a mismatch the window moves back
// to where the needle's nearest later copy of the window's first byte lines up with it (the
// whole length when the byte is not in the needle past its first position).
const uint8_t *find_last(const uint8_t *haystack, size_t hlen, const uint8_t *needle, size_t nlen) {
    size_t shift[256];
    for (size_t &step : shift) {
        step = nlen;
    }
    // Running downwards lets the smallest position of a repeated byte win, which gives the
    // shortest shift. Position 0 is left out because a shift of 0 would never end the search. The
    // needle must not be empty, which kt_str_find_bytes ensures.
    for (size_t i = nlen - 1; i > 0; --i) {
        shift[needle[i]] = i;
    }
    // The first window ends at the end of the haystack. Looking for "ab" in "abxxb", it starts at
    // 3, where "x" shifts by 2 to 1, then "b" shifts by 1 to 0, where the needle matches.
    for (size_t at = hlen - nlen;;) {
        if (haystack[at] == needle[0] && std::memcmp(haystack + at, needle, nlen) == 0) {
            return haystack + at;
        }
        size_t step = shift[haystack[at]];
        // The offset is unsigned, so a shift beyond the start has to be caught before the
        // subtraction wraps around.
        if (step > at) {
            return nullptr;
        }
        at -= step;
    }
}

} // namespace

const uint8_t *kt_str_find_bytes(const uint8_t *haystack, size_t hlen, const uint8_t *needle, size_t nlen,
                                 bool forward) {
    // Both searches rely on the needle fitting into the haystack: find_last subtracts the lengths
    // without a test of its own.
    if (hlen < nlen) {
        return nullptr;
    }
    // An empty needle matches at once, at the start when searching forward and at the very end
    // when searching backward.
    if (nlen == 0) {
        return forward ? haystack : haystack + hlen;
    }
    if (forward) {
        return (const uint8_t *)memmem(haystack, hlen, needle, nlen);
    }
    return find_last(haystack, hlen, needle, nlen);
}

// ---- Values like self (shared by the methods) ----

kt_obj_t kt_str_native(kt_obj_t o) {
    // Interned strings, small integers and objects of built-in types need no unwrapping, so they
    // leave early.
    if (!kt_obj_is_obj(o) || !kt_obj_is_instance_type(kt_obj_get_type(o))) {
        return o;
    }
    kt_obj_t native = kt_obj_cast_to_native_base(o, &kt_type_str);
    if (native == KT_OBJ_NULL) {
        native = kt_obj_cast_to_native_base(o, &kt_type_bytes);
    }
    if (native == KT_OBJ_NULL && &kt_type_bytearray != nullptr) {
        native = kt_obj_cast_to_native_base(o, &kt_type_bytearray);
    }
    // Returning the object itself signals that nothing was unwrapped, and kt_obj_str_get_data
    // depends on that to detect failure.
    return native == KT_OBJ_NULL ? o : native;
}

namespace {

// Results are plain str or bytes whatever subclass the operand was an instance of.
const kt_obj_type_t *result_type(kt_obj_t self) { return kt_obj_get_type(kt_str_native(self)); }

} // namespace

kt_obj_t kt_str_new_like(kt_obj_t self, const uint8_t *data, size_t len) {
    return kt_obj_new_str_of_type(result_type(self), data, len);
}

kt_obj_t kt_str_new_like_from_vstr(kt_obj_t self, vstr_t *vstr) {
    return kt_obj_new_str_type_from_vstr(result_type(self), vstr);
}

kt_obj_t kt_str_empty_like(kt_obj_t self) {
    const kt_obj_type_t *type = result_type(self);
    if (type == &kt_type_str) {
        return kt_obj_new_qstr(KT_QSTR_);
    }
    if (type == &kt_type_bytes) {
        return kt_const_empty_bytes;
    }
    // A bytearray can be changed by its holder, so it gets a new object each time and not a shared
    // empty one.
    return kt_obj_new_str_of_type(type, nullptr, 0);
}

const uint8_t *kt_str_self_data(kt_obj_t self, size_t *len) {
    self = kt_str_native(self);
    // str and bytes keep their data in kt_obj_str_t. A bytearray goes through the buffer interface
    // instead, because its fields must not be read as those of a string.
    if (kt_obj_is_qstr(self) || !kt_str_is_bytearray(self)) {
        return (const uint8_t *)kt_obj_str_get_data_no_check(self, len);
    }
    kt_buffer_info_t info;
    kt_get_buffer_raise(self, &info, KT_BUFFER_READ);
    *len = info.len;
    return (const uint8_t *)info.buf;
}

const uint8_t *kt_str_arg_data(kt_obj_t self, kt_obj_t arg, size_t *len) {
    arg = kt_str_native(arg);
    bool self_is_text = kt_obj_is_str(self);
    // Text goes only with text and bytes only with bytes-like classes, so searching a str for a
    // bytes value raises TypeError. self is tested as passed, so an instance of a str subclass
    // must be unwrapped by the caller first.
    if (self_is_text ? !kt_obj_is_str(arg) : !kt_str_is_bytes_like_class(arg)) {
        kt_raise_str_implicit_conversion(arg);
    }
    return kt_str_self_data(arg, len);
}

// ---- Access ------------------------------------------------------------------------------------

bool kt_obj_is_str_or_bytes(kt_obj_t o) {
    // Words that are not objects are ruled out before the type is used, so any value may be
    // passed.
    return kt_obj_is_qstr(o) || (kt_obj_is_obj(o) && uses_str_binary_op(kt_obj_get_type(o)));
}

void kt_raise_str_implicit_conversion(kt_obj_t o) {
    qstr target = kt_obj_is_str(o) ? KT_QSTR_bytes : KT_QSTR_str;
    kt_raise_TypeError_varg(KT_ERROR_TEXT("can't convert '%q' object to %q implicitly"), kt_obj_get_type_qstr(o),
                            target);
}

const char *kt_obj_str_get_data_no_check(kt_obj_t self, size_t *len) {
    // Any object that is not an interned string is read as kt_obj_str_t without a test, so the
    // caller must have established that it is str or bytes.
    if (kt_obj_is_qstr(self)) {
        return qstr_data(kt_obj_qstr_value(self), len);
    }
    *len = str_obj(self)->len;
    return (const char *)str_obj(self)->data;
}

const char *kt_obj_str_get_data(kt_obj_t self, size_t *len) {
    if (!kt_obj_is_str_or_bytes(self)) {
        kt_obj_t native = kt_str_native(self);
        // Unwrapping may also produce a bytearray, which is refused here because its data cannot
        // be read through kt_obj_str_t. The error names the class of the original object.
        if (native == self || !kt_obj_is_str_or_bytes(native)) {
            kt_raise_str_implicit_conversion(self);
        }
        self = native;
    }
    return kt_obj_str_get_data_no_check(self, len);
}

const char *kt_obj_str_get_str(kt_obj_t self) {
    size_t len;
    // The length is dropped, so C string functions will see a text with a NUL inside it as ending
    // there.
    return kt_obj_str_get_data(self, &len); // the data is always followed by a NUL
}

qstr kt_obj_str_get_qstr(kt_obj_t self) {
    if (kt_obj_is_qstr(self)) {
        return kt_obj_qstr_value(self);
    }
    // Bytes and instances of subclasses are refused here, whereas kt_obj_str_intern_checked
    // accepts both.
    if (!kt_obj_is_exact_type(self, &kt_type_str)) {
        kt_raise_str_implicit_conversion(self);
    }
    return qstr_from_strn((const char *)str_obj(self)->data, str_obj(self)->len);
}

kt_obj_t kt_obj_str_intern_checked(kt_obj_t self) {
    size_t len;
    const char *data = kt_obj_str_get_data(self, &len);
    return kt_obj_new_qstr(qstr_from_strn(data, len));
}

size_t kt_obj_str_get_hash(kt_obj_t self) {
    if (kt_obj_is_qstr(self)) {
        return qstr_hash(kt_obj_qstr_value(self));
    }
    kt_obj_str_t *s = str_obj(self);
    // Zero marks a hash not yet computed, and real hashes run from 1 to 255. The result is stored
    // in the object, so a read-only object must already carry its hash or this write would fail.
    if (s->hash == 0) {
        s->hash = qstr_compute_hash((const char *)s->data, s->len);
    }
    return s->hash;
}

bool kt_obj_str_equal(kt_obj_t a, kt_obj_t b) {
    if (kt_obj_is_qstr(a) && kt_obj_is_qstr(b)) {
        return a == b; // one number per distinct text
    }
    // The stored hash is read directly and may be 0, in which case the bytes decide. Different
    // hashes prove the texts different, but equal ones prove nothing with only 255 possible
    // values.
    size_t ha = kt_obj_is_qstr(a) ? qstr_hash(kt_obj_qstr_value(a)) : str_obj(a)->hash;
    size_t hb = kt_obj_is_qstr(b) ? qstr_hash(kt_obj_qstr_value(b)) : str_obj(b)->hash;
    if (ha != 0 && hb != 0 && ha != hb) {
        return false;
    }
    size_t la, lb;
    const char *da = kt_obj_str_get_data_no_check(a, &la);
    const char *db = kt_obj_str_get_data_no_check(b, &lb);
    // Only the bytes are compared, not the types: "a" and b"a" count as equal here, so callers
    // that must tell them apart have to check the types.
    return la == lb && std::memcmp(da, db, la) == 0;
}

// ---- Positions ---------------------------------------------------------------------------------

const uint8_t *str_index_to_ptr(const kt_obj_type_t *type, const uint8_t *data, size_t len, kt_obj_t index,
                                bool is_slice) {
    // Outside str an item is one byte, so the index is itself the offset and no walk is needed.
    if (type != &kt_type_str) {
        return data + kt_get_index(type, len, index, is_slice);
    }
    kt_int_t i;
    if (kt_obj_is_small_int(index)) {
        i = kt_obj_small_int_value(index);
    } else if (!kt_obj_get_index_maybe(index, &i)) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("string indices must be integers, not %s"), kt_obj_get_type_str(index));
    }
    const uint8_t *top = data + len;
    const uint8_t *p;
    if (i >= 0) {
        // Characters vary in size, so the position is found by stepping from the start, and the
        // cost grows with the index. Running out of text leaves i above 0.
        for (p = data; i > 0; --i) {
            if (p >= top) {
                break;
            }
            p = utf8_next_char(p);
        }
        // A plain index must land on a character, while a slice bound may also be the end. For
        // "é", index 1 reaches the end with i at 0: a slice gets that pointer, an index falls
        // through to the error.
        if (p < top || (is_slice && i == 0)) {
            return p;
        }
        if (is_slice) {
            return top;
        }
    } else {
        p = top;
        // Negative indices step back from the end one character at a time. In "aé", -2 moves from
        // byte 3 to 1 to 0 and succeeds. For -3 the start is reached with i at -1, so a slice gets
        // the start and an index raises.
        for (; i < 0; ++i) {
            if (p == data) {
                break;
            }
            do {
                --p;
            } while (p > data && utf8_is_continuation(*p));
        }
        if (i == 0) {
            return p;
        }
        if (is_slice) {
            return data;
        }
    }
    kt_raise_IndexError(KT_ERROR_TEXT("string index out of range"));
}

// ---- The binary operation ----------------------------------------------------------------------

kt_obj_t kt_obj_str_binary_op(kt_binary_op_t op, kt_obj_t lhs, kt_obj_t rhs) {
    // Strings are immutable, so an in-place operator is just the plain one. The offset works only
    // while both groups of operators are listed in the same order.
    if (op >= KT_BINARY_OP_INPLACE_OR && op <= KT_BINARY_OP_INPLACE_POWER) {
        op = (kt_binary_op_t)(op + (KT_BINARY_OP_OR - KT_BINARY_OP_INPLACE_OR));
    }
    // Formatting and repetition take a right operand that need not be text or bytes, so they are
    // handled before that operand is converted.
    if (op == KT_BINARY_OP_MODULO) {
        return kt_str_modulo_format(lhs, rhs);
    }
    size_t lhs_len;
    const uint8_t *lhs_data = (const uint8_t *)kt_obj_str_get_data_no_check(lhs, &lhs_len);
    if (op == KT_BINARY_OP_MULTIPLY) {
        return repeat(lhs, lhs_data, lhs_len, rhs);
    }
    const uint8_t *rhs_data;
    size_t rhs_len;
    rhs = kt_str_native(rhs); // an instance of a subclass takes part as the text it holds
    bool lhs_is_text = kt_obj_is_str(lhs);
    if (lhs_is_text ? kt_obj_is_str(rhs) : kt_obj_is_exact_type(rhs, &kt_type_bytes)) {
        rhs_data = (const uint8_t *)kt_obj_str_get_data_no_check(rhs, &rhs_len);
    } else if (lhs_is_text) {
        // A membership test with something other than text raises at once. The other operators
        // return KT_OBJ_NULL.
        if (op == KT_BINARY_OP_CONTAINS) {
            kt_raise_str_implicit_conversion(rhs);
        }
        return KT_OBJ_NULL;
    } else {
        // bytes take any other readable buffer, but never text (which has a buffer too)
        kt_buffer_info_t info;
        if (kt_obj_is_str(rhs) || !kt_get_buffer(rhs, &info, KT_BUFFER_READ)) {
            return KT_OBJ_NULL;
        }
        rhs_data = (const uint8_t *)info.buf;
        rhs_len = info.len;
    }
    switch (op) {
        case KT_BINARY_OP_LESS:
        case KT_BINARY_OP_MORE:
        case KT_BINARY_OP_EQUAL:
        case KT_BINARY_OP_LESS_EQUAL:
        case KT_BINARY_OP_MORE_EQUAL:
            // Comparing UTF-8 byte by byte gives the same order as comparing code points, so text
            // needs no decoding.
            return kt_obj_new_bool(kt_seq_cmp_bytes(op, lhs_data, lhs_len, rhs_data, rhs_len));
        case KT_BINARY_OP_ADD:
            return concatenate(lhs, lhs_data, lhs_len, rhs, rhs_data, rhs_len);
        case KT_BINARY_OP_CONTAINS:
            // The left operand is the container. A byte search also works for text, because in
            // UTF-8 a valid non-empty needle can match only at the start of a character.
            return kt_obj_new_bool(kt_str_find_bytes(lhs_data, lhs_len, rhs_data, rhs_len, true) != nullptr);
        default:
            return KT_OBJ_NULL;
    }
}
