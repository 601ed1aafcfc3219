// traceback.print_exception and traceback.format_exception.

#include "py/modtraceback.h"

#include "py/nlr.h"

#include "py/objexcept.h"
#include "py/objlist.h"
#include "py/objstr.h"
#include "py/print.h"
#include "py/stream.h"
#include "py/vstr.h"

namespace {

// Prints inside a catch point; returns what was raised, or nullptr.
void *print_caught(const kt_print_t *print, kt_obj_t value, kt_int_t limit) {
    // A raise during printing comes back here as a second, non-zero return from nlr_push. The
    // catch point is popped by hand only on the normal path, since the jump has already removed
    // it.
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        kt_obj_print_exception_with_limit(print, value, limit);
        nlr_pop();
        return nullptr;
    }
    return nlr.ret_val;
}

// The shared steps; prints value with its history to print.
void print_with_options(const kt_print_t *print, kt_obj_t exc, kt_obj_t value, kt_obj_t tb, kt_obj_t limit,
                        bool chain) {
    if ((value == KT_OBJ_NULL) != (tb == KT_OBJ_NULL)) {
        kt_raise_ValueError(KT_ERROR_TEXT("both value and tb must be given"));
    }
    // A given value takes the place of exc, which is then not looked at.
    if (value == KT_OBJ_NULL) {
        value = exc;
    }
    if (!kt_obj_is_exception_instance(value)) {
        kt_raise_TypeError(KT_ERROR_TEXT("exception expected"));
    }
    kt_int_t print_limit = 0;
    bool traceback_allowed = true;
    // None and an explicit 0 both give a print_limit of 0; traceback_allowed tells them apart when
    // a tb is given.
    if (limit != kt_const_none) {
        print_limit = kt_obj_get_int(limit);
        traceback_allowed = print_limit != 0;
    }
    // The printer reads the history from the exception object itself, so the options are applied
    // by changing its fields for a while. The old values are kept for the restore below.
    kt_obj_exception_t *e = kt_obj_exception_get_native(value);
    kt_obj_traceback_t *saved_tb = e->traceback;
    kt_obj_t saved_context = e->context;
    kt_obj_t saved_cause = e->cause;
    if (tb != KT_OBJ_NULL) {
        if (tb != kt_const_none && traceback_allowed) {
            // Raised before a field has been changed, so nothing needs restoring on this path.
            if (!kt_obj_is_exact_type(tb, &kt_type_traceback)) {
                kt_raise_TypeError(KT_ERROR_TEXT("invalid traceback object given as tb"));
            }
            e->traceback = (kt_obj_traceback_t *)KT_OBJ_TO_PTR(tb);
        } else {
            // Passing None as tb, or a limit of 0 with a tb, prints with the shared empty
            // traceback.
            e->traceback = const_cast<kt_obj_traceback_t *>(&kt_const_empty_traceback_obj);
        }
    }
    if (!chain) {
        e->context = KT_OBJ_NULL;
        e->cause = KT_OBJ_NULL;
    }
    // Put the exception back as it was whether printing succeeds or raises.
    void *raised = print_caught(print, value, print_limit);
    e->traceback = saved_tb;
    e->context = saved_context;
    e->cause = saved_cause;
    // The printing error goes on to the caller only after the restore, so the exception doesn't
    // keep the temporary fields.
    if (raised != nullptr) {
        nlr_jump(raised);
    }
}

} // namespace

kt_obj_t kt_traceback_print_exception(kt_obj_t exc, kt_obj_t value, kt_obj_t tb, kt_obj_t limit, kt_obj_t file,
                                      bool chain) {
    kt_print_t print = kt_plat_print;
    if (file != kt_const_none) {
        // Rejects an object that can't be written to before the exception is touched or printed.
        kt_get_stream_raise(file, KT_STREAM_OP_WRITE);
        print = {KT_OBJ_TO_PTR(file), kt_stream_write_adaptor};
    }
    print_with_options(&print, exc, value, tb, limit, chain);
    return kt_const_none;
}

// Takes file only so that its signature matches kt_traceback_print_exception and one wrapper can
// call either; a file other than None is refused.
kt_obj_t kt_traceback_format_exception(kt_obj_t exc, kt_obj_t value, kt_obj_t tb, kt_obj_t limit, kt_obj_t file,
                                       bool chain) {
    if (file != kt_const_none) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("unexpected keyword argument '%q'"), (qstr)KT_QSTR_file);
    }
    vstr_t text;
    kt_print_t print;
    // Links print to text, so the output gathers in a buffer that starts at 64 bytes.
    vstr_init_print(&text, 64, &print);
    print_with_options(&print, exc, value, tb, limit, chain);
    kt_obj_t str = kt_obj_new_str(text.buf, text.len);
    // The whole text is a single item, not one item per line.
    return kt_obj_new_list(1, &str);
}
