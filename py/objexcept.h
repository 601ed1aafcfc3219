// Exception objects, traceback records, the built-in exception classes and the raise functions.
#pragma once

#include <cstdarg>

#include "py/compressed.h"
#include "py/obj.h"

struct kt_obj_tuple_t;
struct kt_obj_dict_t;

// Both counters are 16 bits wide and count words, not entries: a len of 6 means two frames, and
// 65535 words would hold at most 21845.
struct kt_obj_traceback_t {
    kt_obj_base_t base;
    uint16_t alloc; // words allocated in data
    uint16_t len;   // words used: three per entry (file qstr, line, block qstr or 0)
    // Entry i starts at word 3 * i. Entry 0 is the innermost frame, so the printer walks from the
    // highest entry down.
    size_t *data;
};

struct kt_obj_exception_t {
    kt_obj_base_t base;
    kt_obj_tuple_t *args; // never null: the empty tuple when there are none
    kt_obj_traceback_t *traceback;
    kt_obj_t cause;   // KT_OBJ_NULL: none
    kt_obj_t context; // KT_OBJ_NULL: none
    kt_obj_dict_t *attrs; // attributes added by the program or the runtime, or null
    // While this is false a usable context is printed and cause is not looked at; once it is true
    // only cause can be printed.
    bool suppress_context;
    // Set before the chain is followed and put back afterwards. If A has context B and B has
    // context A, printing A marks A, moves to B, finds A marked and stops there, so the recursion
    // ends.
    bool marked; // being printed as another exception's chained exception
};

extern const kt_obj_type_t kt_type_traceback;
// Declared const, so adding or clearing entries must not write through a pointer to it.
extern const kt_obj_traceback_t kt_const_empty_traceback_obj;

extern const kt_obj_type_t kt_type_BaseException;
extern const kt_obj_type_t kt_type_Exception;
extern const kt_obj_type_t kt_type_GeneratorExit;
extern const kt_obj_type_t kt_type_KeyboardInterrupt;
extern const kt_obj_type_t kt_type_ReloadException;
extern const kt_obj_type_t kt_type_SystemExit;
extern const kt_obj_type_t kt_type_ArithmeticError;
extern const kt_obj_type_t kt_type_OverflowError;
extern const kt_obj_type_t kt_type_ZeroDivisionError;
extern const kt_obj_type_t kt_type_AssertionError;
extern const kt_obj_type_t kt_type_AttributeError;
extern const kt_obj_type_t kt_type_EOFError;
extern const kt_obj_type_t kt_type_ImportError;
extern const kt_obj_type_t kt_type_ModuleNotFoundError;
extern const kt_obj_type_t kt_type_SyntaxError;
extern const kt_obj_type_t kt_type_IndentationError;
extern const kt_obj_type_t kt_type_TabError;
extern const kt_obj_type_t kt_type_LookupError;
extern const kt_obj_type_t kt_type_IndexError;
extern const kt_obj_type_t kt_type_KeyError;
extern const kt_obj_type_t kt_type_MemoryError;
extern const kt_obj_type_t kt_type_NameError;
extern const kt_obj_type_t kt_type_UnboundLocalError;
extern const kt_obj_type_t kt_type_OSError;
extern const kt_obj_type_t kt_type_BlockingIOError;
extern const kt_obj_type_t kt_type_ChildProcessError;
extern const kt_obj_type_t kt_type_ConnectionError;
extern const kt_obj_type_t kt_type_BrokenPipeError;
extern const kt_obj_type_t kt_type_ConnectionAbortedError;
extern const kt_obj_type_t kt_type_ConnectionRefusedError;
extern const kt_obj_type_t kt_type_ConnectionResetError;
extern const kt_obj_type_t kt_type_FileExistsError;
extern const kt_obj_type_t kt_type_FileNotFoundError;
extern const kt_obj_type_t kt_type_InterruptedError;
extern const kt_obj_type_t kt_type_IsADirectoryError;
extern const kt_obj_type_t kt_type_NotADirectoryError;
extern const kt_obj_type_t kt_type_PermissionError;
extern const kt_obj_type_t kt_type_ProcessLookupError;
extern const kt_obj_type_t kt_type_TimeoutError;
extern const kt_obj_type_t kt_type_RuntimeError;
extern const kt_obj_type_t kt_type_NotImplementedError;
extern const kt_obj_type_t kt_type_RecursionError;
extern const kt_obj_type_t kt_type_StopAsyncIteration;
extern const kt_obj_type_t kt_type_StopIteration;
extern const kt_obj_type_t kt_type_TypeError;
extern const kt_obj_type_t kt_type_ValueError;
extern const kt_obj_type_t kt_type_UnicodeError;
extern const kt_obj_type_t kt_type_UnicodeDecodeError;
extern const kt_obj_type_t kt_type_UnicodeEncodeError;
extern const kt_obj_type_t kt_type_UnicodeTranslateError;
extern const kt_obj_type_t kt_type_Warning;
extern const kt_obj_type_t kt_type_BytesWarning;
extern const kt_obj_type_t kt_type_DeprecationWarning;
extern const kt_obj_type_t kt_type_EncodingWarning;
extern const kt_obj_type_t kt_type_FutureWarning;
extern const kt_obj_type_t kt_type_ImportWarning;
extern const kt_obj_type_t kt_type_PendingDeprecationWarning;
extern const kt_obj_type_t kt_type_ResourceWarning;
extern const kt_obj_type_t kt_type_RuntimeWarning;
extern const kt_obj_type_t kt_type_SyntaxWarning;
extern const kt_obj_type_t kt_type_UnicodeWarning;
extern const kt_obj_type_t kt_type_UserWarning;

// ---- Construction (never raises for lack of memory) -------------------------------------------

kt_obj_t kt_obj_exception_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args);
// The exception object of exactly that class with those arguments, none of them checked.
kt_obj_t kt_obj_exception_new_unchecked(const kt_obj_type_t *type, size_t n_args, const kt_obj_t *args);
void kt_obj_exception_print(const kt_print_t *print, kt_obj_t o, kt_print_kind_t kind);
void kt_obj_exception_attr(kt_obj_t self, qstr attr, kt_obj_t *dest);
// Sets an attribute the runtime gives an exception it raises (NameError.name, ...); a null
// value deletes it.
void kt_obj_exception_set_attr(kt_obj_t exc, qstr attr, kt_obj_t value);
// Gives a SyntaxError CPython's arguments, (msg, (filename, lineno, offset, text)); offset 0
// and text null stand for unknown. Never raises.
void kt_obj_exception_set_syntax_location(kt_obj_t exc, qstr file, size_t line, size_t offset, kt_obj_t text);

// Building an exception does not raise it; the caller gets an ordinary object that it may still
// change, store or raise.
kt_obj_t kt_obj_new_exception(const kt_obj_type_t *type);
kt_obj_t kt_obj_new_exception_args(const kt_obj_type_t *type, size_t n_args, const kt_obj_t *args);
kt_obj_t kt_obj_new_exception_arg1(const kt_obj_type_t *type, kt_obj_t arg);
kt_obj_t kt_obj_new_exception_msg(const kt_obj_type_t *type, const compressed_string *msg);
kt_obj_t kt_obj_new_exception_msg_varg(const kt_obj_type_t *type, const compressed_string *fmt, ...);
// Lets a variadic function pass its own arguments on. The caller runs va_start and va_end, and
// must not read from args again after the call.
kt_obj_t kt_obj_new_exception_msg_vlist(const kt_obj_type_t *type, const compressed_string *fmt, va_list args);

// ---- Raising (never returns) ------------------------------------------------------------------

KT_NORETURN void kt_raise_msg(const kt_obj_type_t *type, const compressed_string *msg);
KT_NORETURN void kt_raise_msg_varg(const kt_obj_type_t *type, const compressed_string *fmt, ...);
KT_NORETURN void kt_raise_msg_vlist(const kt_obj_type_t *type, const compressed_string *fmt, va_list args);
KT_NORETURN void kt_raise_msg_str(const kt_obj_type_t *type, const char *text);
KT_NORETURN void kt_raise_ValueError(const compressed_string *msg);
KT_NORETURN void kt_raise_TypeError(const compressed_string *msg);
KT_NORETURN void kt_raise_AttributeError(const compressed_string *msg);
KT_NORETURN void kt_raise_RuntimeError(const compressed_string *msg);
KT_NORETURN void kt_raise_IndexError(const compressed_string *msg);
KT_NORETURN void kt_raise_NotImplementedError(const compressed_string *msg);
KT_NORETURN void kt_raise_OSError_msg(const compressed_string *msg);
KT_NORETURN void kt_raise_ValueError_varg(const compressed_string *fmt, ...);
KT_NORETURN void kt_raise_TypeError_varg(const compressed_string *fmt, ...);
KT_NORETURN void kt_raise_RuntimeError_varg(const compressed_string *fmt, ...);
KT_NORETURN void kt_raise_IndexError_varg(const compressed_string *fmt, ...);
KT_NORETURN void kt_raise_NotImplementedError_varg(const compressed_string *fmt, ...);
KT_NORETURN void kt_raise_type_arg(const kt_obj_type_t *type, kt_obj_t arg);
KT_NORETURN void kt_raise_OSError(int errno_);
KT_NORETURN void kt_raise_OSError_errno_str(int errno_, kt_obj_t text);
// The error number's OSError subclass with its description and the file name, as CPython
// reports a file that cannot be opened: "[Errno 2] No such file or directory: 'x.txt'".
KT_NORETURN void kt_raise_OSError_with_filename(int errno_, kt_obj_t filename);
KT_NORETURN void kt_raise_StopIteration(kt_obj_t value);
KT_NORETURN void kt_raise_ZeroDivisionError();
KT_NORETURN void kt_raise_TypeError_int_conversion(kt_obj_t obj);
KT_NORETURN void kt_raise_recursion_depth();

// ---- Queries and accessors --------------------------------------------------------------------

bool kt_obj_is_native_exception_instance(kt_obj_t o);
bool kt_obj_is_exception_type(kt_obj_t o);
// Test this before calling kt_obj_exception_get_native. The printer does so, and prints an object
// that fails the test without chain or traceback.
bool kt_obj_is_exception_instance(kt_obj_t o);
// The result is the exception's own record, not a copy: the printer sets marked through it and
// relies on later calls seeing the change.
kt_obj_exception_t *kt_obj_exception_get_native(kt_obj_t o);
kt_obj_t kt_obj_exception_get_value(kt_obj_t exc);
bool kt_obj_exception_match(kt_obj_t exc, const kt_obj_type_t *type);
// The printer takes entry 0 as the innermost frame, so frames have to be recorded from the inside
// out. With block 0 it prints the file and line without a block name.
void kt_obj_exception_add_traceback(kt_obj_t exc, qstr file, size_t line, qstr block);
// n receives the number of words, three per frame, so callers divide by 3 before counting entries.
void kt_obj_exception_get_traceback(kt_obj_t exc, size_t *n, size_t **values);
void kt_obj_exception_clear_traceback(kt_obj_t exc);
void kt_obj_exception_initialize0(kt_obj_exception_t *exc, const kt_obj_type_t *type);
// True when type is sub (or sub derives from it) along the static parent chain.
bool kt_obj_type_is_subclass_fast(const kt_obj_type_t *sub, const kt_obj_type_t *type);

const char *kt_common_errno_to_str(kt_obj_t errno_obj, char *buf, size_t len);
qstr kt_errno_to_str(kt_obj_t errno_obj);

// Exceptions preallocated in the state record: set up at start-up, history cleared.
void kt_exceptions_init();

// A block of the heap kept aside for the report of running out of memory: given back when an
// allocation fails (or an exception cannot be built), taken again when an except clause ends
// and at the runtime's start (kt_exceptions_init drops it).
#define KT_EXCEPTION_RESERVE_BYTES (1024)
void kt_exception_reserve_take();
bool kt_exception_reserve_release(); // false when no reserve is held
