// Printing an exception with its chained exceptions and its traceback.

#include "py/objexcept.h"
#include "py/objtuple.h"
#include "py/print.h"
#include "py/stackctrl.h"

namespace {

// The exception printed before this one: its context unless suppressed, else its cause.
kt_obj_t chained_exception(kt_obj_exception_t *e, const compressed_string **joining) {
    if (!e->suppress_context && e->context != KT_OBJ_NULL && e->context != kt_const_none) {
        *joining = KT_ERROR_TEXT("During handling of the above exception, another exception occurred:");
        return e->context;
    }
    if (e->cause != KT_OBJ_NULL && e->cause != kt_const_none) {
        *joining = KT_ERROR_TEXT("The above exception was the direct cause of the following exception:");
        return e->cause;
    }
    return KT_OBJ_NULL;
}

void print_traceback(const kt_print_t *print, kt_obj_t exc, kt_int_t limit) {
    size_t n_words;
    size_t *values;
    kt_obj_exception_get_traceback(exc, &n_words, &values);
    size_t n = n_words / 3;
    if (n == 0) {
        return;
    }
    // Entry 0 is the innermost frame; print outermost first. A positive limit keeps the
    // outermost entries, a negative one the innermost.
    size_t first = n - 1; // outermost printed
    size_t last = 0;      // innermost printed
    if (limit > 0 && (size_t)limit < n) {
        last = n - (size_t)limit;
    } else if (limit < 0 && (size_t)-(long long)limit < n) {
        first = (size_t)-(long long)limit - 1;
    }
    kt_cprintf(print, KT_ERROR_TEXT("Traceback (most recent call last):\n"));
    for (size_t i = first + 1; i-- > last;) {
        size_t *entry = values + 3 * i;
        kt_cprintf(print, KT_ERROR_TEXT("  File \"%q\", line %d"), (qstr)entry[0], (int)entry[1]);
        if (entry[2] != 0) {
            kt_cprintf(print, KT_ERROR_TEXT(", in %q\n"), (qstr)entry[2]);
        } else {
            kt_print_str(print, "\n");
        }
    }
}

} // namespace

void kt_obj_print_exception_with_limit(const kt_print_t *print, kt_obj_t exc, kt_int_t limit) {
    if (kt_obj_is_exception_instance(exc)) {
        kt_obj_exception_t *e = kt_obj_exception_get_native(exc);
        // Marked while its history prints, so a chain that leads back to it stops there.
        bool was_marked = e->marked;
        e->marked = true;
        const compressed_string *joining = nullptr;
        kt_obj_t chained = chained_exception(e, &joining);
        // A history longer than the stack can print loses its oldest exceptions; the last
        // quarter of the stack is left for printing the others.
        if (chained != KT_OBJ_NULL && kt_obj_is_exception_instance(chained) &&
            !kt_obj_exception_get_native(chained)->marked && !kt_cstack_is_low(4)) {
            kt_obj_print_exception_with_limit(print, chained, limit);
            kt_printf(print, "\n%S\n\n", joining);
        }
        e->marked = was_marked;
        print_traceback(print, exc, limit);
    }
    kt_obj_print_helper(print, exc, PRINT_EXC);
    kt_print_str(print, "\n");
}

void kt_obj_print_exception(const kt_print_t *print, kt_obj_t exc) { kt_obj_print_exception_with_limit(print, exc, 0); }
