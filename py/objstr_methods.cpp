// The methods of str and bytes (bytearray shares the bytes ones) and their method tables.
//
// Results that are text are cut only at code-point boundaries, so no method makes invalid
// UTF-8: a needle that is itself valid UTF-8 can only match where a code point starts.

#include <cstring>

#include "py/argcheck.h"
#include "py/misc.h"
#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objint.h"
#include "py/objlist.h"
#include "py/objstr_internal.h"
#include "py/objtuple.h"
#include "py/objtype.h"
#include "py/runtime.h"
#include "py/sequence.h"
#include "py/unicode.h"
#include "py/vstr.h"

namespace {

// The default set of strip_generic. Its six characters are all ASCII, so the one array serves text
// and bytes, and a wider space such as U+00A0 stays unless the caller passes it.
const char whitespace[] = " \t\n\r\v\f";

// A borrowed look at a value's bytes: it owns nothing and does not keep the object alive. The
// length counts bytes for text too, so it is not what len() gives for a string with multi-byte
// characters.
struct text_view {
    const uint8_t *data;
    size_t len;
    const uint8_t *top() const { return data + len; }
};

text_view self_view(kt_obj_t self) {
    text_view v;
    v.data = kt_str_self_data(self, &v.len);
    return v;
}

// Raises for an argument of the wrong class, so callers can use the view without a check of their
// own.
text_view arg_view(kt_obj_t self, kt_obj_t arg) {
    text_view v;
    v.data = kt_str_arg_data(self, arg, &v.len);
    return v;
}

// Needs start <= stop, since the difference is cast to an unsigned size. When self is text both
// pointers must lie on code-point boundaries, because the bytes between them become a str as they
// stand.
kt_obj_t piece(kt_obj_t self, const uint8_t *start, const uint8_t *stop) {
    return kt_str_new_like(self, start, (size_t)(stop - start));
}

// The next code point (text) or byte (bytes) after p.
const uint8_t *step_forward(bool is_text, const uint8_t *p) { return is_text ? utf8_next_char(p) : p + 1; }

// The start of the code point (text) or byte before p.
const uint8_t *step_back(bool is_text, const uint8_t *start, const uint8_t *p) {
    // The first step is unconditional, so the caller must ensure p > start.
    --p;
    // Goes back over continuation bytes to the lead byte: from the end of "é" (c3 a9) it passes a9
    // and stops at c3. The p > start test keeps the walk inside the range.
    while (is_text && p > start && utf8_is_continuation(*p)) {
        --p;
    }
    return p;
}

// The needle of find, index, count and their right-hand forms: self's class, or for a bytes
// self a single byte value.
text_view needle_view(kt_obj_t self, kt_obj_t sub, uint8_t *byte) {
    // A str self never takes this branch, so an integer needle for text reaches arg_view and gets
    // its TypeError.
    if (!kt_obj_is_str(self) && (kt_obj_is_small_int(sub) || kt_obj_is_exact_type(sub, &kt_type_int))) {
        kt_int_t v = kt_obj_get_int(sub);
        // Must come before the narrowing cast, which would turn 256 into 0 and search for the
        // wrong byte.
        if (v < 0 || v > 255) {
            kt_raise_ValueError(KT_ERROR_TEXT("bytes value out of range"));
        }
        *byte = (uint8_t)v;
        // The view points at the caller's variable, which therefore has to outlive every use of
        // the needle.
        return {byte, 1};
    }
    return arg_view(self, sub);
}

// The [start, end) range of args[first], args[first + 1] (None or absent: the whole text).
void resolve_range(kt_obj_t self, const text_view &v, size_t n_args, const kt_obj_t *args, size_t first,
                   const uint8_t **start, const uint8_t **end) {
    // The type is passed along because an index counts code points in text but bytes in bytes, so
    // the same number can lead to different offsets.
    const kt_obj_type_t *type = kt_obj_get_type(self);
    *start = v.data;
    *end = v.top();
    // The two bounds are tested separately, so a None start can go with a given end. Nothing here
    // orders them: a start of 3 with an end of 1 leaves *end before *start, and callers must test
    // for that before they subtract.
    if (n_args > first && args[first] != kt_const_none) {
        *start = str_index_to_ptr(type, v.data, v.len, args[first], true);
    }
    if (n_args > first + 1 && args[first + 1] != kt_const_none) {
        *end = str_index_to_ptr(type, v.data, v.len, args[first + 1], true);
    }
}

// The one search behind find, rfind, index and rindex. args holds self, the needle and then the
// optional start and end, which is why resolve_range begins at index 2.
kt_obj_t find_generic(size_t n_args, const kt_obj_t *args, bool forward, bool raise_if_missing) {
    kt_obj_t self = args[0];
    text_view v = self_view(self);
    // Storage for an integer needle; it is declared here so that it lives until the search is
    // done.
    uint8_t byte;
    text_view needle = needle_view(self, args[1], &byte);
    const uint8_t *start, *end;
    resolve_range(self, v, n_args, args, 2, &start, &end);
    const uint8_t *p = nullptr;
    // With the bounds reversed nothing is found, not even an empty needle, and the length cast
    // below would wrap round to a huge size.
    if (end >= start) {
        p = kt_str_find_bytes(start, (size_t)(end - start), needle.data, needle.len, forward);
    }
    if (p == nullptr) {
        if (raise_if_missing) {
            kt_raise_ValueError(KT_ERROR_TEXT("substring not found"));
        }
        return kt_obj_new_small_int(-1);
    }
    // The index counts from the beginning of the whole value, not from start. For text the byte
    // offset is turned into code points: in "aéb" the "b" lies at byte 3 but has index 2.
    size_t index = kt_obj_is_str(self) ? utf8_ptr_to_index(v.data, p) : (size_t)(p - v.data);
    return kt_obj_new_int_from_uint((kt_uint_t)index);
}

// The first flag picks the direction, the second whether a miss raises ValueError or gives -1.
kt_obj_t str_find(size_t n_args, const kt_obj_t *args) { return find_generic(n_args, args, true, false); }
kt_obj_t str_rfind(size_t n_args, const kt_obj_t *args) { return find_generic(n_args, args, false, false); }
kt_obj_t str_index(size_t n_args, const kt_obj_t *args) { return find_generic(n_args, args, true, true); }
kt_obj_t str_rindex(size_t n_args, const kt_obj_t *args) { return find_generic(n_args, args, false, true); }

kt_obj_t str_count(size_t n_args, const kt_obj_t *args) {
    kt_obj_t self = args[0];
    bool is_text = kt_obj_is_str(self);
    text_view v = self_view(self);
    uint8_t byte;
    text_view needle = needle_view(self, args[1], &byte);
    const uint8_t *start, *end;
    resolve_range(self, v, n_args, args, 2, &start, &end);
    // Reversed bounds count nothing, so even an empty needle gives 0 here and not 1.
    if (end < start) {
        return kt_obj_new_small_int(0);
    }
    size_t n = 0;
    // An empty needle matches before each unit and once at the end, so "abc" gives 3 + 1 = 4. It
    // needs its own branch because the loop below advances by the needle's length and would never
    // move.
    if (needle.len == 0) {
        n = (is_text ? utf8_charlen(start, (size_t)(end - start)) : (size_t)(end - start)) + 1;
    } else {
        const uint8_t *p = start;
        while ((p = kt_str_find_bytes(p, (size_t)(end - p), needle.data, needle.len, true)) != nullptr) {
            ++n;
            // Skips the whole match, so matches do not overlap: "aa" occurs twice in "aaaa", not
            // three times.
            p += needle.len;
        }
    }
    return kt_obj_new_int_from_uint((kt_uint_t)n);
}

// Works in two passes over the items: the first checks the classes and adds up the lengths, the
// second copies into a buffer of exactly that size.
kt_obj_t str_join(kt_obj_t self, kt_obj_t iterable) {
    text_view sep = self_view(self);
    // The items are read twice, but an iterator can be drained only once, so whatever is not
    // exactly a list or tuple is collected into a list first.
    if (!kt_obj_is_exact_type(iterable, &kt_type_list) && !kt_obj_is_exact_type(iterable, &kt_type_tuple)) {
        kt_obj_t list = kt_obj_new_list(0, nullptr);
        kt_obj_iter_buf_t iter_buf;
        kt_obj_t iter = kt_getiter(iterable, &iter_buf);
        kt_obj_t item;
        while ((item = kt_iternext(iter)) != KT_OBJ_NULL) {
            kt_obj_list_append(list, item);
        }
        iterable = list;
    }
    size_t n;
    kt_obj_t *items;
    kt_obj_get_array(iterable, &n, &items);
    bool is_text = kt_obj_is_str(self);
    size_t total = 0;
    for (size_t i = 0; i < n; ++i) {
        kt_obj_t item = kt_str_native(items[i]);
        // Text joins only text, while bytes and bytearray items may be mixed. The check covers
        // every item before the output is allocated.
        if (is_text ? !kt_obj_is_str(item) : !kt_str_is_bytes_like_class(item)) {
            kt_raise_TypeError(KT_ERROR_TEXT("join expects a list of str/bytes objects consistent with self object"));
        }
        size_t len;
        kt_str_self_data(items[i], &len);
        // The separator is counted from the second item on: ", " between "a", "b" and "c" makes 1
        // + 3 + 3 = 7.
        total += len + (i != 0 ? sep.len : 0);
    }
    // A single item of self's own class is the result as it is, with no buffer built. A bytearray
    // item under a bytes self does not qualify, since the result must be bytes; it goes through
    // the copy below.
    if (n == 1 && kt_obj_get_type(items[0]) == kt_obj_get_type(self)) {
        return kt_str_unchanged(items[0]);
    }
    vstr_t out;
    // The length is set here and not adjusted later, so the loop below must write exactly total
    // bytes. With no items that is zero and the result is empty.
    vstr_init_len(&out, total);
    char *p = out.buf;
    for (size_t i = 0; i < n; ++i) {
        if (i != 0) {
            std::memcpy(p, sep.data, sep.len);
            p += sep.len;
        }
        size_t len;
        const uint8_t *data = kt_str_self_data(items[i], &len);
        std::memcpy(p, data, len);
        p += len;
    }
    return kt_str_new_like_from_vstr(self, &out);
}

// A separator argument, which must not be empty.
text_view separator_view(kt_obj_t self, kt_obj_t sep_obj) {
    text_view sep = arg_view(self, sep_obj);
    // An empty separator would keep str_split from ever advancing and make str_rsplit divide by
    // zero, so it is refused before either uses it.
    if (sep.len == 0) {
        kt_raise_ValueError(KT_ERROR_TEXT("empty separator"));
    }
    return sep;
}

// The separator (None: runs of whitespace) and the most splits (negative: no limit) of split
// and rsplit, by position or keyword.
void split_args(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args, kt_obj_t *sep, kt_int_t *maxsplit) {
    // The order of the entries gives both the positional order and the indices used on vals below.
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_sep, KT_ARG_OBJ, {.u_obj = kt_const_none}},
        {KT_QSTR_maxsplit, KT_ARG_INT, {.u_int = -1}},
    };
    kt_arg_val_t vals[KT_ARRAY_SIZE(allowed)];
    // Self is args[0] and is no parameter of the table, so both the count and the pointer skip it.
    kt_arg_parse_all(n_args - 1, args + 1, kw_args, KT_ARRAY_SIZE(allowed), allowed, vals);
    *sep = vals[0].u_obj;
    *maxsplit = vals[1].u_int;
}

// The pieces between runs of whitespace, from the left or (backward) from the right; after
// splits pieces the rest, its inner whitespace kept, is the last piece.
void split_whitespace(kt_obj_t self, const text_view &v, kt_int_t splits, bool backward, kt_obj_t result) {
    // Whitespace is tested byte by byte for text as well. ASCII whitespace never occurs inside a
    // multi-byte UTF-8 sequence, so cuts made there fall on code-point boundaries.
    const uint8_t *start = v.data, *top = v.top();
    // Drops the whitespace at the end where the work begins, so no empty first piece arises and a
    // value of nothing but whitespace gives an empty list.
    while (start < top && unichar_isspace(backward ? top[-1] : *start)) {
        backward ? --top : ++start;
    }
    while (start < top) {
        // With the splits used up, the rest goes out whole, including whitespace at its far end: "
        // a b  c " with one split gives "a" and "b  c ".
        if (splits == 0) {
            kt_obj_list_append(result, piece(self, start, top));
            return;
        }
        if (backward) {
            // Going backward the pieces are appended last one first; the caller has to reverse the
            // list.
            const uint8_t *q = top;
            while (q > start && !unichar_isspace(q[-1])) {
                --q;
            }
            kt_obj_list_append(result, piece(self, q, top));
            top = q;
            // The whole run is skipped before the loop tests again, so a value that ends in this
            // run adds no empty piece.
            while (top > start && unichar_isspace(top[-1])) {
                --top;
            }
        } else {
            const uint8_t *q = start;
            while (q < top && !unichar_isspace(*q)) {
                ++q;
            }
            kt_obj_list_append(result, piece(self, start, q));
            start = q;
            while (start < top && unichar_isspace(*start)) {
                ++start;
            }
        }
        // A negative count is left alone and so never reaches zero, which is how it means no
        // limit.
        if (splits > 0) {
            --splits;
        }
    }
}

kt_obj_t str_split(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    kt_obj_t self = args[0], sep_obj;
    kt_int_t splits;
    split_args(n_args, args, kw_args, &sep_obj, &splits);
    text_view v = self_view(self);
    kt_obj_t result = kt_obj_new_list(0, nullptr);
    // The two modes treat neighbours differently: whitespace runs count as one gap, while each
    // explicit separator cuts, so ",a," split at "," gives "", "a" and "".
    if (sep_obj == kt_const_none) {
        split_whitespace(self, v, splits, false, result);
        return result;
    }
    text_view sep = separator_view(self, sep_obj);
    const uint8_t *p = v.data, *top = v.top();
    for (;;) {
        // Once no splits remain the search is skipped and the null sends the rest out as the last
        // piece: "a,b,c" with one split gives "a" and "b,c". An empty value takes the same way and
        // gives one empty piece.
        const uint8_t *q = splits != 0 ? kt_str_find_bytes(p, (size_t)(top - p), sep.data, sep.len, true) : nullptr;
        if (q == nullptr) {
            kt_obj_list_append(result, piece(self, p, top));
            return result;
        }
        kt_obj_list_append(result, piece(self, p, q));
        p = q + sep.len;
        if (splits > 0) {
            --splits;
        }
    }
}

kt_obj_t str_rsplit(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    kt_obj_t self = args[0], sep_obj;
    kt_int_t maxsplit;
    split_args(n_args, args, kw_args, &sep_obj, &maxsplit);
    if (maxsplit < 0) {
        return str_split(n_args, args, kw_args);
    }
    text_view v = self_view(self);
    if (sep_obj == kt_const_none) {
        kt_obj_t result = kt_obj_new_list(0, nullptr);
        split_whitespace(self, v, maxsplit, true, result);
        // The backward split appended the pieces from right to left; reversing the items in place
        // restores reading order.
        kt_obj_list_t *list = (kt_obj_list_t *)KT_OBJ_TO_PTR(result);
        kt_seq_reverse(list->items, list->len);
        return result;
    }
    text_view sep = separator_view(self, sep_obj);
    // Never more slots than the text can hold separators.
    size_t slots = (size_t)maxsplit < v.len / sep.len ? (size_t)maxsplit + 1 : v.len / sep.len + 1;
    // The list is made at its full length and filled from the back, so no reversal is needed.
    // "a,b,c" with one split gets two slots: "c" goes into slot 1 and the rest, "a,b", into slot
    // 0.
    kt_obj_t result = kt_obj_new_list(slots, nullptr);
    kt_obj_list_t *list = (kt_obj_list_t *)KT_OBJ_TO_PTR(result);
    size_t free_slot = slots - 1;
    const uint8_t *last = v.top();
    // Slot 0 is never filled in the loop, as it is kept for the remainder; this also enforces the
    // limit, since there is one slot more than there may be splits.
    while (free_slot > 0) {
        const uint8_t *q = kt_str_find_bytes(v.data, (size_t)(last - v.data), sep.data, sep.len, false);
        if (q == nullptr) {
            break;
        }
        list->items[free_slot--] = piece(self, q + sep.len, last);
        // The next search ends where this separator began, so matches do not overlap.
        last = q;
    }
    list->items[free_slot] = piece(self, v.data, last);
    // Fewer separators than slots leave a gap at the front. "ab,c" with three splits has four
    // slots and fills only 2 and 3; those two move down to 0 and 1 and the length becomes 2. The
    // ranges can overlap, hence memmove.
    if (free_slot != 0) {
        std::memmove(list->items, list->items + free_slot, (slots - free_slot) * sizeof(kt_obj_t));
        list->len = slots - free_slot;
    }
    return result;
}

// The length of the line ending at p, or 0. Bytes end lines at LF, CR and CR LF; text also at
// VT, FF, the file, group and record separators, NEL and the line and paragraph separators.
size_t line_ending(bool is_text, const uint8_t *p, const uint8_t *top) {
    // Reads *p at once, so the caller must ensure p < top.
    switch (*p) {
        case '\n':
            return 1;
        case '\r':
            // CR LF counts as one ending of two bytes; taken apart it would add an empty line. The
            // bound comes first because a CR may be the last byte.
            return p + 1 < top && p[1] == '\n' ? 2 : 1;
        case '\v':
        case '\f':
        case 0x1c:
        case 0x1d:
        case 0x1e:
            return is_text ? 1 : 0;
        case 0xc2:
            // p[1] needs no bound check because is_text is tested first, and in valid UTF-8 the
            // lead byte c2 is always followed by one more byte. The same holds for the two bytes
            // after e2 below.
            return is_text && p[1] == 0x85 ? 2 : 0;
        case 0xe2:
            return is_text && p[1] == 0x80 && (p[2] == 0xa8 || p[2] == 0xa9) ? 3 : 0;
        default:
            return 0;
    }
}

kt_obj_t str_splitlines(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_keepends, KT_ARG_BOOL, {.u_bool = false}},
    };
    kt_arg_val_t vals[KT_ARRAY_SIZE(allowed)];
    kt_arg_parse_all(n_args - 1, args + 1, kw_args, KT_ARRAY_SIZE(allowed), allowed, vals);
    bool keepends = vals[0].u_bool;
    kt_obj_t self = args[0];
    bool is_text = kt_obj_is_str(self);
    text_view v = self_view(self);
    kt_obj_t result = kt_obj_new_list(0, nullptr);
    const uint8_t *p = v.data, *top = v.top();
    // The loop ends as soon as the text is used up, so a final line ending adds no empty line:
    // "a\n" gives just "a", and an empty value gives an empty list. An empty line in the middle is
    // kept.
    while (p < top) {
        const uint8_t *q = p;
        size_t ending = 0;
        // The scan may go byte by byte even in text, since no continuation byte matches a case of
        // line_ending. If it runs to the top, ending was last set to 0, so an unterminated last
        // line gets no ending added.
        while (q < top && (ending = line_ending(is_text, q, top)) == 0) {
            ++q;
        }
        kt_obj_list_append(result, piece(self, p, keepends ? q + ending : q));
        p = q + ending;
    }
    return result;
}

// The one test behind startswith and endswith; the optional start and end narrow the range that
// the affix must fit into.
kt_obj_t affix_test(size_t n_args, const kt_obj_t *args, bool at_end) {
    kt_obj_t self = args[0];
    text_view v = self_view(self);
    const kt_obj_type_t *type = kt_obj_get_type(self);
    const uint8_t *start = v.data, *end = v.top();
    if (n_args > 3 && args[3] != kt_const_none) {
        end = str_index_to_ptr(type, v.data, v.len, args[3], true);
    }
    if (n_args > 2 && args[2] != kt_const_none) {
        start = str_index_to_ptr(type, v.data, v.len, args[2], true);
    }
    // Keeps the unsigned length from wrapping when the bounds are reversed.
    size_t range = end > start ? (size_t)(end - start) : 0;
    size_t n_candidates = 1;
    kt_obj_t *candidates = const_cast<kt_obj_t *>(&args[1]);
    // With a tuple one matching entry is enough, and an empty tuple gives False because the loop
    // does not run.
    if (kt_obj_is_exact_type(args[1], &kt_type_tuple)) {
        kt_obj_tuple_get(args[1], &n_candidates, &candidates);
    }
    for (size_t i = 0; i < n_candidates; ++i) {
        size_t len;
        const char *affix = kt_obj_str_get_data(candidates[i], &len);
        // The length test must come first: it keeps memcmp inside the range and start + range -
        // len from going below start. For "hello" and the suffix "lo" the comparison begins at 0 +
        // 5 - 2 = 3.
        if (len <= range && std::memcmp(at_end ? start + range - len : start, affix, len) == 0) {
            return kt_const_true;
        }
    }
    return kt_const_false;
}

kt_obj_t str_startswith(size_t n_args, const kt_obj_t *args) { return affix_test(n_args, args, false); }
kt_obj_t str_endswith(size_t n_args, const kt_obj_t *args) { return affix_test(n_args, args, true); }

kt_obj_t remove_affix(kt_obj_t self, kt_obj_t affix_obj, bool at_end) {
    text_view v = self_view(self);
    text_view affix = arg_view(self, affix_obj);
    // The order matters again: an affix longer than the value is ruled out before memcmp reads or
    // the end pointer is moved back. At most one occurrence is removed.
    if (affix.len == 0 || affix.len > v.len ||
        std::memcmp(at_end ? v.top() - affix.len : v.data, affix.data, affix.len) != 0) {
        return kt_str_unchanged(self);
    }
    return at_end ? piece(self, v.data, v.top() - affix.len) : piece(self, v.data + affix.len, v.top());
}

kt_obj_t str_removeprefix(kt_obj_t self, kt_obj_t prefix) { return remove_affix(self, prefix, false); }
kt_obj_t str_removesuffix(kt_obj_t self, kt_obj_t suffix) { return remove_affix(self, suffix, true); }

// Whether the code point (text) or byte at [p, next) is one of the set's.
bool in_strip_set(const text_view &set, const uint8_t *p, const uint8_t *next) {
    // The set is the haystack and the character the needle. A whole code point can match only at a
    // code-point start of the set, so parts of two neighbouring characters never count. An empty
    // set contains nothing, so nothing is stripped.
    return kt_str_find_bytes(set.data, set.len, p, (size_t)(next - p), true) != nullptr;
}

kt_obj_t strip_generic(size_t n_args, const kt_obj_t *args, bool left, bool right) {
    kt_obj_t self = args[0];
    bool is_text = kt_obj_is_str(self);
    text_view v = self_view(self);
    text_view set = {(const uint8_t *)whitespace, sizeof(whitespace) - 1};
    // A given set replaces the whitespace instead of adding to it.
    if (n_args > 1 && args[1] != kt_const_none) {
        set = arg_view(self, args[1]);
    }
    const uint8_t *start = v.data, *end = v.top();
    while (left && start < end) {
        const uint8_t *next = step_forward(is_text, start);
        if (!in_strip_set(set, start, next)) {
            break;
        }
        start = next;
    }
    // The right side stops at the start left by the loop above, so the two ends cannot cross even
    // if every character is in the set.
    while (right && end > start) {
        const uint8_t *prev = step_back(is_text, start, end);
        if (!in_strip_set(set, prev, end)) {
            break;
        }
        end = prev;
    }
    if (start == end) {
        return kt_str_empty_like(self);
    }
    // Nothing was stripped, so no new value is built unless self is mutable.
    if (start == v.data && end == v.top()) {
        return kt_str_unchanged(self);
    }
    return piece(self, start, end);
}

kt_obj_t str_strip(size_t n_args, const kt_obj_t *args) { return strip_generic(n_args, args, true, true); }
kt_obj_t str_lstrip(size_t n_args, const kt_obj_t *args) { return strip_generic(n_args, args, true, false); }
kt_obj_t str_rstrip(size_t n_args, const kt_obj_t *args) { return strip_generic(n_args, args, false, true); }

kt_obj_t str_format_method(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    return kt_obj_str_format(n_args, args, kw_args);
}

// The fields are looked up in the dict itself, not in a copy.
kt_obj_t str_format_map(kt_obj_t self, kt_obj_t mapping) {
    return kt_obj_str_format(1, &self, &kt_obj_dict_self(mapping)->map);
}

// Where the next replacement goes: after every code point (text) or byte for an empty old.
const uint8_t *next_match(bool is_text, const uint8_t *p, const uint8_t *top, const text_view &old,
                          bool at_start) {
    // An empty old matches at p the first time and from then on one unit further, until p is at
    // the top. In "ab" that gives offsets 0, 1 and 2, so replacing with "-" makes "-a-b-"; an
    // empty value still has its one match at 0.
    if (old.len == 0) {
        if (at_start) {
            return p;
        }
        return p < top ? step_forward(is_text, p) : nullptr;
    }
    return kt_str_find_bytes(p, (size_t)(top - p), old.data, old.len, true);
}

kt_obj_t str_replace(size_t n_args, const kt_obj_t *args) {
    kt_obj_t self = args[0];
    bool is_text = kt_obj_is_str(self);
    text_view v = self_view(self);
    text_view old = arg_view(self, args[1]);
    text_view repl = arg_view(self, args[2]);
    kt_int_t max = n_args > 3 ? kt_obj_get_int(args[3]) : -1;
    // A value shorter than old cannot contain it, so the passes are skipped.
    if (max == 0 || v.len < old.len) {
        return kt_str_unchanged(self);
    }
    size_t limit = max < 0 ? SIZE_MAX : (size_t)max;
    // First pass: count; second: write into one allocation.
    size_t n = 0;
    const uint8_t *top = v.top();
    // The pass below repeats exactly these calls, so both find the same matches. A change to how
    // one of them advances or sets the start flag must be made in the other too, or the buffer
    // size no longer fits.
    for (const uint8_t *p = v.data; n < limit;) {
        const uint8_t *m = next_match(is_text, p, top, old, n == 0);
        if (m == nullptr) {
            break;
        }
        ++n;
        p = m + old.len;
    }
    if (n == 0) {
        return kt_str_unchanged(self);
    }
    // Despite its name this is the full length of the result: "aXbXc" with "X" replaced by "--"
    // needs 5 - 2 * 1 + 2 * 2 = 7. The subtraction cannot go below zero because the matches do not
    // overlap.
    size_t extra = m_size_add(v.len - n * old.len, m_size_mul(n, repl.len));
    vstr_t out;
    vstr_init_len(&out, extra);
    char *w = out.buf;
    const uint8_t *p = v.data;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t *m = next_match(is_text, p, top, old, i == 0);
        // Copies what lies between the previous match and this one; for an empty old that is the
        // single unit stepped over.
        std::memcpy(w, p, (size_t)(m - p));
        w += m - p;
        std::memcpy(w, repl.data, repl.len);
        w += repl.len;
        p = m + old.len;
    }
    // The tail after the last replacement, including matches left alone because of the limit.
    std::memcpy(w, p, (size_t)(top - p));
    return kt_str_new_like_from_vstr(self, &out);
}

// The separator as a value of self's class.
kt_obj_t as_self_class(kt_obj_t self, kt_obj_t sep, const text_view &data) {
    // An immutable separator of the right class is shared with the result. A bytearray is copied,
    // so that later changes to it do not show in the tuple, and a separator of another class is
    // converted.
    if (kt_obj_get_type(sep) == kt_obj_get_type(self) && !kt_str_is_bytearray(sep)) {
        return sep;
    }
    return kt_str_new_like(self, data.data, data.len);
}

// Forward cuts at the first separator and backward at the last: "a=b=c" gives "a", "=", "b=c" or
// "a=b", "=", "c".
kt_obj_t partition_generic(kt_obj_t self, kt_obj_t sep_obj, bool forward) {
    text_view v = self_view(self);
    text_view sep = separator_view(self, sep_obj);
    kt_obj_t items[3];
    const uint8_t *m = kt_str_find_bytes(v.data, v.len, sep.data, sep.len, forward);
    if (m == nullptr) {
        // Without a match the whole value stands at the side where the search began: first for
        // partition, last for rpartition. The other two items are empty, so the tuple has three
        // items in either case.
        kt_obj_t whole = kt_str_unchanged(self);
        items[0] = forward ? whole : kt_str_empty_like(self);
        items[1] = kt_str_empty_like(self);
        items[2] = forward ? kt_str_empty_like(self) : whole;
    } else {
        items[0] = piece(self, v.data, m);
        items[1] = as_self_class(self, sep_obj, sep);
        items[2] = piece(self, m + sep.len, v.top());
    }
    return kt_obj_new_tuple(3, items);
}

kt_obj_t str_partition(kt_obj_t self, kt_obj_t sep) { return partition_generic(self, sep, true); }
kt_obj_t str_rpartition(kt_obj_t self, kt_obj_t sep) { return partition_generic(self, sep, false); }

// ---- bytes only ----

kt_obj_t bytes_hex(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    text_view v = self_view(args[0]);
    return kt_bytes_hex_of((const uint8_t *)v.data, v.len, n_args - 1, args + 1, kw_args);
}

// A class method: args[0] is the class.
kt_obj_t bytes_fromhex(kt_obj_t cls, kt_obj_t text) {
    kt_buffer_info_t info;
    kt_get_buffer_raise(text, &info, KT_BUFFER_READ);
    const uint8_t *p = (const uint8_t *)info.buf, *top = p + info.len;
    vstr_t out;
    // Half the input length is enough, as each output byte uses up two digits and whitespace adds
    // none.
    vstr_init(&out, info.len / 2);
    while (p < top) {
        // Whitespace is skipped only between pairs: "12 34" is accepted, but in "1 2" the digit 1
        // is followed by a space and the check below raises.
        if (unichar_isspace(*p)) {
            ++p;
            continue;
        }
        // The count is tested first so that p[1] is not read past the end; a lone last digit
        // raises the same error as a wrong character.
        if (top - p < 2 || !unichar_isxdigit(p[0]) || !unichar_isxdigit(p[1])) {
            kt_raise_ValueError(KT_ERROR_TEXT("non-hex digit found"));
        }
        // The first digit is the high half: "a7" gives 10 << 4 | 7 = 167.
        vstr_add_byte(&out, (uint8_t)(unichar_xdigit_value(p[0]) << 4 | unichar_xdigit_value(p[1])));
        p += 2;
    }
    // A subclass of bytes gets plain bytes: only the native classes are made here.
    const kt_obj_type_t *type = (const kt_obj_type_t *)KT_OBJ_TO_PTR(cls);
    return kt_obj_new_str_type_from_vstr(type == &kt_type_bytearray ? type : &kt_type_bytes, &out);
}

} // namespace

// hex([sep[, bytes_per_sep]]): sep goes between groups of bytes_per_sep bytes, counted from the
// right end (from the left when it is negative).
kt_obj_t kt_bytes_hex_of(const uint8_t *data, size_t len, size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_sep, KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_bytes_per_sep, KT_ARG_INT, {.u_int = 1}},
    };
    kt_arg_val_t vals[KT_ARRAY_SIZE(allowed)];
    // Here args does not include self; bytes_hex has already dropped it.
    kt_arg_parse_all(n_args, args, kw_args, KT_ARRAY_SIZE(allowed), allowed, vals);
    char sep = 0;
    kt_int_t group = vals[1].u_int;
    if (vals[0].u_obj != KT_OBJ_NULL) {
        size_t sep_len;
        const char *text = kt_obj_str_get_data(vals[0].u_obj, &sep_len);
        // Text is measured in code points and bytes in bytes, so a lone "é" passes this test and
        // is refused by the ASCII test below.
        if (kt_obj_is_str(vals[0].u_obj) ? utf8_charlen((const uint8_t *)text, sep_len) != 1 : sep_len != 1) {
            kt_raise_ValueError(KT_ERROR_TEXT("sep must be length 1."));
        }
        if ((uint8_t)text[0] >= 0x80) {
            kt_raise_ValueError(KT_ERROR_TEXT("sep must be ASCII."));
        }
        // From here on a zero sep means no separators. A group of 0 is mapped to it, which also
        // keeps the division and the remainder by every from being reached with zero.
        sep = group == 0 ? 0 : text[0];
    }
    // Must come before the separator count, where len - 1 would wrap round for an empty value.
    if (len == 0) {
        return kt_obj_new_qstr(KT_QSTR_);
    }
    // Widened before the sign is changed, so that the most negative value of a 32-bit kt_int_t
    // does not overflow.
    size_t every = group < 0 ? (size_t)-(int64_t)group : (size_t)group;
    // There is no separator after the last group: 5 bytes in groups of 2 have (5 - 1) / 2 = 2
    // separators. The count is the same from either end, and the loop below must write exactly
    // that many.
    size_t n_seps = sep ? (len - 1) / every : 0;
    vstr_t out;
    vstr_init_len(&out, m_size_add(m_size_mul(len, 2), n_seps));
    char *w = out.buf;
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < len; ++i) {
        // A positive group counts the bytes still to come, a negative one those already written.
        // For 5 bytes, 2 puts separators before bytes 1 and 3, and -2 before bytes 2 and 4. The i
        // != 0 test prevents a leading separator when the length is a multiple of the group.
        if (i != 0 && sep && (group < 0 ? i : len - i) % every == 0) {
            *w++ = sep;
        }
        *w++ = digits[data[i] >> 4];
        *w++ = digits[data[i] & 15];
    }
    return kt_obj_new_str_from_utf8_vstr(&out);
}

kt_obj_t kt_str_unchanged(kt_obj_t self) {
    // The copy keeps a caller from holding the same mutable object as both operand and result.
    if (kt_str_is_bytearray(self)) {
        text_view v = self_view(self);
        return kt_str_new_like(self, v.data, v.len);
    }
    return self;
}

// The argument limits include self, so 2 to 4 means a needle and an optional start and end. The
// functions rely on these limits and read args[1] without checking n_args.
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(kt_str_find_obj, 2, 4, str_find);
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(kt_str_rfind_obj, 2, 4, str_rfind);
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(kt_str_index_obj, 2, 4, str_index);
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(kt_str_rindex_obj, 2, 4, str_rindex);
KT_DEFINE_CONST_FUN_OBJ_2(kt_str_join_obj, str_join);
// Only self is required by position; the remaining arguments are left to the function's own table,
// which also takes them by keyword.
KT_DEFINE_CONST_FUN_OBJ_KW(kt_str_split_obj, 1, str_split);
KT_DEFINE_CONST_FUN_OBJ_KW(kt_str_splitlines_obj, 1, str_splitlines);
KT_DEFINE_CONST_FUN_OBJ_KW(kt_str_rsplit_obj, 1, str_rsplit);
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(kt_str_startswith_obj, 2, 4, str_startswith);
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(kt_str_endswith_obj, 2, 4, str_endswith);
KT_DEFINE_CONST_FUN_OBJ_2(kt_str_removeprefix_obj, str_removeprefix);
KT_DEFINE_CONST_FUN_OBJ_2(kt_str_removesuffix_obj, str_removesuffix);
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(kt_str_strip_obj, 1, 2, str_strip);
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(kt_str_lstrip_obj, 1, 2, str_lstrip);
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(kt_str_rstrip_obj, 1, 2, str_rstrip);
KT_DEFINE_CONST_FUN_OBJ_KW(kt_str_format_obj, 1, str_format_method);
KT_DEFINE_CONST_FUN_OBJ_2(kt_str_format_map_obj, str_format_map);
// Old and new are required, the count is optional; hence the test for n_args > 3 in str_replace.
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(kt_str_replace_obj, 3, 4, str_replace);
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(kt_str_count_obj, 2, 4, str_count);
KT_DEFINE_CONST_FUN_OBJ_2(kt_str_partition_obj, str_partition);
KT_DEFINE_CONST_FUN_OBJ_2(kt_str_rpartition_obj, str_rpartition);
KT_DEFINE_CONST_FUN_OBJ_KW(kt_bytes_hex_obj, 1, bytes_hex);
KT_DEFINE_CONST_FUN_OBJ_2(bytes_fromhex_fun_obj, bytes_fromhex);
// The classmethod wrapper is what makes the class, not an instance, arrive as the first argument
// of bytes_fromhex.
KT_CONSTINIT const kt_obj_static_class_method_t kt_bytes_fromhex_obj = {{&kt_type_classmethod},
                                                                     KT_ROM_PTR(&bytes_fromhex_fun_obj)};

// The shared entries, in the order dir() lists them.
#define KT_STR_COMMON_METHODS                                                       \
    {KT_ROM_QSTR(KT_QSTR_find), KT_ROM_PTR(&kt_str_find_obj)},                      \
        {KT_ROM_QSTR(KT_QSTR_rfind), KT_ROM_PTR(&kt_str_rfind_obj)},                \
        {KT_ROM_QSTR(KT_QSTR_index), KT_ROM_PTR(&kt_str_index_obj)},                \
        {KT_ROM_QSTR(KT_QSTR_rindex), KT_ROM_PTR(&kt_str_rindex_obj)},              \
        {KT_ROM_QSTR(KT_QSTR_join), KT_ROM_PTR(&kt_str_join_obj)},                  \
        {KT_ROM_QSTR(KT_QSTR_split), KT_ROM_PTR(&kt_str_split_obj)},                \
        {KT_ROM_QSTR(KT_QSTR_splitlines), KT_ROM_PTR(&kt_str_splitlines_obj)},      \
        {KT_ROM_QSTR(KT_QSTR_rsplit), KT_ROM_PTR(&kt_str_rsplit_obj)},              \
        {KT_ROM_QSTR(KT_QSTR_startswith), KT_ROM_PTR(&kt_str_startswith_obj)},      \
        {KT_ROM_QSTR(KT_QSTR_endswith), KT_ROM_PTR(&kt_str_endswith_obj)},          \
        {KT_ROM_QSTR(KT_QSTR_removeprefix), KT_ROM_PTR(&kt_str_removeprefix_obj)},  \
        {KT_ROM_QSTR(KT_QSTR_removesuffix), KT_ROM_PTR(&kt_str_removesuffix_obj)},  \
        {KT_ROM_QSTR(KT_QSTR_strip), KT_ROM_PTR(&kt_str_strip_obj)},                \
        {KT_ROM_QSTR(KT_QSTR_lstrip), KT_ROM_PTR(&kt_str_lstrip_obj)},              \
        {KT_ROM_QSTR(KT_QSTR_rstrip), KT_ROM_PTR(&kt_str_rstrip_obj)},              \
        {KT_ROM_QSTR(KT_QSTR_format), KT_ROM_PTR(&kt_str_format_obj)},              \
        {KT_ROM_QSTR(KT_QSTR_replace), KT_ROM_PTR(&kt_str_replace_obj)},            \
        {KT_ROM_QSTR(KT_QSTR_count), KT_ROM_PTR(&kt_str_count_obj)},                \
        {KT_ROM_QSTR(KT_QSTR_partition), KT_ROM_PTR(&kt_str_partition_obj)},        \
        {KT_ROM_QSTR(KT_QSTR_rpartition), KT_ROM_PTR(&kt_str_rpartition_obj)},      \
        {KT_ROM_QSTR(KT_QSTR_center), KT_ROM_PTR(&kt_str_center_obj)},              \
        {KT_ROM_QSTR(KT_QSTR_ljust), KT_ROM_PTR(&kt_str_ljust_obj)},                \
        {KT_ROM_QSTR(KT_QSTR_rjust), KT_ROM_PTR(&kt_str_rjust_obj)},                \
        {KT_ROM_QSTR(KT_QSTR_zfill), KT_ROM_PTR(&kt_str_zfill_obj)},                \
        {KT_ROM_QSTR(KT_QSTR_expandtabs), KT_ROM_PTR(&kt_str_expandtabs_obj)},      \
        {KT_ROM_QSTR(KT_QSTR_lower), KT_ROM_PTR(&kt_str_lower_obj)},                \
        {KT_ROM_QSTR(KT_QSTR_upper), KT_ROM_PTR(&kt_str_upper_obj)},                \
        {KT_ROM_QSTR(KT_QSTR_title), KT_ROM_PTR(&kt_str_title_obj)},                \
        {KT_ROM_QSTR(KT_QSTR_capitalize), KT_ROM_PTR(&kt_str_capitalize_obj)},      \
        {KT_ROM_QSTR(KT_QSTR_swapcase), KT_ROM_PTR(&kt_str_swapcase_obj)},          \
        {KT_ROM_QSTR(KT_QSTR_isspace), KT_ROM_PTR(&kt_str_isspace_obj)},            \
        {KT_ROM_QSTR(KT_QSTR_isalpha), KT_ROM_PTR(&kt_str_isalpha_obj)},            \
        {KT_ROM_QSTR(KT_QSTR_isdigit), KT_ROM_PTR(&kt_str_isdigit_obj)},            \
        {KT_ROM_QSTR(KT_QSTR_isalnum), KT_ROM_PTR(&kt_str_isalnum_obj)},            \
        {KT_ROM_QSTR(KT_QSTR_isascii), KT_ROM_PTR(&kt_str_isascii_obj)},            \
        {KT_ROM_QSTR(KT_QSTR_isupper), KT_ROM_PTR(&kt_str_isupper_obj)},            \
        {KT_ROM_QSTR(KT_QSTR_islower), KT_ROM_PTR(&kt_str_islower_obj)},            \
        {KT_ROM_QSTR(KT_QSTR_istitle), KT_ROM_PTR(&kt_str_istitle_obj)}

namespace {

// A name added to the shared macro appears in both tables, so its function must handle text and
// bytes selves alike. What fits only one class belongs in that class's own table.
KT_CONSTINIT const kt_rom_map_elem_t str_locals_dict_table[] = {
    KT_STR_COMMON_METHODS,
    {KT_ROM_QSTR(KT_QSTR_encode), KT_ROM_PTR(&kt_str_encode_obj)},
    {KT_ROM_QSTR(KT_QSTR_format_map), KT_ROM_PTR(&kt_str_format_map_obj)},
    // Cases and digits are ASCII's: folding is lowering, and the decimal and numeric
    // characters are the digits.
    {KT_ROM_QSTR(KT_QSTR_casefold), KT_ROM_PTR(&kt_str_lower_obj)},
    {KT_ROM_QSTR(KT_QSTR_isdecimal), KT_ROM_PTR(&kt_str_isdigit_obj)},
    {KT_ROM_QSTR(KT_QSTR_isnumeric), KT_ROM_PTR(&kt_str_isdigit_obj)},
    {KT_ROM_QSTR(KT_QSTR_isidentifier), KT_ROM_PTR(&kt_str_isidentifier_obj)},
    {KT_ROM_QSTR(KT_QSTR_isprintable), KT_ROM_PTR(&kt_str_isprintable_obj)},
    {KT_ROM_QSTR(KT_QSTR_translate), KT_ROM_PTR(&kt_str_translate_obj)},
    {KT_ROM_QSTR(KT_QSTR_maketrans), KT_ROM_PTR(&kt_str_maketrans_obj)},
};

// The bytes-only entries stand before the shared ones here, while the str table puts its own after
// them; this decides the order of the listing.
KT_CONSTINIT const kt_rom_map_elem_t bytes_locals_dict_table[] = {
    {KT_ROM_QSTR(KT_QSTR_hex), KT_ROM_PTR(&kt_bytes_hex_obj)},
    {KT_ROM_QSTR(KT_QSTR_fromhex), KT_ROM_PTR(&kt_bytes_fromhex_obj)},
    {KT_ROM_QSTR(KT_QSTR_decode), KT_ROM_PTR(&kt_bytes_decode_obj)},
    {KT_ROM_QSTR(KT_QSTR_translate), KT_ROM_PTR(&kt_bytes_translate_obj)},
    {KT_ROM_QSTR(KT_QSTR_maketrans), KT_ROM_PTR(&kt_bytes_maketrans_obj)},
    KT_STR_COMMON_METHODS,
};

} // namespace

// Both dicts are defined outside the unnamed namespace because the internal header declares them
// extern for the other files of the type.
KT_DEFINE_CONST_DICT(kt_str_locals_dict, str_locals_dict_table);
KT_DEFINE_CONST_DICT(kt_bytes_locals_dict, bytes_locals_dict_table);
