// The re module: Pattern and Match objects over the engine in re_engine.h. The engine works in
// byte offsets; the objects answer in characters for text subjects, as CPython does. A match
// that backtracks without end raises instead of running away: the engine's stack and step
// budget are bounded, and a pending interrupt stops it.

#include <cstdio>
#include <cstring>

#include "extmod/module_exception.h"
#include "extmod/re_engine.h"
#include "extmod/re_program.h"
#include "py/argcheck.h"
#include "py/gc.h"
#include "py/objarray.h"
#include "py/objdict.h"
#include "py/objfun.h"
#include "py/objint.h"
#include "py/objlist.h"
#include "py/objmodule.h"
#include "py/objstr.h"
#include "py/objtuple.h"
#include "py/print.h"
#include "py/runtime.h"
#include "py/state.h"
#include "py/vstr.h"
#include "supervisor/shared/background_callback.h"

// Turns calls on compiled patterns into runs of the regex engine and packs the group offsets it
// reports into match objects, lists, tuples or new strings. A module function first compiles its
// pattern, or takes a compiled one, and then calls the pattern method of the same name. Single
// matches run the engine once, while findall, finditer, split and sub advance a scanner whose
// slots are overwritten by the next search. A match keeps its pattern, its subject and its own
// copy of the slots, and cuts group text out of the subject when asked. Since a bytearray subject
// can change between steps, the scanning loops fetch its data pointer and length again each time
// round.
extern const kt_obj_module_t re_module;
extern const kt_obj_type_t kt_type_re_Pattern;
extern const kt_obj_type_t kt_type_re_Match;
extern const kt_obj_type_t kt_type_re_scanner;

// Raised both for patterns that do not compile and for bad replacement templates. Unknown group
// names and numbers outside a template give IndexError instead.
KT_DEFINE_MODULE_EXCEPTION(kt_type_re_error, KT_QSTR_error, kt_type_Exception);

namespace {

// Bounds of one search: a few seconds of backtracking on the board before it gives up (a
// pending interrupt stops it sooner).
constexpr uint32_t kMaxBacktrackEntries = 1u << 18;
// 2^25 is 33,554,432 steps for one engine run. The budget starts afresh with each call of exec_at,
// so a findall or sub with many matches may spend far more in total.
constexpr uint64_t kMaxSteps = 1ull << 25;

// The engine's one entry for allocating, growing and freeing. Failure comes back as a null pointer
// and not as an exception, so the engine can unwind and report it; compile_pattern and exec_at
// then turn that report into a MemoryError.
void *heap_realloc(void *ctx, void *ptr, size_t old_size, size_t new_size) {
    (void)ctx;
    (void)old_size;
    // A new size of zero means free. It must be tested before the null test below, which would
    // otherwise treat the request as an allocation of zero bytes.
    if (new_size == 0) {
        m_free(ptr);
        return nullptr;
    }
    return ptr == nullptr ? m_malloc_maybe(new_size) : m_realloc_maybe(ptr, new_size, true);
}

constinit const kt_re_mem_t heap_mem = {heap_realloc, nullptr};

// A compiled pattern. The program stores group names as offsets into the pattern's bytes, so the
// pattern field must go on holding exactly the bytes that were compiled: group_by_name,
// groupindex, groupdict and lastgroup all read names through it.
struct pattern_t {
    kt_obj_base_t base;
    kt_obj_t pattern; // the text or bytes it was compiled from
    kt_obj_t groupindex; // dict of names, made on first use
    kt_re_prog_t prog;
};

// The result of one successful match. The slots are byte offsets in pairs, start then end, with
// group 0 for the whole match; a negative start marks a group that took no part. One more entry
// after the pairs holds the group that closed last. The pattern is kept because its group count
// gives the length of the slots and its names serve lookups.
struct match_t {
    kt_obj_base_t base;
    pattern_t *re;
    kt_obj_t string;
    size_t pos;    // bytes
    size_t endpos; // bytes
    int32_t slots[];
};

// ---- Subjects ----

struct subject_t {
    // Borrowed from the object and not owned. The pointer and length hold only until the object is
    // changed, so they must be fetched again after Python code has had a chance to run.
    const uint8_t *data;
    size_t len;
    bool is_text;
};

// Gives one view of either kind of subject: a str as its UTF-8 bytes, anything else through the
// buffer protocol. An object that offers no readable buffer raises TypeError here, which also
// covers a sub callback that returns None.
subject_t subject_of(kt_obj_t obj) {
    subject_t s;
    if (kt_obj_is_str(obj)) {
        s.data = (const uint8_t *)kt_obj_str_get_data(obj, &s.len);
        s.is_text = true;
    } else {
        kt_buffer_info_t info;
        if (!kt_get_buffer(obj, &info, KT_BUFFER_READ)) {
            kt_raise_TypeError_varg(KT_ERROR_TEXT("expected string or bytes-like object, got '%q'"),
                                    (qstr)kt_obj_get_type_qstr(obj));
        }
        s.data = (const uint8_t *)info.buf;
        s.len = info.len;
        s.is_text = false;
    }
    return s;
}

subject_t checked_subject(const pattern_t *re, kt_obj_t obj) {
    subject_t s = subject_of(obj);
    // The two flags have opposite senses, so equality is the mismatch: text with a bytes pattern
    // (both true) or bytes with a text pattern (both false).
    if (s.is_text == re->prog.bytes_mode) {
        kt_raise_TypeError(s.is_text ? KT_ERROR_TEXT("cannot use a bytes pattern on a string-like object")
                                     : KT_ERROR_TEXT("cannot use a string pattern on a bytes-like object"));
    }
    return s;
}

// Counts the characters that begin before a byte offset by skipping UTF-8 continuation bytes,
// those of the form 10xxxxxx. In "aéb", stored as 61 c3 a9 62, offset 3 gives 2. The cost grows
// with the offset, which is why slots stay in bytes and are converted only when a position is
// asked for.
size_t byte_to_index(const subject_t &s, size_t offset) {
    if (!s.is_text) return offset;
    size_t n = 0;
    for (size_t i = 0; i < offset; ++i) {
        n += (s.data[i] & 0xc0) != 0x80;
    }
    return n;
}

// A character index as CPython clamps pos and endpos, to a byte offset.
size_t index_to_byte(const subject_t &s, kt_int_t index) {
    // A negative index is clamped to the start and does not count back from the end as Python
    // indexing would.
    if (index <= 0) return 0;
    if (!s.is_text) return (size_t)index < s.len ? (size_t)index : s.len;
    size_t i = 0;
    while (i < s.len && index > 0) {
        // Steps over one lead byte and then its continuation bytes, so the result is on a
        // character boundary. In "aéb" index 2 goes from 0 to 1 and then to 3, where "b" begins.
        // An index past the end stops at the length.
        ++i;
        while (i < s.len && (s.data[i] & 0xc0) == 0x80) ++i;
        --index;
    }
    return i;
}

// Bounds [from, to) within the subject as it is now: a bytearray subject may have shrunk since
// the match (in a sub callback), so they are clamped to what is there.
void clamp(const subject_t &s, size_t *from, size_t *to) {
    *from = *from < s.len ? *from : s.len;
    *to = *to < *from ? *from : *to < s.len ? *to : s.len;
}

// Copies out part of a subject as a plain str or bytes, so groups taken from a bytearray or
// another buffer come back as bytes.
kt_obj_t slice_of(kt_obj_t string, const subject_t &s, size_t from, size_t to) {
    (void)string;
    // If a bytearray shrank to 5 bytes, a group at [10, 12) becomes [5, 5) and gives an empty
    // result instead of reading past the data.
    clamp(s, &from, &to);
    if (s.is_text) {
        return kt_obj_new_str_of_type(&kt_type_str, s.data + from, to - from);
    }
    return kt_obj_new_bytes(s.data + from, to - from);
}

// ---- Matching ----

bool poll_interrupt(void *ctx) {
    (void)ctx;
    // Background work has to be run from here because a long match does not return to the
    // interpreter loop. It may also be what makes an exception pending, so it comes before the
    // test.
    background_callback_run_all();
    return KT_STATE_THREAD(kt_pending_exception) != KT_OBJ_NULL;
}

// Runs the program on s from start; true on a match (slots filled).
bool exec_at(const pattern_t *re, const subject_t &s, size_t start, size_t end, kt_re_mode_t mode, size_t no_empty_at,
             int32_t *slots) {
    // Zeroing the whole structure first gives any field not set below a defined value.
    kt_re_exec_t ex = {};
    ex.prog = &re->prog;
    ex.subject = s.data;
    ex.end = end;
    ex.slots = slots;
    ex.mem = &heap_mem;
    ex.max_stack = kMaxBacktrackEntries;
    ex.max_steps = kMaxSteps;
    ex.poll = poll_interrupt;
    // SIZE_MAX is an offset no subject reaches, so passing it places no restriction on empty
    // matches.
    ex.no_empty_at = no_empty_at;
    kt_re_result_t r = kt_re_exec(&ex, start, mode);
    switch (r) {
        case KT_RE_MATCHED: return true;
        case KT_RE_NO_MATCH: return false;
        case KT_RE_STACK_EXHAUSTED:
            kt_raise_RuntimeError(KT_ERROR_TEXT("regular expression needs too much backtracking"));
        case KT_RE_STEPS_EXHAUSTED:
            kt_raise_RuntimeError(KT_ERROR_TEXT("regular expression match takes too long"));
        case KT_RE_INTERRUPTED:
            // Raises the exception that stopped the match, such as KeyboardInterrupt. The
            // RuntimeError after it is for the case where handling returns normally: there is no
            // result to report, and the function must not run on into the next case.
            kt_handle_pending(KT_HANDLE_PENDING_CALLBACKS_AND_EXCEPTIONS);
            kt_raise_RuntimeError(KT_ERROR_TEXT("regular expression match interrupted"));
        // Any other engine result is reported as a failed allocation. The size requested is not
        // known here, hence the SIZE_MAX.
        default: m_malloc_fail(SIZE_MAX);
    }
}

// The group bounds and the group that closed last.
size_t slot_count(const pattern_t *re) { return 2 * ((size_t)re->prog.n_groups + 1) + 1; }

// Copies the slots into the object itself. The caller may therefore reuse its working array at
// once, as the scanner does for the next match, without changing matches already handed out.
kt_obj_t new_match(pattern_t *re, kt_obj_t string, size_t pos, size_t endpos, const int32_t *slots) {
    size_t n = slot_count(re);
    match_t *m = (match_t *)kt_obj_malloc_helper(sizeof(match_t) + n * sizeof(int32_t), &kt_type_re_Match);
    m->re = re;
    m->string = string;
    m->pos = pos;
    m->endpos = endpos;
    std::memcpy(m->slots, slots, n * sizeof(int32_t));
    return KT_OBJ_FROM_PTR(m);
}

// Working slots for one pattern, on the heap when the pattern has many groups.
int32_t *new_slots(const pattern_t *re) { return (int32_t *)m_malloc_without_collect(m_size_mul(slot_count(re), sizeof(int32_t))); }

// Checks the receiver's type, which matters because these methods can be called through the class
// with any object as self. Without it a wrong object would be read as a pattern_t.
pattern_t *pattern_self(kt_obj_t o) {
    return (pattern_t *)KT_OBJ_TO_PTR(kt_arg_validate_type(o, &kt_type_re_Pattern, KT_QSTR_self));
}

// ---- Compiling ----

KT_NORETURN void raise_compile_error(const kt_re_error_t &err, const uint8_t *pattern, bool is_text) {
    // Builds the final text from the engine's message, in which %c stands for err.detail, and adds
    // the position when there is one.
    vstr_t msg;
    vstr_init(&msg, 64);
    for (const char *p = err.msg; *p != '\0'; ++p) {
        if (p[0] == '%' && p[1] == 'c') {
            ++p;
            // The detail has two meanings, told apart by the message: when the text contains
            // "escape" it is a character and is added as it is, otherwise it is a number. A detail
            // of 65 thus appears as "A" in the first case and "65" in the second. Changing the
            // wording of an engine message can change which form is used.
            if (std::strstr(err.msg, "escape") != nullptr) {
                vstr_add_byte(&msg, (uint8_t)err.detail);
            } else {
                char num[12];
                int n = snprintf(num, sizeof(num), "%u", (unsigned)err.detail);
                vstr_add_strn(&msg, num, (size_t)n);
            }
        } else {
            vstr_add_byte(&msg, (uint8_t)*p);
        }
    }
    if (err.has_pos) {
        // The error position is a byte offset, converted so that text patterns report characters.
        // The length given is only the part before the error, which is all that byte_to_index
        // reads.
        subject_t s = {pattern, err.pos, is_text};
        char at[40];
        int n = snprintf(at, sizeof(at), " at position %u", (unsigned)byte_to_index(s, err.pos));
        vstr_add_strn(&msg, at, (size_t)n);
    }
    kt_raise_msg_str(&kt_type_re_error, vstr_null_terminated_str(&msg));
}

// Takes a pattern in any form and returns a Pattern object. One already compiled comes back as the
// same object; its flags were fixed when it was compiled, so new ones are refused.
kt_obj_t compile_pattern(kt_obj_t pattern, kt_int_t flags) {
    if (kt_obj_is_exact_type(pattern, &kt_type_re_Pattern)) {
        if (flags != 0) {
            kt_raise_ValueError(KT_ERROR_TEXT("cannot process flags argument with a compiled pattern"));
        }
        return pattern;
    }
    subject_t text = subject_of(pattern);
    // A text pattern is Unicode unless ASCII was asked for, and the added bit is visible later in
    // the flags attribute. A bytes pattern may not ask for Unicode at all.
    if (text.is_text && (flags & KT_RE_ASCII) == 0) {
        flags |= KT_RE_UNICODE;
    } else if (!text.is_text && (flags & KT_RE_UNICODE)) {
        kt_raise_ValueError(KT_ERROR_TEXT("cannot use UNICODE flag with a bytes pattern"));
    }
    pattern_t *re = kt_obj_malloc(pattern_t, &kt_type_re_Pattern);
    re->pattern = pattern;
    re->groupindex = KT_OBJ_NULL;
    kt_re_error_t err;
    // A bytearray pattern must not change under the compiler; the text of a str never does.
    kt_obj_t keep = text.is_text ? pattern : kt_obj_new_bytes(text.data, text.len);
    // The stored pattern is the very object that gets compiled. For non-text input that is the
    // bytes copy, so group name offsets stay valid even if the original bytearray is changed
    // later.
    re->pattern = text.is_text ? pattern : keep;
    // The view is taken again because for a non-text pattern the data now lives in the copy.
    text = subject_of(keep);
    if (!kt_re_compile(text.data, text.len, (unsigned)flags, !text.is_text, &heap_mem, &re->prog, &err)) {
        // The engine reports lack of memory through the same error structure as a syntax error,
        // and only the message tells them apart. This text must stay equal to the engine's, or
        // running out of memory would surface as re.error.
        if (std::strcmp(err.msg, "out of memory") == 0) {
            m_malloc_fail(text.len);
        }
        raise_compile_error(err, text.data, text.is_text);
    }
    return KT_OBJ_FROM_PTR(re);
}

// The arguments of match, search, fullmatch, findall and finditer: (string, pos, endpos).
struct scan_call_t {
    pattern_t *re;
    kt_obj_t string;
    subject_t s;
    size_t pos;    // bytes
    size_t endpos; // bytes
};

scan_call_t parse_scan_args(size_t n_args, const kt_obj_t *pos_args, kt_map_t *kw_args) {
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_self, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_string, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_pos, KT_ARG_INT, {.u_int = 0}},
        {KT_QSTR_endpos, KT_ARG_INT, {.u_int = KT_SMALL_INT_MAX}},
    };
    kt_arg_val_t vals[4];
    // The default endpos is the largest small integer, which index_to_byte clamps to the subject's
    // length, so leaving it out means the whole subject.
    kt_arg_parse_all(n_args, pos_args, kw_args, KT_ARRAY_SIZE(allowed), allowed, vals);
    scan_call_t call;
    call.re = pattern_self(vals[0].u_obj);
    call.string = vals[1].u_obj;
    // The kind check comes before the conversions, since index_to_byte needs to know whether an
    // index counts characters or bytes.
    call.s = checked_subject(call.re, call.string);
    call.pos = index_to_byte(call.s, vals[2].u_int);
    call.endpos = index_to_byte(call.s, vals[3].u_int);
    return call;
}

// ---- Pattern: match, search, fullmatch ----

kt_obj_t pattern_exec(kt_re_mode_t mode, size_t n_args, const kt_obj_t *pos_args, kt_map_t *kw_args) {
    scan_call_t call = parse_scan_args(n_args, pos_args, kw_args);
    // A range that ends before it begins matches nothing, not even the empty string. With pos
    // equal to endpos the engine still runs, and an empty match there is possible.
    if (call.endpos < call.pos) {
        return kt_const_none;
    }
    int32_t *slots = new_slots(call.re);
    if (!exec_at(call.re, call.s, call.pos, call.endpos, mode, SIZE_MAX, slots)) {
        return kt_const_none;
    }
    return new_match(call.re, call.string, call.pos, call.endpos, slots);
}

kt_obj_t pattern_match(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    return pattern_exec(KT_RE_MODE_MATCH, n_args, args, kw_args);
}
KT_DEFINE_CONST_FUN_OBJ_KW(pattern_match_obj, 1, pattern_match);
kt_obj_t pattern_search(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    return pattern_exec(KT_RE_MODE_SEARCH, n_args, args, kw_args);
}
KT_DEFINE_CONST_FUN_OBJ_KW(pattern_search_obj, 1, pattern_search);
kt_obj_t pattern_fullmatch(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    return pattern_exec(KT_RE_MODE_FULLMATCH, n_args, args, kw_args);
}
KT_DEFINE_CONST_FUN_OBJ_KW(pattern_fullmatch_obj, 1, pattern_fullmatch);

// ---- Repeated searches: the scanner behind finditer, findall, sub and split ----

struct scanner_t {
    // State carried from one search to the next. pos is where the next search starts, no_empty_at
    // is the offset at which an empty match is refused, and done stays true once set, so an
    // exhausted scanner does not start again even if a bytearray subject grows. The slots belong
    // to the scanner and hold the latest match until the next call of scanner_next.
    kt_obj_base_t base;
    pattern_t *re;
    kt_obj_t string;
    size_t pos;
    size_t endpos;
    size_t no_empty_at;
    bool done;
    int32_t *slots;
};

kt_obj_t new_scanner(pattern_t *re, kt_obj_t string, size_t pos, size_t endpos) {
    scanner_t *sc = kt_obj_malloc(scanner_t, &kt_type_re_scanner);
    sc->re = re;
    sc->string = string;
    sc->pos = pos;
    sc->endpos = endpos;
    sc->no_empty_at = SIZE_MAX;
    // A reversed range counts as already exhausted, which gives findall an empty list and finditer
    // an iterator with no items.
    sc->done = endpos < pos;
    sc->slots = new_slots(re);
    return KT_OBJ_FROM_PTR(sc);
}

// The next match of the scan into sc->slots; false at the end. After an empty match the next
// one may not be empty at the same place, so the scan always moves on.
bool scanner_next(scanner_t *sc) {
    if (sc->done) return false;
    subject_t s = checked_subject(sc->re, sc->string); // re-read: a bytearray may have changed
    // The end is limited to the present length on each call while the stored endpos is left alone.
    // If the subject shrank below pos, the test that follows ends the scan before the engine is
    // given a start past the end.
    size_t endpos = sc->endpos < s.len ? sc->endpos : s.len;
    if (sc->pos > endpos || !exec_at(sc->re, s, sc->pos, endpos, KT_RE_MODE_SEARCH, sc->no_empty_at, sc->slots)) {
        sc->done = true;
        return false;
    }
    size_t start = (size_t)sc->slots[0], end = (size_t)sc->slots[1];
    // Take a* on "ba". The first match is empty at 0, so the next search starts at 0 again but may
    // not be empty there, and finds "a" at [1, 2). That one was not empty, so the restriction is
    // lifted and an empty match at 2 is accepted. The following search finds nothing, and the
    // results are "", "a" and "".
    sc->no_empty_at = start == end ? end : SIZE_MAX;
    sc->pos = end;
    return true;
}

kt_obj_t scanner_iternext(kt_obj_t self_in) {
    scanner_t *sc = (scanner_t *)KT_OBJ_TO_PTR(self_in);
    if (!scanner_next(sc)) return KT_OBJ_NULL;
    // Each item gets its own copy of the slots, so a caller may collect the matches in a list
    // while the iterator moves on.
    return new_match(sc->re, sc->string, 0, sc->endpos, sc->slots);
}

kt_obj_t pattern_finditer(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    scan_call_t call = parse_scan_args(n_args, args, kw_args);
    return new_scanner(call.re, call.string, call.pos, call.endpos);
}
KT_DEFINE_CONST_FUN_OBJ_KW(pattern_finditer_obj, 1, pattern_finditer);

kt_obj_t group_or(const pattern_t *re, kt_obj_t string, const int32_t *slots, size_t g, kt_obj_t missing) {
    (void)re;
    // Testing the start is enough to know that a group took no part. The cast to size_t must come
    // after it, since a negative offset would become a huge one.
    if (slots[2 * g] < 0) return missing;
    return slice_of(string, subject_of(string), (size_t)slots[2 * g], (size_t)slots[2 * g + 1]);
}

kt_obj_t empty_of(kt_obj_t string) { return kt_obj_is_str(string) ? KT_ROM_QSTR(KT_QSTR_) : kt_const_empty_bytes; }

kt_obj_t pattern_findall(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    scan_call_t call = parse_scan_args(n_args, args, kw_args);
    pattern_t *re = call.re;
    kt_obj_t string = call.string;
    // The scanner is used directly here and is not handed to Python code; going through its
    // iterator would build a match object for each item.
    scanner_t *sc = (scanner_t *)KT_OBJ_TO_PTR(new_scanner(re, string, call.pos, call.endpos));
    kt_obj_t result = kt_obj_new_list(0, nullptr);
    size_t n_groups = re->prog.n_groups;
    kt_obj_t empty = empty_of(string);
    while (scanner_next(sc)) {
        kt_obj_t item;
        // Uses the group count as the group number. With no groups that is group 0, the whole
        // match, and with one group it is group 1, so both cases give plain strings instead of
        // tuples.
        if (n_groups <= 1) {
            // A group that took no part gives an empty value of the subject's kind, unlike split
            // and Match.group, which give None.
            item = group_or(re, string, sc->slots, n_groups, empty);
        } else {
            item = kt_obj_new_tuple(n_groups, nullptr);
            kt_obj_t *items = ((kt_obj_tuple_t *)KT_OBJ_TO_PTR(item))->items;
            for (size_t g = 1; g <= n_groups; ++g) {
                items[g - 1] = group_or(re, string, sc->slots, g, empty);
            }
        }
        kt_obj_list_append(result, item);
    }
    return result;
}
KT_DEFINE_CONST_FUN_OBJ_KW(pattern_findall_obj, 1, pattern_findall);

kt_obj_t pattern_split(size_t n_args, const kt_obj_t *pos_args, kt_map_t *kw_args) {
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_self, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_string, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_maxsplit, KT_ARG_INT, {.u_int = 0}},
    };
    kt_arg_val_t vals[3];
    kt_arg_parse_all(n_args, pos_args, kw_args, KT_ARRAY_SIZE(allowed), allowed, vals);
    pattern_t *re = pattern_self(vals[0].u_obj);
    kt_obj_t string = vals[1].u_obj;
    subject_t s = checked_subject(re, string);
    kt_obj_t result = kt_obj_new_list(0, nullptr);
    // A negative maxsplit means no splits at all, so the result is the whole subject in a list.
    // Zero, the default, means no limit.
    if (vals[2].u_int < 0) {
        kt_obj_list_append(result, slice_of(string, s, 0, s.len));
        return result;
    }
    scanner_t *sc = (scanner_t *)KT_OBJ_TO_PTR(new_scanner(re, string, 0, s.len));
    size_t last = 0;
    kt_int_t splits = 0;
    while ((vals[2].u_int == 0 || splits < vals[2].u_int) && scanner_next(sc)) {
        s = subject_of(string);
        kt_obj_list_append(result, slice_of(string, s, last, (size_t)sc->slots[0]));
        // Captured groups go into the list between the pieces: splitting "a,b" by (,) gives "a",
        // "," and "b".
        for (size_t g = 1; g <= re->prog.n_groups; ++g) {
            kt_obj_list_append(result, group_or(re, string, sc->slots, g, kt_const_none));
        }
        // The next piece begins where this separator ended. An empty match leaves the end equal to
        // its start, so it splits there without dropping a character.
        last = (size_t)sc->slots[1];
        ++splits;
    }
    s = subject_of(string);
    // The rest of the subject is always added, even when empty, so n splits give n + 1 pieces
    // besides the groups. Splitting "a," by a comma ends with an empty string.
    kt_obj_list_append(result, slice_of(string, s, last, s.len));
    return result;
}
KT_DEFINE_CONST_FUN_OBJ_KW(pattern_split_obj, 1, pattern_split);

// ---- Templates: \1, \g<1>, \g<name> and the character escapes ----

int group_by_name(const pattern_t *re, const uint8_t *name, size_t len) {
    subject_t p = subject_of(re->pattern);
    for (uint16_t i = 0; i < re->prog.n_names; ++i) {
        const kt_re_group_name_t &n = re->prog.names[i];
        if (n.len == len && std::memcmp(p.data + n.offset, name, len) == 0) {
            return n.group;
        }
    }
    return -1;
}

// The group number a name or digits stand for; IndexError when there is no such group.
size_t group_index_of(const pattern_t *re, kt_obj_t g) {
    kt_int_t index;
    // Numbers from 0 to n_groups are accepted, 0 being the whole match. A str is looked up by name
    // even if it consists of digits, so "1" does not mean group 1 here.
    if (kt_obj_get_int_maybe(g, &index) && !kt_obj_is_str(g)) {
        if (index < 0 || (size_t)index > re->prog.n_groups) {
            kt_raise_IndexError(KT_ERROR_TEXT("no such group"));
        }
        return (size_t)index;
    }
    if (kt_obj_is_str(g)) {
        size_t len;
        const char *name = kt_obj_str_get_data(g, &len);
        int found = group_by_name(re, (const uint8_t *)name, len);
        if (found >= 0) return (size_t)found;
    }
    kt_raise_IndexError(KT_ERROR_TEXT("no such group"));
}

KT_NORETURN void template_error(const char *what) { kt_raise_msg_str(&kt_type_re_error, what); }

// Appends the subject's bytes [from, to), clamped to its present length.
void add_clamped(vstr_t *out, const subject_t &s, size_t from, size_t to) {
    clamp(s, &from, &to);
    vstr_add_strn(out, (const char *)s.data + from, to - from);
}

void add_group(vstr_t *out, kt_obj_t string, const int32_t *slots, size_t g) {
    // A group that took no part adds nothing to the output, so a replacement may refer to optional
    // groups.
    if (slots[2 * g] >= 0) {
        add_clamped(out, subject_of(string), (size_t)slots[2 * g], (size_t)slots[2 * g + 1]);
    }
}

void expand_template(vstr_t *out, const pattern_t *re, const uint8_t *t, size_t len, kt_obj_t string,
                     const int32_t *slots) {
    for (size_t i = 0; i < len; ++i) {
        if (t[i] != '\\') {
            vstr_add_byte(out, t[i]);
            continue;
        }
        if (++i >= len) template_error("bad escape (end of pattern)");
        uint8_t e = t[i];
        if (e >= '0' && e <= '9') {
            size_t g = (size_t)(e - '0');
            // At most two digits are read: \10 is group 10, while \123 is group 12 followed by a
            // literal 3. To put a digit after a one-digit group, write \g<1>0.
            if (i + 1 < len && t[i + 1] >= '0' && t[i + 1] <= '9') {
                g = g * 10 + (size_t)(t[++i] - '0');
            }
            // \0 is refused in this form; the whole match is written \g<0>, which the branch below
            // accepts.
            if (g == 0 || g > re->prog.n_groups) template_error("invalid group reference");
            add_group(out, string, slots, g);
            continue;
        }
        if (e == 'g') {
            if (i + 1 >= len || t[i + 1] != '<') template_error("missing <");
            size_t start = i + 2, end = start;
            while (end < len && t[end] != '>') ++end;
            if (end >= len) template_error("missing >, unterminated name");
            const uint8_t *name = t + start;
            size_t name_len = end - start;
            int g = -1;
            if (name_len > 0 && name[0] >= '0' && name[0] <= '9') {
                g = 0;
                for (size_t k = 0; k < name_len; ++k) {
                    // The bound on g keeps the sum within an int. It is tested before the
                    // multiplication, so the largest value reached is 100000 * 10 + 9 = 1000009,
                    // and one more digit after that raises.
                    if (name[k] < '0' || name[k] > '9' || g > 100000) template_error("bad character in group name");
                    g = g * 10 + (name[k] - '0');
                }
                if (g > re->prog.n_groups) template_error("invalid group reference");
            } else {
                g = group_by_name(re, name, name_len);
                if (g < 0) kt_raise_IndexError(KT_ERROR_TEXT("unknown group name"));
            }
            add_group(out, string, slots, (size_t)g);
            // end is the index of the closing >, and the loop's own increment then steps past it.
            i = end;
            continue;
        }
        // Pairs of bytes: the letter after the backslash, then the byte it produces. The search
        // advances by two so that a produced byte is not taken for a letter.
        const char *simple = "n\nt\tr\rf\fv\va\ab\b\\\\";
        const char *hit = nullptr;
        for (const char *p = simple; *p != '\0'; p += 2) {
            if ((uint8_t)*p == e) hit = p;
        }
        if (hit != nullptr) {
            vstr_add_byte(out, (uint8_t)hit[1]);
        } else if ((e >= 'a' && e <= 'z') || (e >= 'A' && e <= 'Z')) {
            template_error("bad escape in replacement");
        } else {
            // An escape that is neither a digit nor an ASCII letter keeps its backslash, so \-
            // stays as two characters. For a character of several UTF-8 bytes this adds the first,
            // and the loop copies the others as ordinary bytes.
            vstr_add_byte(out, '\\');
            vstr_add_byte(out, e);
        }
    }
}

// Fixes the result's type by the subject and not by the template: str for text, bytes for
// everything else.
kt_obj_t new_text_like(kt_obj_t string, vstr_t *vstr) {
    return kt_obj_is_str(string) ? kt_obj_new_str_from_vstr(vstr) : kt_obj_new_bytes_from_vstr(vstr);
}

// Builds the result from alternate parts: the text since the last match, then the replacement.
// Replacing b with X in "abc" adds "a", then "X", sets last to 2 and finally adds "c". The
// function returns the new text alone for sub, and a pair with the number of replacements for
// subn.
kt_obj_t do_sub(pattern_t *re, kt_obj_t repl, kt_obj_t string, kt_int_t count, bool with_count) {
    subject_t s = checked_subject(re, string);
    // Callability is tested first, because a function has no text or buffer for subject_of to
    // read.
    bool callable = kt_obj_is_callable(repl);
    if (!callable && subject_of(repl).is_text != s.is_text) {
        kt_raise_TypeError(KT_ERROR_TEXT("replacement must be of the same kind as the subject"));
    }
    scanner_t *sc = (scanner_t *)KT_OBJ_TO_PTR(new_scanner(re, string, 0, s.len));
    vstr_t out;
    vstr_init(&out, s.len + 16);
    size_t last = 0;
    kt_int_t n = 0;
    while ((count <= 0 || n < count) && scanner_next(sc)) {
        // The callback of the previous round may have changed a bytearray subject, so the old
        // pointer could point at storage no longer in use.
        s = subject_of(string);
        add_clamped(&out, s, last, (size_t)sc->slots[0]);
        if (callable) {
            // The callback receives a match with its own slots, so it may keep the object after
            // the scan has moved on.
            kt_obj_t m = new_match(re, string, 0, s.len, sc->slots);
            kt_obj_t piece = kt_call_function_1(repl, m);
            subject_t p = subject_of(piece);
            // A callback's result can differ in kind from call to call, so it is checked each time
            // and not once like a fixed replacement.
            if (p.is_text != kt_obj_is_str(string)) {
                kt_raise_TypeError(KT_ERROR_TEXT("replacement must be of the same kind as the subject"));
            }
            vstr_add_strn(&out, (const char *)p.data, p.len);
        } else {
            subject_t t = subject_of(repl); // a bytearray template may have changed in a callback
            expand_template(&out, re, t.data, t.len, string, sc->slots);
        }
        last = (size_t)sc->slots[1];
        ++n;
    }
    // Read once more, since the last callback ran after the view at the top of the loop was taken.
    s = subject_of(string);
    add_clamped(&out, s, last, s.len);
    kt_obj_t result = new_text_like(string, &out);
    if (!with_count) return result;
    kt_obj_t pair[2] = {result, kt_obj_new_small_int(n)};
    return kt_obj_new_tuple(2, pair);
}

constinit const kt_arg_t sub_args[] = {
    {KT_QSTR_self, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
    {KT_QSTR_repl, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
    {KT_QSTR_string, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
    {KT_QSTR_count, KT_ARG_INT, {.u_int = 0}},
};

kt_obj_t pattern_sub_common(size_t n_args, const kt_obj_t *pos_args, kt_map_t *kw_args, bool with_count) {
    kt_arg_val_t vals[4];
    kt_arg_parse_all(n_args, pos_args, kw_args, KT_ARRAY_SIZE(sub_args), sub_args, vals);
    return do_sub(pattern_self(vals[0].u_obj), vals[1].u_obj, vals[2].u_obj, vals[3].u_int, with_count);
}
kt_obj_t pattern_sub(size_t n_args, const kt_obj_t *pos_args, kt_map_t *kw_args) {
    return pattern_sub_common(n_args, pos_args, kw_args, false);
}
KT_DEFINE_CONST_FUN_OBJ_KW(pattern_sub_obj, 1, pattern_sub);
kt_obj_t pattern_subn(size_t n_args, const kt_obj_t *pos_args, kt_map_t *kw_args) {
    return pattern_sub_common(n_args, pos_args, kw_args, true);
}
KT_DEFINE_CONST_FUN_OBJ_KW(pattern_subn_obj, 1, pattern_subn);

kt_obj_t pattern_groupindex(pattern_t *re) {
    // The dict is built on the first request and then kept, so patterns whose names are not asked
    // for pay nothing. Repeated reads return the same object.
    if (re->groupindex == KT_OBJ_NULL) {
        kt_obj_t d = kt_obj_new_dict(re->prog.n_names);
        subject_t p = subject_of(re->pattern);
        for (uint16_t i = 0; i < re->prog.n_names; ++i) {
            const kt_re_group_name_t &n = re->prog.names[i];
            kt_obj_dict_store(d, kt_obj_new_str((const char *)p.data + n.offset, n.len),
                              kt_obj_new_small_int(n.group));
        }
        re->groupindex = d;
    }
    return re->groupindex;
}

void pattern_attr(kt_obj_t self_in, qstr attr, kt_obj_t *dest) {
    // A load arrives with dest[0] empty. For a store or delete the function returns without
    // touching dest, so these attributes are read-only.
    if (dest[0] != KT_OBJ_NULL) return;
    pattern_t *re = (pattern_t *)KT_OBJ_TO_PTR(self_in);
    switch (attr) {
        case KT_QSTR_pattern: dest[0] = re->pattern; break;
        case KT_QSTR_flags: dest[0] = kt_obj_new_small_int((kt_int_t)re->prog.flags); break;
        case KT_QSTR_groups: dest[0] = kt_obj_new_small_int(re->prog.n_groups); break;
        case KT_QSTR_groupindex: dest[0] = pattern_groupindex(re); break;
        // Marks the name as not handled here, so that the lookup goes on to the methods in
        // locals_dict.
        default: dest[1] = KT_OBJ_SENTINEL; break;
    }
}

void pattern_print(const kt_print_t *print, kt_obj_t self_in, kt_print_kind_t kind) {
    (void)kind;
    pattern_t *re = (pattern_t *)KT_OBJ_TO_PTR(self_in);
    kt_print_str(print, "re.compile(");
    kt_obj_print_helper(print, re->pattern, PRINT_REPR);
    kt_print_str(print, ")");
}

KT_CONSTINIT const kt_rom_map_elem_t pattern_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_match), KT_ROM_PTR(&pattern_match_obj)},
    {KT_ROM_QSTR(KT_QSTR_search), KT_ROM_PTR(&pattern_search_obj)},
    {KT_ROM_QSTR(KT_QSTR_fullmatch), KT_ROM_PTR(&pattern_fullmatch_obj)},
    {KT_ROM_QSTR(KT_QSTR_finditer), KT_ROM_PTR(&pattern_finditer_obj)},
    {KT_ROM_QSTR(KT_QSTR_findall), KT_ROM_PTR(&pattern_findall_obj)},
    {KT_ROM_QSTR(KT_QSTR_split), KT_ROM_PTR(&pattern_split_obj)},
    {KT_ROM_QSTR(KT_QSTR_sub), KT_ROM_PTR(&pattern_sub_obj)},
    {KT_ROM_QSTR(KT_QSTR_subn), KT_ROM_PTR(&pattern_subn_obj)},
};
KT_DEFINE_CONST_DICT(pattern_locals_dict, pattern_locals_table);

// ---- Match ----

match_t *match_self(kt_obj_t o) {
    return (match_t *)KT_OBJ_TO_PTR(kt_arg_validate_type(o, &kt_type_re_Match, KT_QSTR_self));
}

kt_obj_t match_group_value(match_t *m, kt_obj_t g, kt_obj_t missing) {
    size_t index = group_index_of(m->re, g);
    return group_or(m->re, m->string, m->slots, index, missing);
}

kt_obj_t match_group(size_t n_args, const kt_obj_t *args) {
    match_t *m = match_self(args[0]);
    // With no argument the result is group 0. One argument gives a bare value, and two or more
    // give a tuple in the order asked for, in which a group may be repeated.
    if (n_args == 1) return match_group_value(m, KT_ROM_INT(0), kt_const_none);
    if (n_args == 2) return match_group_value(m, args[1], kt_const_none);
    kt_obj_t result = kt_obj_new_tuple(n_args - 1, nullptr);
    for (size_t i = 1; i < n_args; ++i) {
        ((kt_obj_tuple_t *)KT_OBJ_TO_PTR(result))->items[i - 1] = match_group_value(m, args[i], kt_const_none);
    }
    return result;
}
KT_DEFINE_CONST_FUN_OBJ_VAR(match_group_obj, 1, match_group);

kt_obj_t match_subscr(kt_obj_t self, kt_obj_t index, kt_obj_t value) {
    // The sentinel means that a value is being read. Anything else is a store or delete, and the
    // null answer reports that matches do not support it.
    if (value != KT_OBJ_SENTINEL) return KT_OBJ_NULL;
    return match_group_value(match_self(self), index, kt_const_none);
}

// groups() and groupdict(): the value of groups that did not take part.
constinit const kt_arg_t default_args[] = {
    {KT_QSTR_self, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
    {KT_QSTR_default, KT_ARG_OBJ, {.u_obj = kt_const_none}},
};

kt_obj_t match_groups(size_t n_args, const kt_obj_t *pos_args, kt_map_t *kw_args) {
    kt_arg_val_t vals[2];
    kt_arg_parse_all(n_args, pos_args, kw_args, KT_ARRAY_SIZE(default_args), default_args, vals);
    match_t *m = match_self(vals[0].u_obj);
    size_t n = m->re->prog.n_groups;
    kt_obj_t result = kt_obj_new_tuple(n, nullptr);
    for (size_t g = 1; g <= n; ++g) {
        ((kt_obj_tuple_t *)KT_OBJ_TO_PTR(result))->items[g - 1] = group_or(m->re, m->string, m->slots, g, vals[1].u_obj);
    }
    return result;
}
KT_DEFINE_CONST_FUN_OBJ_KW(match_groups_obj, 1, match_groups);

kt_obj_t match_groupdict(size_t n_args, const kt_obj_t *pos_args, kt_map_t *kw_args) {
    kt_arg_val_t vals[2];
    kt_arg_parse_all(n_args, pos_args, kw_args, KT_ARRAY_SIZE(default_args), default_args, vals);
    match_t *m = match_self(vals[0].u_obj);
    kt_obj_t d = kt_obj_new_dict(m->re->prog.n_names);
    // Names are read from the pattern's own bytes, not from the cached groupindex, so calling this
    // does not create that dict.
    subject_t p = subject_of(m->re->pattern);
    for (uint16_t i = 0; i < m->re->prog.n_names; ++i) {
        const kt_re_group_name_t &n = m->re->prog.names[i];
        kt_obj_dict_store(d, kt_obj_new_str((const char *)p.data + n.offset, n.len),
                          group_or(m->re, m->string, m->slots, n.group, vals[1].u_obj));
    }
    return d;
}
KT_DEFINE_CONST_FUN_OBJ_KW(match_groupdict_obj, 1, match_groupdict);

// Start and end of a group in characters, -1 when it did not take part.
void match_bounds(size_t n_args, const kt_obj_t *args, kt_int_t *start, kt_int_t *end) {
    match_t *m = match_self(args[0]);
    // Without an argument the bounds are those of group 0, which start, end and span share.
    size_t g = n_args > 1 ? group_index_of(m->re, args[1]) : 0;
    if (m->slots[2 * g] < 0) {
        *start = *end = -1;
        return;
    }
    // The end is found by counting on from the start, which avoids walking the first part of the
    // text twice. In "héllo" the first l has byte slots [3, 4): the start is character 2, and one
    // more character gives an end of 3.
    subject_t s = subject_of(m->string);
    *start = (kt_int_t)byte_to_index(s, (size_t)m->slots[2 * g]);
    *end = *start + (kt_int_t)byte_to_index({s.data + m->slots[2 * g], s.len, s.is_text},
                                            (size_t)(m->slots[2 * g + 1] - m->slots[2 * g]));
}

kt_obj_t match_start(size_t n_args, const kt_obj_t *args) {
    kt_int_t start, end;
    match_bounds(n_args, args, &start, &end);
    return kt_obj_new_int(start);
}
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(match_start_obj, 1, 2, match_start);

kt_obj_t match_end(size_t n_args, const kt_obj_t *args) {
    kt_int_t start, end;
    match_bounds(n_args, args, &start, &end);
    return kt_obj_new_int(end);
}
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(match_end_obj, 1, 2, match_end);

kt_obj_t match_span(size_t n_args, const kt_obj_t *args) {
    kt_int_t start, end;
    match_bounds(n_args, args, &start, &end);
    kt_obj_t pair[2] = {kt_obj_new_int(start), kt_obj_new_int(end)};
    return kt_obj_new_tuple(2, pair);
}
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(match_span_obj, 1, 2, match_span);

kt_obj_t match_expand(kt_obj_t self, kt_obj_t template_in) {
    match_t *m = match_self(self);
    subject_t t = subject_of(template_in);
    vstr_t out;
    vstr_init(&out, t.len + 16);
    expand_template(&out, m->re, t.data, t.len, m->string, m->slots);
    return new_text_like(m->string, &out);
}
KT_DEFINE_CONST_FUN_OBJ_2(match_expand_obj, match_expand);

// Reads the entry after the last pair of bounds, whose index is slot_count minus one. It is
// negative when no group closed.
int last_index(const match_t *m) { return m->slots[2 * (m->re->prog.n_groups + 1)]; }

void match_attr(kt_obj_t self_in, qstr attr, kt_obj_t *dest) {
    if (dest[0] != KT_OBJ_NULL) return;
    match_t *m = (match_t *)KT_OBJ_TO_PTR(self_in);
    switch (attr) {
        case KT_QSTR_string: dest[0] = m->string; break;
        case KT_QSTR_re: dest[0] = KT_OBJ_FROM_PTR(m->re); break;
        // pos and endpos are stored in bytes and converted on each read, so reading them on long
        // text costs a walk through it.
        case KT_QSTR_pos: dest[0] = kt_obj_new_int((kt_int_t)byte_to_index(subject_of(m->string), m->pos)); break;
        case KT_QSTR_endpos: dest[0] = kt_obj_new_int((kt_int_t)byte_to_index(subject_of(m->string), m->endpos)); break;
        case KT_QSTR_lastindex: {
            int g = last_index(m);
            dest[0] = g < 0 ? kt_const_none : kt_obj_new_small_int(g);
            break;
        }
        case KT_QSTR_lastgroup: {
            int g = last_index(m);
            // None stays the answer in two cases: no group closed, or the last one to close has no
            // name.
            dest[0] = kt_const_none;
            subject_t p = subject_of(m->re->pattern);
            for (uint16_t i = 0; g >= 0 && i < m->re->prog.n_names; ++i) {
                const kt_re_group_name_t &n = m->re->prog.names[i];
                if (n.group == g) dest[0] = kt_obj_new_str((const char *)p.data + n.offset, n.len);
            }
            break;
        }
        default: dest[1] = KT_OBJ_SENTINEL; break;
    }
}

void match_print(const kt_print_t *print, kt_obj_t self_in, kt_print_kind_t kind) {
    (void)kind;
    kt_obj_t args[1] = {self_in};
    kt_int_t start, end;
    match_bounds(1, args, &start, &end);
    kt_printf(print, "<re.Match object; span=(%d, %d), match=", (int)start, (int)end);
    kt_obj_print_helper(print, match_group_value(match_self(self_in), KT_ROM_INT(0), kt_const_none), PRINT_REPR);
    kt_print_str(print, ">");
}

KT_CONSTINIT const kt_rom_map_elem_t match_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_group), KT_ROM_PTR(&match_group_obj)},
    {KT_ROM_QSTR(KT_QSTR_groups), KT_ROM_PTR(&match_groups_obj)},
    {KT_ROM_QSTR(KT_QSTR_groupdict), KT_ROM_PTR(&match_groupdict_obj)},
    {KT_ROM_QSTR(KT_QSTR_start), KT_ROM_PTR(&match_start_obj)},
    {KT_ROM_QSTR(KT_QSTR_end), KT_ROM_PTR(&match_end_obj)},
    {KT_ROM_QSTR(KT_QSTR_span), KT_ROM_PTR(&match_span_obj)},
    {KT_ROM_QSTR(KT_QSTR_expand), KT_ROM_PTR(&match_expand_obj)},
};
KT_DEFINE_CONST_DICT(match_locals_dict, match_locals_table);

} // namespace

// The types are defined after the functions they refer to, while those functions already need the
// types' addresses; the extern declarations at the top break that circle.
KT_DEFINE_CONST_OBJ_TYPE(kt_type_re_Pattern, KT_QSTR_Pattern, KT_TYPE_FLAG_NONE, print, pattern_print, attr,
                         pattern_attr, locals_dict, &pattern_locals_dict);
KT_DEFINE_CONST_OBJ_TYPE(kt_type_re_Match, KT_QSTR_Match, KT_TYPE_FLAG_NONE, print, match_print, attr, match_attr,
                         subscr, match_subscr, locals_dict, &match_locals_dict);
KT_DEFINE_CONST_OBJ_TYPE(kt_type_re_scanner, KT_QSTR_iterator, KT_TYPE_FLAG_ITER_NEXT, iternext, scanner_iternext);

namespace {

// ---- Module functions: compile the pattern (or take a compiled one) and call the method ----

kt_obj_t module_call(kt_obj_t method, size_t n_fixed, size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    // args: pattern, then the method's arguments; a trailing flags argument after n_fixed.
    kt_int_t flags = 0;
    size_t n_pass = n_args;
    // n_fixed counts the positional arguments before flags, the pattern included. For re.sub(p, r,
    // s, 2, f) it is 4, so args[4] is the flags value and the first four are passed on.
    if (n_args > n_fixed) {
        flags = kt_obj_get_int(args[n_fixed]);
        n_pass = n_fixed;
    }
    if (kw_args != nullptr) {
        kt_map_elem_t *e = kt_map_lookup(kw_args, KT_ROM_QSTR(KT_QSTR_flags), KT_MAP_LOOKUP);
        // A flags keyword replaces a value given by position.
        if (e != nullptr) flags = kt_obj_get_int(e->value);
    }
    kt_obj_t forwarded[6];
    // The compiled pattern takes the place of the first argument and so becomes the method's self.
    // An error in the pattern or its flags is raised here, before the method looks at the other
    // arguments.
    forwarded[0] = compile_pattern(args[0], flags);
    for (size_t i = 1; i < n_pass; ++i) forwarded[i] = args[i];
    size_t n_kw = 0;
    if (kw_args != nullptr) {
        for (size_t i = 0; i < kw_args->alloc; ++i) {
            // flags has already been used up by compiling, and the methods have no such parameter,
            // so passing it on would make them refuse the call. Other keywords go through
            // unchanged for the method to check.
            if (kt_map_slot_is_filled(kw_args, i) && kw_args->table[i].key != KT_ROM_QSTR(KT_QSTR_flags)) {
                // Room is tested before each pair is written. With 4 positional arguments one pair
                // fills the array exactly (4 + 2 = 6), and a second raises.
                if (n_pass + 2 * n_kw + 2 > KT_ARRAY_SIZE(forwarded)) kt_raise_TypeError(KT_ERROR_TEXT("too many arguments"));
                forwarded[n_pass + 2 * n_kw] = kw_args->table[i].key;
                forwarded[n_pass + 2 * n_kw + 1] = kw_args->table[i].value;
                ++n_kw;
            }
        }
    }
    return kt_call_function_n_kw(method, n_pass, n_kw, forwarded);
}

kt_obj_t re_compile(size_t n_args, const kt_obj_t *args) {
    return compile_pattern(args[0], n_args > 1 ? kt_obj_get_int(args[1]) : 0);
}
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(re_compile_obj, 1, 2, re_compile);

// Makes one module function and its function object for a Pattern method. n_fixed is the index at
// which a positional flags argument sits, and n_min is the least number of positional arguments,
// which also ensures that args[0] exists.
#define KT_RE_MODULE_FUN(name, n_fixed, n_min)                                                      \
    kt_obj_t re_##name(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {                  \
        return module_call(KT_ROM_PTR(&pattern_##name##_obj), n_fixed, n_args, args, kw_args);      \
    }                                                                                               \
    KT_DEFINE_CONST_FUN_OBJ_KW(re_##name##_obj, n_min, re_##name)

KT_RE_MODULE_FUN(match, 2, 2);
KT_RE_MODULE_FUN(search, 2, 2);
KT_RE_MODULE_FUN(fullmatch, 2, 2);
KT_RE_MODULE_FUN(findall, 2, 2);
KT_RE_MODULE_FUN(finditer, 2, 2);
// split and sub take one more optional argument before flags than they require (maxsplit and
// count), so here n_fixed is one above n_min.
KT_RE_MODULE_FUN(split, 3, 2);
KT_RE_MODULE_FUN(sub, 4, 3);
KT_RE_MODULE_FUN(subn, 4, 3);

kt_obj_t re_escape(kt_obj_t pattern) {
    subject_t s = subject_of(pattern);
    vstr_t out;
    vstr_init(&out, s.len + 8);
    for (size_t i = 0; i < s.len; ++i) {
        uint8_t b = s.data[i];
        // The zero byte needs its own test because strchr also finds the string's terminator, and
        // would have it escaped. Bytes of non-ASCII characters are not in the list and pass
        // through unchanged, so text stays valid UTF-8.
        if (b != 0 && std::strchr("()[]{}?*+-|^$\\.&~# \t\n\r\v\f", b) != nullptr) {
            vstr_add_byte(&out, '\\');
        }
        vstr_add_byte(&out, b);
    }
    return new_text_like(pattern, &out);
}
KT_DEFINE_CONST_FUN_OBJ_1(re_escape_obj, re_escape);

// compile_pattern keeps no cache of compiled patterns, so there is nothing to drop; the function
// lets programs written for CPython call it.
kt_obj_t re_purge() { return kt_const_none; }
KT_DEFINE_CONST_FUN_OBJ_0(re_purge_obj, re_purge);

KT_CONSTINIT const kt_rom_map_elem_t re_module_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_re)},
    {KT_ROM_QSTR(KT_QSTR_compile), KT_ROM_PTR(&re_compile_obj)},
    {KT_ROM_QSTR(KT_QSTR_match), KT_ROM_PTR(&re_match_obj)},
    {KT_ROM_QSTR(KT_QSTR_search), KT_ROM_PTR(&re_search_obj)},
    {KT_ROM_QSTR(KT_QSTR_fullmatch), KT_ROM_PTR(&re_fullmatch_obj)},
    {KT_ROM_QSTR(KT_QSTR_findall), KT_ROM_PTR(&re_findall_obj)},
    {KT_ROM_QSTR(KT_QSTR_finditer), KT_ROM_PTR(&re_finditer_obj)},
    {KT_ROM_QSTR(KT_QSTR_split), KT_ROM_PTR(&re_split_obj)},
    {KT_ROM_QSTR(KT_QSTR_sub), KT_ROM_PTR(&re_sub_obj)},
    {KT_ROM_QSTR(KT_QSTR_subn), KT_ROM_PTR(&re_subn_obj)},
    {KT_ROM_QSTR(KT_QSTR_escape), KT_ROM_PTR(&re_escape_obj)},
    {KT_ROM_QSTR(KT_QSTR_purge), KT_ROM_PTR(&re_purge_obj)},
    {KT_ROM_QSTR(KT_QSTR_error), KT_ROM_PTR(&kt_type_re_error)},
    {KT_ROM_QSTR(KT_QSTR_Pattern), KT_ROM_PTR(&kt_type_re_Pattern)},
    {KT_ROM_QSTR(KT_QSTR_Match), KT_ROM_PTR(&kt_type_re_Match)},
    {KT_ROM_QSTR(KT_QSTR_I), KT_ROM_INT(KT_RE_IGNORECASE)},
    {KT_ROM_QSTR(KT_QSTR_IGNORECASE), KT_ROM_INT(KT_RE_IGNORECASE)},
    {KT_ROM_QSTR(KT_QSTR_M), KT_ROM_INT(KT_RE_MULTILINE)},
    {KT_ROM_QSTR(KT_QSTR_MULTILINE), KT_ROM_INT(KT_RE_MULTILINE)},
    {KT_ROM_QSTR(KT_QSTR_S), KT_ROM_INT(KT_RE_DOTALL)},
    {KT_ROM_QSTR(KT_QSTR_DOTALL), KT_ROM_INT(KT_RE_DOTALL)},
    {KT_ROM_QSTR(KT_QSTR_X), KT_ROM_INT(KT_RE_VERBOSE)},
    {KT_ROM_QSTR(KT_QSTR_VERBOSE), KT_ROM_INT(KT_RE_VERBOSE)},
    {KT_ROM_QSTR(KT_QSTR_A), KT_ROM_INT(KT_RE_ASCII)},
    {KT_ROM_QSTR(KT_QSTR_ASCII), KT_ROM_INT(KT_RE_ASCII)},
    {KT_ROM_QSTR(KT_QSTR_U), KT_ROM_INT(KT_RE_UNICODE)},
    {KT_ROM_QSTR(KT_QSTR_UNICODE), KT_ROM_INT(KT_RE_UNICODE)},
};
KT_DEFINE_CONST_DICT(re_module_globals, re_module_globals_table);

} // namespace

KT_DEFINE_CONST_MODULE(re_module, re_module_globals);
KT_REGISTER_EXTENSIBLE_MODULE(KT_QSTR_re, re_module);
