// Exception objects and classes, traceback records, and the raise functions.
//
// Building an exception never raises for lack of memory: it falls back to the preallocated
// emergency objects, an empty argument tuple or an argument-less exception, so that an
// out-of-memory condition can still be reported.

#include "py/objexcept.h"

#include <cstring>

#include "py/gc.h"
#include "py/misc.h"
#include "py/moderrno.h"
#include "py/objexcept_group.h"
#include "py/objstr.h"
#include "py/objtuple.h"
#include "py/objtype.h"
#include "py/print.h"
#include "py/state.h"

// Creates exception objects, expands their messages, records tracebacks and raises the result with
// nlr_raise. The message functions build a str and pass it to kt_obj_exception_make_new, which
// settles the class and, except for groups, has kt_obj_exception_new_unchecked fill the record.
// Shared state in KT_STATE_VM backs this up: an emergency exception, an emergency traceback and a
// two-block memory reserve, which kt_exceptions_init resets and kt_exception_reserve_take fills.
// This constant means "no traceback yet" and is shared between exceptions, so
// kt_obj_exception_add_traceback swaps it for a writable record before storing anything.
constinit const kt_obj_traceback_t kt_const_empty_traceback_obj = {{&kt_type_traceback}, 0, 0, nullptr};

namespace {

kt_obj_exception_t *exc_obj(kt_obj_t o) { return (kt_obj_exception_t *)KT_OBJ_TO_PTR(o); }

// The cast only fits the type of the field: nothing may write through this pointer, and
// kt_obj_exception_add_traceback recognises it by its address.
kt_obj_traceback_t *empty_traceback() { return const_cast<kt_obj_traceback_t *>(&kt_const_empty_traceback_obj); }

kt_obj_tuple_t *empty_tuple() { return const_cast<kt_obj_tuple_t *>(&kt_const_empty_tuple_obj); }

// Along the bases, depth first: a class may have several.
bool type_derives_from(const kt_obj_type_t *t, const kt_obj_type_t *base) {
    return kt_obj_is_subclass_fast(KT_OBJ_FROM_PTR(t), KT_OBJ_FROM_PTR(base));
}

// Memory for an exception, its message or its traceback: when the heap is full the reserve is
// given back first, so that the report of running out is whole.
void *alloc_for_exception(size_t n_bytes, bool scan) {
    for (;;) {
        // Records that hold pointers ask for scanned memory, so that the collector sees what they
        // refer to; message text and traceback numbers hold none and go without.
        void *p = scan ? m_malloc_maybe(n_bytes) : m_malloc_maybe_without_collect(n_bytes);
        // Each failure frees one reserve block and tries again, so with both blocks held there are
        // at most three attempts. The release returns false when nothing is left or the heap is
        // locked, and that ends the loop with null.
        if (p != nullptr || !kt_exception_reserve_release()) {
            return p;
        }
    }
}

void *realloc_for_exception(void *ptr, size_t n_bytes) {
    for (;;) {
        // After a null result the old block is still valid, and both callers go on using it at its
        // old size.
        void *p = m_realloc_maybe(ptr, n_bytes, true);
        if (p != nullptr || !kt_exception_reserve_release()) {
            return p;
        }
    }
}

// The exception record, or the emergency one with its history cleared.
kt_obj_exception_t *alloc_exception(const kt_obj_type_t *type) {
    kt_obj_exception_t *e = (kt_obj_exception_t *)alloc_for_exception(sizeof(kt_obj_exception_t), true);
    if (e == nullptr) {
        // There is one emergency record, so a later fallback overwrites an earlier one, and links
        // left from its last use must be cleared. The args are not set here;
        // kt_obj_exception_new_unchecked does that next.
        e = &KT_STATE_VM(kt_emergency_exception_obj);
        e->cause = KT_OBJ_NULL;
        e->context = KT_OBJ_NULL;
        e->suppress_context = false;
        e->marked = false;
    }
    e->attrs = nullptr;
    e->base.type = type;
    e->traceback = empty_traceback();
    return e;
}

// ---- Message text built without raising ----

struct message_sink {
    char *buf;
    // Counts the byte kept for the terminating NUL, so len stays below alloc.
    size_t alloc;
    size_t len;
    bool full; // growth failed once: the rest of the text is dropped
};

void message_print_strn(void *data, const char *str, size_t n) {
    message_sink *s = (message_sink *)data;
    if (s->buf == nullptr || s->full || n == 0) {
        return;
    }
    if (s->len + n + 1 > s->alloc) {
        // The new size always holds the piece and its NUL, as len is below alloc. With alloc 20,
        // len 18 and n 5, the 24 bytes needed exceed 20, so the buffer grows to 41.
        size_t grown = s->alloc + n + 16;
        char *p = (char *)realloc_for_exception(s->buf, grown);
        if (p != nullptr) {
            s->buf = p;
            s->alloc = grown;
        }
    }
    size_t room = s->alloc - 1 - s->len;
    size_t take = n;
    if (take > room) {
        // Reached only when growth failed. With alloc 20 and len 18 the room is 1 byte; if the
        // piece starts with a two-byte character, its second byte is a continuation byte and take
        // drops to 0. Setting full then keeps later, shorter pieces from being added after the
        // gap.
        take = room;
        // Never split a UTF-8 sequence: back up to the start of the cut character.
        while (take > 0 && ((uint8_t)str[take] & 0xc0) == 0x80) {
            --take;
        }
        s->full = true;
    }
    std::memcpy(s->buf + s->len, str, take);
    s->len += take;
}

// The exception whose one argument is `str` over `text` (the empty text when there is none).
kt_obj_t exception_with_text(const kt_obj_type_t *type, kt_obj_str_t *str, const char *text, size_t len) {
    // The str takes over the text buffer without copying it, so the caller must not free or reuse
    // it. Filling in the record by hand cannot raise, while kt_obj_new_str can and is guarded in
    // errno_text_obj.
    str->base.type = &kt_type_str;
    str->data = (const uint8_t *)(text != nullptr ? text : "");
    str->len = text != nullptr ? len : 0;
    str->hash = qstr_compute_hash((const char *)str->data, str->len);
    kt_obj_t arg = KT_OBJ_FROM_PTR(str);
    return kt_obj_exception_make_new(type, 1, 0, &arg);
}

kt_obj_t exception_with_message(const kt_obj_type_t *type, const compressed_string *fmt, va_list args) {
    // A locked heap cannot supply memory for a message, so the exception goes without arguments.
    if (fmt == nullptr || gc_is_locked()) {
        return kt_obj_new_exception(type);
    }
    kt_obj_str_t *str = (kt_obj_str_t *)alloc_for_exception(sizeof(kt_obj_str_t), true);
    if (str == nullptr) {
        return kt_obj_new_exception(type);
    }
    message_sink sink = {nullptr, 0, 0, false};
    // The unexpanded format gives the first size; the sink grows when the inserted values need
    // more. Should this buffer fail, the exception still gets its one argument, an empty str.
    sink.alloc = decompress_length(fmt);
    sink.buf = (char *)alloc_for_exception(sink.alloc, false);
    if (sink.buf != nullptr) {
        kt_print_t print = {&sink, message_print_strn};
        kt_vcprintf(&print, fmt, args);
        sink.buf[sink.len] = '\0';
    }
    return exception_with_text(type, str, sink.buf, sink.len);
}

// Descriptive texts of the common error numbers (the names come from the errno module).
struct errno_text {
    uint8_t number;
    const compressed_string *text;
};
// Searched from the start by errno_text_obj and kt_common_errno_to_str. A new text must fit with
// its NUL into the 50-byte buffer of errno_text_obj, and its number into 8 bits.
constinit const errno_text errno_texts[] = {
    {1, KT_ERROR_TEXT("Operation not permitted")},
    {2, KT_ERROR_TEXT("No such file or directory")},
    {4, KT_ERROR_TEXT("Interrupted system call")},
    {5, KT_ERROR_TEXT("Input/output error")},
    {9, KT_ERROR_TEXT("Bad file descriptor")},
    {11, KT_ERROR_TEXT("Resource temporarily unavailable")},
    {12, KT_ERROR_TEXT("Cannot allocate memory")},
    {13, KT_ERROR_TEXT("Permission denied")},
    {16, KT_ERROR_TEXT("Device or resource busy")},
    {17, KT_ERROR_TEXT("File exists")},
    {19, KT_ERROR_TEXT("No such device")},
    {20, KT_ERROR_TEXT("Not a directory")},
    {21, KT_ERROR_TEXT("Is a directory")},
    {22, KT_ERROR_TEXT("Invalid argument")},
    {24, KT_ERROR_TEXT("Too many open files")},
    {28, KT_ERROR_TEXT("No space left on device")},
    {30, KT_ERROR_TEXT("Read-only file system")},
    {32, KT_ERROR_TEXT("Broken pipe")},
    {95, KT_ERROR_TEXT("Operation not supported")},
    {104, KT_ERROR_TEXT("Connection reset by peer")},
    {105, KT_ERROR_TEXT("No buffer space available")},
    {111, KT_ERROR_TEXT("Connection refused")},
    {112, KT_ERROR_TEXT("Address already in use")},
    {113, KT_ERROR_TEXT("Software caused connection abort")},
    {116, KT_ERROR_TEXT("Connection timed out")},
    {118, KT_ERROR_TEXT("No route to host")},
    {119, KT_ERROR_TEXT("Operation now in progress")},
    {120, KT_ERROR_TEXT("Operation already in progress")},
    {128, KT_ERROR_TEXT("Transport endpoint is not connected")},
};

// The OSError subclass for an error number (the board's numbers), as CPython chooses one.
struct errno_class {
    uint8_t number;
    const kt_obj_type_t *type;
};
constinit const errno_class errno_classes[] = {
    {1, &kt_type_PermissionError},        {2, &kt_type_FileNotFoundError},     {4, &kt_type_InterruptedError},
    {11, &kt_type_BlockingIOError},       {13, &kt_type_PermissionError},      {17, &kt_type_FileExistsError},
    {20, &kt_type_NotADirectoryError},    {21, &kt_type_IsADirectoryError},    {32, &kt_type_BrokenPipeError},
    {104, &kt_type_ConnectionResetError}, {111, &kt_type_ConnectionRefusedError},
    {113, &kt_type_ConnectionAbortedError}, {116, &kt_type_TimeoutError},    {119, &kt_type_BlockingIOError},
    {120, &kt_type_BlockingIOError},
};

const kt_obj_type_t *oserror_class_for(kt_obj_t errno_obj) {
    if (kt_obj_is_small_int(errno_obj)) {
        kt_int_t number = kt_obj_small_int_value(errno_obj);
        for (const errno_class &c : errno_classes) {
            // The 8-bit number is widened for the comparison, so 258 does not match the entry for
            // 2. A number without an entry, such as 5, ends up as plain OSError.
            if (c.number == number) {
                return c.type;
            }
        }
    }
    return &kt_type_OSError;
}

// The descriptive text of an error number as a str, or null when it has none or there is no
// memory for it (building an exception never raises).
kt_obj_t errno_text_obj(kt_obj_t errno_obj) {
    for (const errno_text &t : errno_texts) {
        if (kt_obj_is_small_int(errno_obj) && t.number == kt_obj_small_int_value(errno_obj)) {
            char text[50];
            const char *s = decompress(t.text, text);
            nlr_buf_t nlr;
            // nlr_push returns 0 when the handler is set and comes back non-zero if kt_obj_new_str
            // raises. The handler lives in this stack frame, so it must be popped before the
            // normal return; a raise has already removed it.
            if (nlr_push(&nlr) == 0) {
                kt_obj_t str = kt_obj_new_str(s, std::strlen(s));
                nlr_pop();
                return str;
            }
            return KT_OBJ_NULL;
        }
    }
    return KT_OBJ_NULL;
}

} // namespace


// ---- The class tree ----

#define KT_DEFINE_EXCEPTION_BASE(name)                                                                            \
    KT_DEFINE_CONST_OBJ_TYPE(kt_type_##name, KT_QSTR_##name, KT_TYPE_FLAG_NONE, make_new,                          \
                             kt_obj_exception_make_new, print, kt_obj_exception_print, attr, kt_obj_exception_attr)
// The shared make_new is also the mark of a native exception: kt_obj_is_native_exception_instance
// and kt_obj_is_exception_type compare that slot, so a class defined with another constructor
// would not be recognised by it.
#define KT_DEFINE_EXCEPTION(name, base)                                                                           \
    KT_DEFINE_CONST_OBJ_TYPE(kt_type_##name, KT_QSTR_##name, KT_TYPE_FLAG_NONE, make_new,                          \
                             kt_obj_exception_make_new, print, kt_obj_exception_print, attr, kt_obj_exception_attr, \
                             parent, &kt_type_##base)

KT_DEFINE_EXCEPTION_BASE(BaseException);
KT_DEFINE_EXCEPTION(Exception, BaseException);
// This class and the next three hang directly below BaseException, so an "except Exception" clause
// lets them pass.
KT_DEFINE_EXCEPTION(GeneratorExit, BaseException);
KT_DEFINE_EXCEPTION(KeyboardInterrupt, BaseException);
KT_DEFINE_EXCEPTION(ReloadException, BaseException);
KT_DEFINE_EXCEPTION(SystemExit, BaseException);
KT_DEFINE_EXCEPTION(ArithmeticError, Exception);
KT_DEFINE_EXCEPTION(OverflowError, ArithmeticError);
KT_DEFINE_EXCEPTION(ZeroDivisionError, ArithmeticError);
KT_DEFINE_EXCEPTION(AssertionError, Exception);
KT_DEFINE_EXCEPTION(AttributeError, Exception);
KT_DEFINE_EXCEPTION(EOFError, Exception);
KT_DEFINE_EXCEPTION(ImportError, Exception);
// Lying below ImportError, it accepts the name and path keywords too.
KT_DEFINE_EXCEPTION(ModuleNotFoundError, ImportError);
KT_DEFINE_EXCEPTION(SyntaxError, Exception);
KT_DEFINE_EXCEPTION(IndentationError, SyntaxError);
KT_DEFINE_EXCEPTION(TabError, IndentationError);
KT_DEFINE_EXCEPTION(LookupError, Exception);
KT_DEFINE_EXCEPTION(IndexError, LookupError);
KT_DEFINE_EXCEPTION(KeyError, LookupError);
KT_DEFINE_EXCEPTION(MemoryError, Exception);
KT_DEFINE_EXCEPTION(NameError, Exception);
KT_DEFINE_EXCEPTION(UnboundLocalError, NameError);
KT_DEFINE_EXCEPTION(OSError, Exception);
KT_DEFINE_EXCEPTION(BlockingIOError, OSError);
KT_DEFINE_EXCEPTION(ChildProcessError, OSError);
KT_DEFINE_EXCEPTION(ConnectionError, OSError);
KT_DEFINE_EXCEPTION(BrokenPipeError, ConnectionError);
KT_DEFINE_EXCEPTION(ConnectionAbortedError, ConnectionError);
KT_DEFINE_EXCEPTION(ConnectionRefusedError, ConnectionError);
KT_DEFINE_EXCEPTION(ConnectionResetError, ConnectionError);
KT_DEFINE_EXCEPTION(FileExistsError, OSError);
KT_DEFINE_EXCEPTION(FileNotFoundError, OSError);
KT_DEFINE_EXCEPTION(InterruptedError, OSError);
KT_DEFINE_EXCEPTION(IsADirectoryError, OSError);
KT_DEFINE_EXCEPTION(NotADirectoryError, OSError);
KT_DEFINE_EXCEPTION(PermissionError, OSError);
KT_DEFINE_EXCEPTION(ProcessLookupError, OSError);
KT_DEFINE_EXCEPTION(TimeoutError, OSError);
KT_DEFINE_EXCEPTION(RuntimeError, Exception);
KT_DEFINE_EXCEPTION(NotImplementedError, RuntimeError);
KT_DEFINE_EXCEPTION(RecursionError, RuntimeError);
KT_DEFINE_EXCEPTION(StopAsyncIteration, Exception);
KT_DEFINE_EXCEPTION(StopIteration, Exception);
KT_DEFINE_EXCEPTION(TypeError, Exception);
KT_DEFINE_EXCEPTION(ValueError, Exception);
KT_DEFINE_EXCEPTION(UnicodeError, ValueError);
KT_DEFINE_EXCEPTION(UnicodeDecodeError, UnicodeError);
KT_DEFINE_EXCEPTION(UnicodeEncodeError, UnicodeError);
KT_DEFINE_EXCEPTION(UnicodeTranslateError, UnicodeError);
KT_DEFINE_EXCEPTION(Warning, Exception);
KT_DEFINE_EXCEPTION(BytesWarning, Warning);
KT_DEFINE_EXCEPTION(DeprecationWarning, Warning);
KT_DEFINE_EXCEPTION(EncodingWarning, Warning);
KT_DEFINE_EXCEPTION(FutureWarning, Warning);
KT_DEFINE_EXCEPTION(ImportWarning, Warning);
KT_DEFINE_EXCEPTION(PendingDeprecationWarning, Warning);
KT_DEFINE_EXCEPTION(ResourceWarning, Warning);
KT_DEFINE_EXCEPTION(RuntimeWarning, Warning);
KT_DEFINE_EXCEPTION(SyntaxWarning, Warning);
KT_DEFINE_EXCEPTION(UnicodeWarning, Warning);
KT_DEFINE_EXCEPTION(UserWarning, Warning);

// ---- Construction ----

// ImportError(msg, name=..., path=...): the two keywords become its attributes.
void store_import_keywords(kt_obj_t exc, size_t n_kw, const kt_obj_t *kw) {
    for (size_t i = 0; i < n_kw; ++i) {
        // Keywords arrive as a flat run of pairs: for two of them the keys are at 0 and 2 and the
        // values at 1 and 3. A key that is not a qstr is replaced by one that is neither name nor
        // path, so it raises TypeError.
        kt_obj_t key = kw[2 * i];
        qstr attr = kt_obj_is_qstr(key) ? kt_obj_qstr_value(key) : (qstr)KT_QSTR_;
        if (attr != KT_QSTR_name && attr != KT_QSTR_path) {
            kt_raise_TypeError_varg(KT_ERROR_TEXT("'%q' is an invalid keyword argument for %q()"), attr,
                                    (qstr)kt_obj_get_type(exc)->name);
        }
        kt_obj_exception_set_attr(exc, attr, kw[2 * i + 1]);
    }
}

kt_obj_t kt_obj_exception_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    if (n_kw != 0) {
        if (!kt_obj_type_is_subclass_fast(type, &kt_type_ImportError)) {
            kt_raise_TypeError(KT_ERROR_TEXT("function doesn't take keyword arguments"));
        }
        // The exception is first made from the positional arguments alone, with the checks below
        // applied, and the keywords are stored on the finished object. The keyword pairs follow
        // the n_args positional values.
        kt_obj_t exc = kt_obj_exception_make_new(type, n_args, 0, args);
        store_import_keywords(exc, n_kw, args + n_args);
        return exc;
    }
    if (n_args > 0xffff) {
        kt_raise_TypeError(KT_ERROR_TEXT("function takes too many arguments"));
    }
    if (kt_obj_type_is_subclass_fast(type, &kt_type_BaseExceptionGroup)) {
        return kt_exception_group_make_new(type, n_args, args);
    }
    // Only OSError itself is narrowed; a subclass named by the caller is kept. OSError(2, text)
    // becomes FileNotFoundError, while OSError(2) with its single argument stays OSError.
    if (type == &kt_type_OSError && n_args >= 2 && n_args <= 5) {
        type = oserror_class_for(args[0]); // OSError(errno, text) is the class for that number
    }
    return kt_obj_exception_new_unchecked(type, n_args, args);
}

kt_obj_t kt_obj_exception_new_unchecked(const kt_obj_type_t *type, size_t n_args, const kt_obj_t *args) {
    kt_obj_exception_t *e = alloc_exception(type);
    // The empty tuple goes in first, so the record is complete even if the tuple below cannot be
    // made; the arguments are then dropped and the exception is still returned.
    e->args = empty_tuple();
    if (n_args != 0) {
        kt_obj_tuple_t *t = kt_obj_new_tuple_maybe(n_args, args);
        // Tuples have their own allocator, so the reserve is tried here separately, with one block
        // and one retry.
        if (t == nullptr && kt_exception_reserve_release()) {
            t = kt_obj_new_tuple_maybe(n_args, args);
        }
        if (t != nullptr) {
            e->args = t;
        }
    }
    return KT_OBJ_FROM_PTR(e);
}

kt_obj_t kt_obj_new_exception(const kt_obj_type_t *type) { return kt_obj_exception_make_new(type, 0, 0, nullptr); }

kt_obj_t kt_obj_new_exception_args(const kt_obj_type_t *type, size_t n_args, const kt_obj_t *args) {
    return kt_obj_exception_make_new(type, n_args, 0, args);
}

kt_obj_t kt_obj_new_exception_arg1(const kt_obj_type_t *type, kt_obj_t arg) {
    return kt_obj_exception_make_new(type, 1, 0, &arg);
}

kt_obj_t kt_obj_new_exception_msg_vlist(const kt_obj_type_t *type, const compressed_string *fmt, va_list args) {
    return exception_with_message(type, fmt, args);
}

kt_obj_t kt_obj_new_exception_msg_varg(const kt_obj_type_t *type, const compressed_string *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    kt_obj_t e = exception_with_message(type, fmt, ap);
    va_end(ap);
    return e;
}

// A fixed message is expanded straight into its text, without the formatted printer: the
// recursion error is raised with the stack nearly used up, and the printer's frames would not
// fit in the room the depth limit leaves.
kt_obj_t kt_obj_new_exception_msg(const kt_obj_type_t *type, const compressed_string *msg) {
    if (msg == nullptr || gc_is_locked()) {
        return kt_obj_new_exception(type);
    }
    kt_obj_str_t *str = (kt_obj_str_t *)m_malloc_maybe(sizeof(kt_obj_str_t));
    if (str == nullptr) {
        return kt_obj_new_exception(type);
    }
    // If this buffer fails the exception carries an empty str, whereas a failed str record above
    // leaves it without arguments.
    char *text = (char *)m_malloc_maybe_without_collect(decompress_length(msg));
    if (text != nullptr) {
        decompress(msg, text);
    }
    return exception_with_text(type, str, text, text != nullptr ? std::strlen(text) : 0);
}

// ---- Raising ----

void kt_raise_msg(const kt_obj_type_t *type, const compressed_string *msg) {
    if (msg == nullptr) {
        nlr_raise(kt_obj_new_exception(type));
    }
    nlr_raise(kt_obj_new_exception_msg(type, msg));
}

void kt_raise_msg_vlist(const kt_obj_type_t *type, const compressed_string *fmt, va_list args) {
    nlr_raise(kt_obj_new_exception_msg_vlist(type, fmt, args));
}

void kt_raise_msg_varg(const kt_obj_type_t *type, const compressed_string *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    kt_raise_msg_vlist(type, fmt, ap);
}

void kt_raise_msg_str(const kt_obj_type_t *type, const char *text) {
    if (text == nullptr) {
        nlr_raise(kt_obj_new_exception(type));
    }
    // The text is passed as a value for %s and not as the format, so a percent sign in it is
    // printed as it stands.
    nlr_raise(kt_obj_new_exception_msg_varg(type, KT_ERROR_TEXT("%s"), text));
}

void kt_raise_ValueError(const compressed_string *msg) { kt_raise_msg(&kt_type_ValueError, msg); }
void kt_raise_TypeError(const compressed_string *msg) { kt_raise_msg(&kt_type_TypeError, msg); }
void kt_raise_AttributeError(const compressed_string *msg) { kt_raise_msg(&kt_type_AttributeError, msg); }
void kt_raise_RuntimeError(const compressed_string *msg) { kt_raise_msg(&kt_type_RuntimeError, msg); }
void kt_raise_IndexError(const compressed_string *msg) { kt_raise_msg(&kt_type_IndexError, msg); }
void kt_raise_NotImplementedError(const compressed_string *msg) { kt_raise_msg(&kt_type_NotImplementedError, msg); }
void kt_raise_OSError_msg(const compressed_string *msg) { kt_raise_msg(&kt_type_OSError, msg); }

#define KT_DEFINE_RAISE_VARG(name, type)                    \
    void kt_raise_##name##_varg(const compressed_string *fmt, ...) { \
        va_list ap;                                          \
        va_start(ap, fmt);                                   \
        kt_raise_msg_vlist(&kt_type_##type, fmt, ap);        \
    }
KT_DEFINE_RAISE_VARG(ValueError, ValueError)
KT_DEFINE_RAISE_VARG(TypeError, TypeError)
KT_DEFINE_RAISE_VARG(RuntimeError, RuntimeError)
KT_DEFINE_RAISE_VARG(IndexError, IndexError)
KT_DEFINE_RAISE_VARG(NotImplementedError, NotImplementedError)

void kt_raise_type_arg(const kt_obj_type_t *type, kt_obj_t arg) { nlr_raise(kt_obj_new_exception_arg1(type, arg)); }

// The error number's class with the number, its descriptive text when there is one, and the
// file name when one is given.
static kt_obj_t new_oserror(int errno_, kt_obj_t filename) {
    // For error 2 and file name "a.txt" the arguments become 2, "No such file or directory" and
    // "a.txt", and the class FileNotFoundError. Without a file name the third is left off, and
    // without a text as well only the number remains.
    kt_obj_t args[3] = {kt_obj_new_small_int(errno_), KT_OBJ_NULL, filename};
    args[1] = errno_text_obj(args[0]);
    size_t n_args = 1;
    if (args[1] != KT_OBJ_NULL) {
        n_args = filename != KT_OBJ_NULL ? 3 : 2;
    } else if (filename != KT_OBJ_NULL) {
        // The file name must be the third argument, so the second cannot be left out; the symbolic
        // name of the error stands in for the missing text.
        args[1] = kt_obj_new_qstr(kt_errno_to_str(args[0]) != 0 ? kt_errno_to_str(args[0]) : (qstr)KT_QSTR_);
        n_args = 3;
    }
    // The class is chosen here because kt_obj_exception_make_new does not narrow OSError when the
    // number is the only argument.
    return kt_obj_new_exception_args(oserror_class_for(args[0]), n_args, args);
}

void kt_raise_OSError(int errno_) { nlr_raise(new_oserror(errno_, KT_OBJ_NULL)); }

void kt_raise_OSError_with_filename(int errno_, kt_obj_t filename) { nlr_raise(new_oserror(errno_, filename)); }

void kt_raise_OSError_errno_str(int errno_, kt_obj_t text) {
    kt_obj_t args[2] = {kt_obj_new_small_int(errno_), text};
    nlr_raise(kt_obj_new_exception_args(oserror_class_for(args[0]), 2, args));
}

void kt_raise_StopIteration(kt_obj_t value) {
    // KT_OBJ_NULL means that there is no value at all; None is a value like others and becomes the
    // argument.
    if (value == KT_OBJ_NULL) {
        nlr_raise(kt_obj_new_exception(&kt_type_StopIteration));
    }
    kt_raise_type_arg(&kt_type_StopIteration, value);
}

void kt_raise_ZeroDivisionError() { kt_raise_msg(&kt_type_ZeroDivisionError, KT_ERROR_TEXT("division by zero")); }

void kt_raise_TypeError_int_conversion(kt_obj_t obj) {
    kt_raise_TypeError_varg(KT_ERROR_TEXT("'%s' object cannot be interpreted as an integer"),
                            kt_obj_get_type_str(obj));
}

void kt_raise_recursion_depth() {
    kt_raise_msg(&kt_type_RecursionError, KT_ERROR_TEXT("maximum recursion depth exceeded"));
}

// ---- Queries and accessors ----

bool kt_obj_is_native_exception_instance(kt_obj_t o) {
    const kt_obj_type_t *t = kt_obj_get_type(o);
    return KT_OBJ_TYPE_HAS_SLOT(t, make_new) && KT_OBJ_TYPE_GET_SLOT(t, make_new) == kt_obj_exception_make_new;
}

bool kt_obj_is_exception_type(kt_obj_t o) {
    if (!kt_obj_is_type(o)) {
        return false;
    }
    const kt_obj_type_t *t = (const kt_obj_type_t *)KT_OBJ_TO_PTR(o);
    if (KT_OBJ_TYPE_HAS_SLOT(t, make_new) && KT_OBJ_TYPE_GET_SLOT(t, make_new) == kt_obj_exception_make_new) {
        return true;
    }
    // User classes do not carry the native constructor in their slot, so they are recognised by a
    // search through their bases.
    return kt_obj_is_instance_type(t) && type_derives_from(t, &kt_type_BaseException);
}

// Instances of user subclasses count once their native exception has been made.
bool kt_obj_is_exception_instance(kt_obj_t o) {
    if (o == KT_OBJ_NULL || !kt_obj_is_obj(o)) {
        return false;
    }
    if (kt_obj_is_native_exception_instance(o)) {
        return true;
    }
    // Until the native part of a user instance is made, subobj[0] holds a placeholder object.
    // Counting such an instance as an exception would let kt_obj_exception_get_native hand out the
    // placeholder as an exception record.
    const kt_obj_type_t *t = kt_obj_get_type(o);
    return kt_obj_is_exception_type(KT_OBJ_FROM_PTR(t)) &&
           ((const kt_obj_instance_t *)KT_OBJ_TO_PTR(o))->subobj[0] != KT_OBJ_FROM_PTR(&kt_native_base_init_wrapper_obj);
}

kt_obj_exception_t *kt_obj_exception_get_native(kt_obj_t o) {
    if (kt_obj_is_native_exception_instance(o)) {
        return exc_obj(o);
    }
    // Expects an object for which kt_obj_is_exception_instance is true; for others subobj[0] is
    // not an exception record.
    return exc_obj(((const kt_obj_instance_t *)KT_OBJ_TO_PTR(o))->subobj[0]);
}

kt_obj_t kt_obj_exception_get_value(kt_obj_t exc) {
    const kt_obj_exception_t *e = kt_obj_exception_get_native(exc);
    // For StopIteration(5) this gives 5, and for an exception without arguments None.
    return e->args->len > 0 ? e->args->items[0] : kt_const_none;
}

bool kt_obj_type_is_subclass_fast(const kt_obj_type_t *sub, const kt_obj_type_t *type) {
    return type_derives_from(sub, type);
}

bool kt_obj_exception_match(kt_obj_t exc, const kt_obj_type_t *type) {
    // Accepts an exception class as well as an instance, as either may be given.
    const kt_obj_type_t *t =
        kt_obj_is_exception_type(exc) ? (const kt_obj_type_t *)KT_OBJ_TO_PTR(exc) : kt_obj_get_type(exc);
    return type_derives_from(t, type);
}

void kt_obj_exception_add_traceback(kt_obj_t exc, qstr file, size_t line, qstr block) {
    kt_obj_exception_t *e = kt_obj_exception_get_native(exc);
    if (e->traceback == nullptr || e->traceback == &kt_const_empty_traceback_obj) {
        kt_obj_traceback_t *tb = (kt_obj_traceback_t *)alloc_for_exception(sizeof(kt_obj_traceback_t), true);
        if (tb == nullptr) {
            // There is a single emergency record, so the copy of the empty traceback that follows
            // also wipes what an earlier exception left in it.
            tb = &KT_STATE_VM(kt_emergency_traceback_obj);
        }
        *tb = kt_const_empty_traceback_obj;
        e->traceback = tb;
    }
    kt_obj_traceback_t *tb = e->traceback;
    if (tb->data == nullptr) {
        // An entry takes three words, and len and alloc both move in steps of three. After the
        // first entry both are 3; the second finds 3 + 2 >= 3 and grows the block to 6.
        tb->data = (size_t *)alloc_for_exception(3 * sizeof(size_t), false);
        if (tb->data == nullptr) {
            return;
        }
        tb->alloc = 3;
        tb->len = 0;
    } else if ((size_t)tb->len + 2 >= tb->alloc) {
        // alloc is kept in 16 bits and must not wrap. It can still go from 65532 to 65535, which
        // is 21845 entries; after that further entries are dropped.
        if (tb->alloc > 0xffff - 3) {
            return; // the record is full
        }
        size_t *grown = (size_t *)realloc_for_exception(tb->data, (tb->alloc + 3) * sizeof(size_t));
        // Only the new entry is lost; the earlier ones stay in the old block.
        if (grown == nullptr) {
            return;
        }
        tb->data = grown;
        tb->alloc = (uint16_t)(tb->alloc + 3);
    }
    size_t *entry = tb->data + tb->len;
    entry[0] = file;
    entry[1] = line;
    entry[2] = block;
    tb->len = (uint16_t)(tb->len + 3);
}

void kt_obj_exception_get_traceback(kt_obj_t exc, size_t *n, size_t **values) {
    // The count returned is in words, not entries: two recorded entries give 6. The pointer leads
    // into the record itself, so a later kt_obj_exception_add_traceback may move the data away
    // from it.
    kt_obj_exception_t *e = kt_obj_exception_get_native(exc);
    if (e->traceback == nullptr) {
        *n = 0;
        *values = nullptr;
        return;
    }
    *n = e->traceback->len;
    *values = e->traceback->data;
}

void kt_obj_exception_clear_traceback(kt_obj_t exc) {
    // Besides the traceback this drops the cause, context and attributes; the class and the
    // arguments stay.
    kt_obj_exception_t *e = kt_obj_exception_get_native(exc);
    e->traceback = empty_traceback();
    e->cause = KT_OBJ_NULL;
    e->context = KT_OBJ_NULL;
    e->suppress_context = false;
    e->marked = false;
    e->attrs = nullptr;
}

void kt_obj_exception_initialize0(kt_obj_exception_t *exc, const kt_obj_type_t *type) {
    // The type must be set before kt_obj_exception_clear_traceback runs, since that finds the
    // record through kt_obj_exception_get_native, which examines the type.
    exc->base.type = type;
    exc->args = empty_tuple();
    kt_obj_exception_clear_traceback(KT_OBJ_FROM_PTR(exc));
}

void kt_exceptions_init() {
    kt_obj_exception_initialize0(&KT_STATE_VM(kt_kbd_exception), &kt_type_KeyboardInterrupt);
    kt_obj_exception_initialize0(&KT_STATE_VM(kt_reload_exception), &kt_type_ReloadException);
    // The emergency objects must not carry history from an earlier interpreter instance.
    kt_obj_exception_initialize0(&KT_STATE_VM(kt_emergency_exception_obj), &kt_type_MemoryError);
    KT_STATE_VM(kt_emergency_traceback_obj) = kt_const_empty_traceback_obj;
    KT_STATE_VM(kt_exception_reserve)[0] = KT_STATE_VM(kt_exception_reserve)[1] = nullptr;
    // SIZE_MAX stands for "no failed attempt", a count that gc_collections() will not reach in
    // practice, so the first take is not held back.
    KT_STATE_VM(kt_exception_reserve_failed_at) = SIZE_MAX;
}

// The reserve is two blocks, given back one at a time: an exception raised while the report of
// the first is being handled still has room for its own.
void kt_exception_reserve_take() {
    void **reserve = KT_STATE_VM(kt_exception_reserve);
    if ((reserve[0] != nullptr && reserve[1] != nullptr) || gc_is_locked()) {
        return;
    }
    // A failed attempt collects; the next waits for a collection that something else caused,
    // so a program handling exceptions on a full heap does not collect once per exception.
    size_t *failed_at = &KT_STATE_VM(kt_exception_reserve_failed_at);
    if (gc_collections() == *failed_at) {
        return;
    }
    for (int i = 0; i < 2; ++i) {
        if (reserve[i] == nullptr) {
            reserve[i] = m_malloc_maybe_without_collect(KT_EXCEPTION_RESERVE_BYTES / 2);
            // A block already obtained is kept, and a later call fills only the missing one. The
            // count is read after the failure, so it includes the collection that the attempt
            // caused: if it now reads 8, calls return early until it changes.
            if (reserve[i] == nullptr) {
                *failed_at = gc_collections();
                return;
            }
        }
    }
    *failed_at = SIZE_MAX;
}

bool kt_exception_reserve_release() {
    void **reserve = KT_STATE_VM(kt_exception_reserve);
    if (gc_is_locked()) {
        return false;
    }
    for (int i = 0; i < 2; ++i) {
        if (reserve[i] != nullptr) {
            m_free(reserve[i]);
            // Clearing the slot prevents a second free and lets kt_exception_reserve_take fill it
            // again.
            reserve[i] = nullptr;
            return true;
        }
    }
    return false;
}

const char *kt_common_errno_to_str(kt_obj_t errno_obj, char *buf, size_t len) {
    if (!kt_obj_is_small_int(errno_obj)) {
        return nullptr;
    }
    kt_int_t number = kt_obj_small_int_value(errno_obj);
    for (const errno_text &t : errno_texts) {
        // A text that does not fit into len is passed over, and the symbolic name is tried
        // instead. That name does not go through buf, so callers must use the returned pointer,
        // which is null when there is neither.
        if (t.number == number && decompress_length(t.text) <= len) {
            return decompress(t.text, buf);
        }
    }
    qstr name = kt_errno_to_str(errno_obj);
    return name != 0 ? qstr_str(name) : nullptr;
}

qstr kt_errno_to_str(kt_obj_t errno_obj) {
    if (!kt_obj_is_small_int(errno_obj)) {
        return 0;
    }
    // The cast drops const for the lookup's signature only; KT_MAP_LOOKUP does not insert, so the
    // constant table is not changed.
    kt_map_elem_t *e = kt_map_lookup((kt_map_t *)&kt_errno_errorcode_dict.map, errno_obj, KT_MAP_LOOKUP);
    return e != nullptr ? kt_obj_qstr_value(e->value) : 0;
}
