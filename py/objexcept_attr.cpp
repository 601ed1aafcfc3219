// The attributes and the text of exception objects: the fields every exception has, those of
// particular classes (OSError, StopIteration, SyntaxError, the Unicode errors), the ones a
// program or the runtime adds (notes, NameError.name, AttributeError.name and obj), and the
// methods add_note and with_traceback.

#include <cstring>

#include "py/addedattrs.h"
#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objexcept_group.h"
#include "py/objfun.h"
#include "py/objlist.h"
#include "py/objstr.h"
#include "py/objtuple.h"
#include "py/print.h"
#include "py/runtime.h"
#include "py/unicode.h"

namespace {

// Matches the class itself and its built-in descendants, so FileNotFoundError counts as an
// OSError. Places that need exactly one class compare base.type directly instead.
bool is_a(const kt_obj_exception_t *e, const kt_obj_type_t *type) { return kt_obj_type_is_subclass_fast(e->base.type, type); }

kt_obj_t none_if_null(kt_obj_t o) { return o == KT_OBJ_NULL ? kt_const_none : o; }

// The arguments are whatever the program passed, so an index past the end gives None instead of
// reading outside the tuple.
kt_obj_t arg_or_none(const kt_obj_exception_t *e, size_t i) {
    return e->args->len > i ? e->args->items[i] : kt_const_none;
}

// ---- Attributes added to the object -----------------------------------------------------------

kt_obj_t added_attr(const kt_obj_exception_t *e, qstr attr) { return kt_added_attr_get(e->attrs, attr); }

// value null deletes the attribute; deleting one that is not there raises AttributeError.
void store_added_attr(kt_obj_exception_t *e, qstr attr, kt_obj_t value) {
    // The address of attrs is passed because the field may still be null when the first attribute
    // is added.
    kt_added_attr_store(&e->attrs, qstr_str((qstr)e->base.type->name), attr, value);
}

// ---- OSError ------------------------------------------------------------------------------------

kt_obj_t oserror_strerror(kt_obj_exception_t *e) {
    // With two or more arguments the second is the description, exactly as given. A lone argument
    // is looked up as an error number, and one without a known text gives None.
    size_t n = e->args->len;
    if (n >= 2) {
        return e->args->items[1];
    }
    if (n == 1) {
        char text[50];
        const char *s = kt_common_errno_to_str(e->args->items[0], text, sizeof(text));
        if (s != nullptr) {
            return kt_obj_new_str(s, std::strlen(s));
        }
    }
    return kt_const_none;
}

kt_obj_t oserror_attr(kt_obj_exception_t *e, qstr attr) {
    switch (attr) {
        case KT_QSTR_errno:
            return arg_or_none(e, 0);
        case KT_QSTR_strerror:
            return oserror_strerror(e);
        case KT_QSTR_filename:
            return e->args->len >= 3 ? e->args->items[2] : kt_const_none;
        case KT_QSTR_filename2:
            // The second file name sits at index 4, not 3: (2, 'msg', 'a', None, 'b') has filename
            // 'a' and filename2 'b'.
            return e->args->len >= 5 ? e->args->items[4] : kt_const_none;
        default:
            // Null, unlike None, means that the class has no such attribute. It travels back
            // through class_attr into dest[0].
            return KT_OBJ_NULL;
    }
}

// "[Errno 2] No such file or directory: 'x.txt'" from the number, description and file names.
// A lone number of plain OSError shows its description too.
bool print_oserror(const kt_print_t *print, kt_obj_exception_t *e) {
    size_t n = e->args->len;
    kt_obj_t *args = e->args->items;
    // The exact class is required here: a lone argument of a subclass falls through to the n < 2
    // test below, and the caller then prints the bare argument.
    if (n == 1 && e->base.type == &kt_type_OSError) {
        char text[50];
        const char *s = kt_common_errno_to_str(args[0], text, sizeof(text));
        if (s != nullptr) {
            kt_printf(print, "[Errno %d] %s", (int)kt_obj_small_int_value(args[0]), s);
            return true;
        }
        return false;
    }
    // False means nothing has been printed, so the caller can still use its general form. That is
    // why all the tests come before the first output.
    if (n < 2 || n > 5 || !is_a(e, &kt_type_OSError)) {
        return false;
    }
    kt_print_str(print, "[Errno ");
    kt_obj_print_helper(print, args[0], PRINT_STR);
    kt_print_str(print, "] ");
    kt_obj_print_helper(print, args[1], PRINT_STR);
    // A file name of None is left out. The others print as repr, which supplies the quotes.
    if (n >= 3 && args[2] != kt_const_none) {
        kt_print_str(print, ": ");
        kt_obj_print_helper(print, args[2], PRINT_REPR);
    }
    // (2, 'msg', 'a', None, 'b') ends up as "[Errno 2] msg: 'a' -> 'b'".
    if (n >= 5 && args[4] != kt_const_none) {
        kt_print_str(print, " -> ");
        kt_obj_print_helper(print, args[4], PRINT_REPR);
    }
    return true;
}

// ---- SyntaxError: (msg, (filename, lineno, offset, text[, end_lineno, end_offset])) ------------

kt_obj_t syntax_detail(const kt_obj_exception_t *e, size_t i) {
    // A program can build a SyntaxError from any arguments. Unless there are exactly two and the
    // second is a plain tuple, every detail reads as None.
    if (e->args->len != 2 || !kt_obj_is_exact_type(e->args->items[1], &kt_type_tuple)) {
        return kt_const_none;
    }
    size_t len;
    kt_obj_t *items;
    kt_obj_tuple_get(e->args->items[1], &len, &items);
    // Only the four-item and six-item layouts are accepted. With four items, end_lineno (index 4)
    // and end_offset (index 5) fail the i < len test and read as None.
    return (len == 4 || len == 6) && i < len ? items[i] : kt_const_none;
}

kt_obj_t syntax_attr(kt_obj_exception_t *e, qstr attr) {
    // The order must follow the location tuple, since the position found here is the index passed
    // to syntax_detail: offset is entry 2 and so reads items[2].
    static const qstr details[] = {KT_QSTR_filename, KT_QSTR_lineno,     KT_QSTR_offset,
                                   KT_QSTR_text,     KT_QSTR_end_lineno, KT_QSTR_end_offset};
    if (attr == KT_QSTR_msg) {
        return arg_or_none(e, 0);
    }
    if (attr == KT_QSTR_print_file_and_line) {
        return kt_const_none;
    }
    for (size_t i = 0; i < KT_ARRAY_SIZE(details); ++i) {
        if (details[i] == attr) {
            return syntax_detail(e, i);
        }
    }
    return KT_OBJ_NULL;
}

// The attribute as the program sees it: one it assigned, else the one the arguments give.
kt_obj_t syntax_field(kt_obj_exception_t *e, qstr attr) {
    kt_obj_t v = added_attr(e, attr);
    return v != KT_OBJ_NULL ? v : syntax_attr(e, attr);
}

// "msg (file.py, line 3)": the file's last path component.
void print_syntax_error(const kt_print_t *print, kt_obj_exception_t *e) {
    kt_obj_t msg = syntax_field(e, KT_QSTR_msg);
    kt_obj_t filename = syntax_field(e, KT_QSTR_filename);
    kt_obj_t lineno = syntax_field(e, KT_QSTR_lineno);
    // An assigned attribute can hold any object, so these tests also guard the string and integer
    // reads below. A part of another type is left out of the text.
    bool has_file = kt_obj_is_str(filename), has_line = kt_obj_is_small_int(lineno);
    kt_obj_print_helper(print, msg, PRINT_STR);
    if (!has_file && !has_line) {
        return;
    }
    kt_print_str(print, " (");
    if (has_file) {
        size_t len;
        const char *name = kt_obj_str_get_data(filename, &len);
        size_t base = len;
        // Walks back to just after the last slash. For "dir/file.py" (11 bytes) it stops at 4 and
        // prints the 7 bytes "file.py"; without a slash it reaches 0 and the whole name is
        // printed.
        while (base > 0 && name[base - 1] != '/') {
            --base;
        }
        print->print_strn(print->data, name + base, len - base);
        if (has_line) {
            kt_print_str(print, ", ");
        }
    }
    if (has_line) {
        kt_printf(print, "line %d", (int)kt_obj_small_int_value(lineno));
    }
    kt_print_str(print, ")");
}

// ---- The Unicode errors: (encoding, object, start, end, reason), translation without encoding --

kt_obj_t unicode_attr(kt_obj_exception_t *e, qstr attr) {
    bool has_encoding = !is_a(e, &kt_type_UnicodeTranslateError);
    static const qstr fields[] = {KT_QSTR_encoding, KT_QSTR_object, KT_QSTR_start, KT_QSTR_end, KT_QSTR_reason};
    // A translation error has no encoding, so the search starts at entry 1 and each index drops by
    // one: start is args[2] for a decoding error but args[1] for a translation error.
    for (size_t i = has_encoding ? 0 : 1; i < KT_ARRAY_SIZE(fields); ++i) {
        if (fields[i] == attr) {
            return arg_or_none(e, i - (has_encoding ? 0 : 1));
        }
    }
    return KT_OBJ_NULL;
}

// "'utf-8' codec can't decode byte 0xff in position 0: invalid start byte".
bool print_unicode_error(const kt_print_t *print, kt_obj_exception_t *e) {
    bool translate = is_a(e, &kt_type_UnicodeTranslateError);
    bool decode = is_a(e, &kt_type_UnicodeDecodeError);
    // Index of the object argument; start, end and reason follow it. The whole tuple therefore
    // holds five arguments, or four for translation.
    size_t first = translate ? 0 : 1;
    kt_obj_t *args = e->args->items;
    // As in print_oserror, every check that can return false comes before the first output,
    // because the caller then prints the arguments from the beginning.
    if (e->args->len != first + 4 || !kt_obj_is_small_int(args[first + 1]) || !kt_obj_is_small_int(args[first + 2])) {
        return false;
    }
    kt_int_t start = kt_obj_small_int_value(args[first + 1]), end = kt_obj_small_int_value(args[first + 2]);
    kt_obj_t object = args[first];
    if (!kt_obj_is_str_or_bytes(object)) {
        return false;
    }
    size_t len;
    const uint8_t *data = (const uint8_t *)kt_obj_str_get_data(object, &len);
    if (!translate) {
        kt_print_str(print, "'");
        kt_obj_print_helper(print, args[0], PRINT_STR);
        kt_print_str(print, "' codec ");
    }
    const char *verb = decode ? "decode" : translate ? "translate" : "encode";
    // end is exclusive, so start 3 and end 4 name the single position 3.
    bool one = end == start + 1 && start >= 0;
    // start comes from the arguments and may lie outside the object, so it is compared with the
    // length before data is indexed. Decoding counts bytes; the other branch counts characters and
    // compares with utf8_charlen.
    if (decode && one && (size_t)start < len) {
        kt_printf(print, "can't decode byte 0x%02x in position %d: ", (unsigned)data[start], (int)start);
    } else if (!decode && one && (size_t)start < utf8_charlen(data, len)) {
        const uint8_t *p = data;
        // Positions count characters while the data is UTF-8, so the characters before start are
        // stepped over one by one. The charlen test above keeps this walk inside the text.
        for (kt_int_t i = 0; i < start; ++i) {
            p = utf8_next_char(p);
        }
        unichar c = utf8_get_char(p);
        const char *form = c <= 0xff ? "'\\x%02x'" : c <= 0xffff ? "'\\u%04x'" : "'\\U%08x'";
        kt_printf(print, "can't %s character ", verb);
        kt_printf(print, form, (unsigned)c);
        kt_printf(print, " in position %d: ", (int)start);
    } else {
        // Used for ranges and for a single position outside the object. The last position shown is
        // inclusive, so start 2 and end 5 print as 2-4.
        kt_printf(print, "can't %s %s in position %d-%d: ", verb, decode ? "bytes" : "characters", (int)start,
                  (int)(end - 1));
    }
    kt_obj_print_helper(print, args[first + 3], PRINT_STR);
    return true;
}

// ---- Methods --------------------------------------------------------------------------------------

kt_obj_t exception_add_note(kt_obj_t self, kt_obj_t note) {
    if (!kt_obj_is_str(note)) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("note must be a str, not '%s'"), kt_obj_get_type_str(note));
    }
    kt_obj_exception_t *e = kt_obj_exception_get_native(self);
    // The list is made on the first note and stored before the append, so later calls find the
    // same list and notes keep their order.
    kt_obj_t notes = added_attr(e, KT_QSTR___notes__);
    if (notes == KT_OBJ_NULL) {
        notes = kt_obj_new_list(0, nullptr);
        store_added_attr(e, KT_QSTR___notes__, notes);
    } else if (!kt_obj_is_exact_type(notes, &kt_type_list)) {
        // A program may have assigned __notes__ itself. Anything but a plain list is refused,
        // because kt_obj_list_append needs one.
        kt_raise_TypeError(KT_ERROR_TEXT("cannot add note: __notes__ is not a list"));
    }
    kt_obj_list_append(notes, note);
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_2(exception_add_note_obj, exception_add_note);

kt_obj_t exception_with_traceback(kt_obj_t self, kt_obj_t tb) {
    // Uses the ordinary attribute store instead of writing the field, and returns self so that the
    // call can be used directly in a raise statement.
    kt_store_attr(self, KT_QSTR___traceback__, tb);
    return self;
}
KT_DEFINE_CONST_FUN_OBJ_2(exception_with_traceback_obj, exception_with_traceback);

// ---- Stores ---------------------------------------------------------------------------------------

void store_attr(kt_obj_exception_t *e, qstr attr, kt_obj_t value) {
    // These five live in the structure itself and cannot be deleted. All other names go to the
    // added attributes.
    bool is_field = attr == KT_QSTR___cause__ || attr == KT_QSTR___context__ || attr == KT_QSTR___suppress_context__ ||
                    attr == KT_QSTR___traceback__ || attr == KT_QSTR_args;
    if (value == KT_OBJ_NULL) {
        if (is_field) {
            kt_raise_msg_varg(&kt_type_TypeError, KT_ERROR_TEXT("can't delete attribute '%q'"), attr);
        }
        store_added_attr(e, attr, KT_OBJ_NULL);
        return;
    }
    if (attr == KT_QSTR___cause__ || attr == KT_QSTR___context__) {
        // None is stored as KT_OBJ_NULL, the form the structure uses for "none"; none_if_null
        // turns it back when the attribute is read.
        kt_obj_t stored = KT_OBJ_NULL;
        if (value != kt_const_none) {
            // Raises before either field is touched, so a refused assignment leaves the exception
            // as it was.
            if (!kt_obj_is_exception_instance(value)) {
                kt_raise_TypeError_varg(KT_ERROR_TEXT("exception %s must be None or derive from %q"),
                                        attr == KT_QSTR___cause__ ? "cause" : "context",
                                        (qstr)KT_QSTR_BaseException);
            }
            stored = value;
        }
        if (attr == KT_QSTR___cause__) {
            e->cause = stored;
            // Setting a cause hides the context even when the cause is None, which is what "raise
            // X from None" relies on. Assigning __context__ leaves the flag alone.
            e->suppress_context = true;
        } else {
            e->context = stored;
        }
    } else if (attr == KT_QSTR___suppress_context__) {
        e->suppress_context = kt_obj_is_true(value);
    } else if (attr == KT_QSTR___traceback__) {
        if (value == kt_const_none) {
            // After this the field points at a shared constant object, so nothing may write
            // through it.
            e->traceback = const_cast<kt_obj_traceback_t *>(&kt_const_empty_traceback_obj);
        } else if (kt_obj_is_exact_type(value, &kt_type_traceback)) {
            // The record itself is kept, not a copy, so exceptions given the same traceback share
            // its entries.
            e->traceback = (kt_obj_traceback_t *)KT_OBJ_TO_PTR(value);
        } else {
            kt_raise_TypeError_varg(KT_ERROR_TEXT("%q must be a %q or %q, not %s"), (qstr)KT_QSTR___traceback__,
                                    (qstr)KT_QSTR_traceback, (qstr)KT_QSTR_None, kt_obj_get_type_str(value));
        }
    } else if (attr == KT_QSTR_args) {
        // Other values are converted by calling tuple, which raises for something that is not
        // iterable. args is replaced only afterwards, so it always points at a tuple.
        kt_obj_t t = kt_obj_is_exact_type(value, &kt_type_tuple) ? value
                                                                 : kt_call_function_n_kw(KT_OBJ_FROM_PTR(&kt_type_tuple), 1, 0, &value);
        e->args = (kt_obj_tuple_t *)KT_OBJ_TO_PTR(t);
    } else {
        store_added_attr(e, attr, value);
    }
}

// The attributes of particular classes, computed from the arguments.
kt_obj_t class_attr(kt_obj_exception_t *e, qstr attr) {
    if (attr == KT_QSTR_value && e->base.type == &kt_type_StopIteration) {
        return arg_or_none(e, 0);
    }
    if (attr == KT_QSTR_code && is_a(e, &kt_type_SystemExit)) {
        // SystemExit() gives None, SystemExit(3) gives 3 and SystemExit(1, 2) gives the whole
        // tuple (1, 2).
        return e->args->len > 1 ? KT_OBJ_FROM_PTR(e->args) : arg_or_none(e, 0);
    }
    if (attr == KT_QSTR_msg && is_a(e, &kt_type_ImportError)) {
        return e->args->len == 1 ? e->args->items[0] : kt_const_none;
    }
    if (is_a(e, &kt_type_OSError)) {
        return oserror_attr(e, attr);
    }
    if (is_a(e, &kt_type_SyntaxError)) {
        return syntax_attr(e, attr);
    }
    // Plain UnicodeError is excluded because its arguments have no fixed layout; only its
    // subclasses have fields to compute.
    if (is_a(e, &kt_type_UnicodeError) && e->base.type != &kt_type_UnicodeError) {
        return unicode_attr(e, attr);
    }
    // Filled in where the runtime raises them; None for one a program made.
    if ((attr == KT_QSTR_name && (is_a(e, &kt_type_NameError) || is_a(e, &kt_type_AttributeError) ||
                                  is_a(e, &kt_type_ImportError))) ||
        (attr == KT_QSTR_obj && is_a(e, &kt_type_AttributeError)) || (attr == KT_QSTR_path && is_a(e, &kt_type_ImportError))) {
        return kt_const_none;
    }
    return KT_OBJ_NULL;
}

} // namespace

// ---- Slots ------------------------------------------------------------------------------------------

void kt_obj_exception_print(const kt_print_t *print, kt_obj_t o, kt_print_kind_t kind) {
    kt_obj_exception_t *e = kt_obj_exception_get_native(o);
    bool subclass_printed_name = (kind & PRINT_EXC_SUBCLASS) != 0;
    // The flag says the name is already printed. It is removed here because the tests below
    // compare kind for equality.
    kind = (kt_print_kind_t)(kind & ~PRINT_EXC_SUBCLASS);
    if (!subclass_printed_name && (kind == PRINT_REPR || kind == PRINT_EXC)) {
        kt_printf(print, "%q", (qstr)e->base.type->name);
    }
    if (kind == PRINT_EXC) {
        kt_print_str(print, ": ");
    }
    if (kind != PRINT_STR && kind != PRINT_EXC) {
        // The tuple's own parentheses complete the repr: the name followed by (1, 2) reads as
        // ValueError(1, 2).
        kt_obj_print_helper(print, KT_OBJ_FROM_PTR(e->args), kind);
        return;
    }
    // Tested before the empty case below, so a SyntaxError without arguments prints None as its
    // message instead of nothing.
    if (is_a(e, &kt_type_SyntaxError)) {
        // A report shows the place in its traceback: the message alone follows it.
        if (kind == PRINT_EXC) {
            kt_obj_print_helper(print, syntax_field(e, KT_QSTR_msg), PRINT_STR);
        } else {
            print_syntax_error(print, e);
        }
        return;
    }
    size_t n = e->args->len;
    // The n == 0 test must come first, since the code after it reads items[0]. Each printer
    // returns true only when it has written the whole text; false lets the general form below take
    // over.
    if (n == 0 || print_oserror(print, e) || (is_a(e, &kt_type_UnicodeError) && print_unicode_error(print, e))) {
        return;
    }
    if (is_a(e, &kt_type_BaseExceptionGroup)) {
        // "message (2 sub-exceptions)"
        kt_obj_t excs = added_attr(e, KT_QSTR_exceptions);
        // The count comes from the exceptions attribute, not from the arguments. If that is absent
        // or not a plain tuple, 0 is shown.
        size_t count = excs != KT_OBJ_NULL && kt_obj_is_exact_type(excs, &kt_type_tuple)
                           ? ((kt_obj_tuple_t *)KT_OBJ_TO_PTR(excs))->len
                           : 0;
        kt_obj_print_helper(print, e->args->items[0], PRINT_STR);
        kt_printf(print, " (%u sub-exception%s)", (unsigned)count, count == 1 ? "" : "s");
        return;
    }
    if (n == 1) {
        // A missing key shows as written in code: KeyError: 'name'.
        kt_obj_print_helper(print, e->args->items[0], is_a(e, &kt_type_KeyError) ? PRINT_REPR : PRINT_STR);
    } else {
        kt_obj_print_helper(print, KT_OBJ_FROM_PTR(e->args), kind);
    }
}

void kt_obj_exception_attr(kt_obj_t self, qstr attr, kt_obj_t *dest) {
    kt_obj_exception_t *e = kt_obj_exception_get_native(self);
    // One slot serves both directions: null in dest[0] asks for a load, the sentinel for a store
    // of dest[1], or a delete when dest[1] is null.
    if (dest[0] != KT_OBJ_NULL) {
        if (dest[0] == KT_OBJ_SENTINEL) {
            store_attr(e, attr, dest[1]);
            // Null reports the store as done. store_attr raises on failure, so this line is
            // reached only after success.
            dest[0] = KT_OBJ_NULL;
        }
        return;
    }
    switch (attr) {
        case KT_QSTR_args:
            dest[0] = KT_OBJ_FROM_PTR(e->args);
            return;
        case KT_QSTR___cause__:
            dest[0] = none_if_null(e->cause);
            return;
        case KT_QSTR___context__:
            dest[0] = none_if_null(e->context);
            return;
        case KT_QSTR___suppress_context__:
            dest[0] = kt_obj_new_bool(e->suppress_context);
            return;
        case KT_QSTR___traceback__:
            // None until an entry is recorded, as in CPython.
            dest[0] = e->traceback == nullptr || e->traceback->len == 0 ? kt_const_none : KT_OBJ_FROM_PTR(e->traceback);
            return;
        case KT_QSTR_add_note:
            // A function in dest[0] with the object in dest[1] forms a bound method, so self
            // becomes the first argument of the call.
            dest[0] = KT_OBJ_FROM_PTR(&exception_add_note_obj);
            dest[1] = self;
            return;
        case KT_QSTR_with_traceback:
            dest[0] = KT_OBJ_FROM_PTR(&exception_with_traceback_obj);
            dest[1] = self;
            return;
        default:
            break;
    }
    if (is_a(e, &kt_type_BaseExceptionGroup) && kt_exception_group_attr(self, attr, dest)) {
        return;
    }
    // Added attributes win over computed ones: after e.errno = 5 the program reads 5 although args
    // is unchanged, and deleting the attribute brings the argument's value back.
    kt_obj_t v = added_attr(e, attr);
    dest[0] = v != KT_OBJ_NULL ? v : class_attr(e, attr);
}

void kt_obj_exception_set_attr(kt_obj_t exc, qstr attr, kt_obj_t value) {
    // Bypasses the checks in store_attr and writes to attrs even for names such as args or
    // __cause__, which loads take from the structure. Use it only for attributes that have no
    // field.
    store_added_attr(kt_obj_exception_get_native(exc), attr, value);
}

void kt_obj_exception_set_syntax_location(kt_obj_t exc, qstr file, size_t line, size_t offset, kt_obj_t text) {
    kt_obj_exception_t *e = kt_obj_exception_get_native(exc);
    // Four items in this order form the short layout that syntax_detail accepts.
    kt_obj_t details[4] = {kt_obj_new_qstr(file), kt_obj_new_small_int((kt_int_t)line),
                           offset == 0 ? kt_const_none : kt_obj_new_small_int((kt_int_t)offset),
                           text == KT_OBJ_NULL ? kt_const_none : text};
    // The maybe form reports lack of memory with null instead of raising, which the promise never
    // to raise depends on.
    kt_obj_tuple_t *location = kt_obj_new_tuple_maybe(4, details);
    if (location == nullptr) {
        return; // the message alone
    }
    // Only the first argument is kept, as the message; any others are dropped, and an exception
    // without arguments gets None.
    kt_obj_t args[2] = {arg_or_none(e, 0), KT_OBJ_FROM_PTR(location)};
    kt_obj_tuple_t *t = kt_obj_new_tuple_maybe(2, args);
    // args changes only once both tuples exist, so a failure leaves the old arguments whole and
    // the field never becomes null.
    if (t != nullptr) {
        e->args = t;
    }
}
