// The traceback module's functions, with their arguments already parsed: CPython's text for an
// exception and its history.
#pragma once

#include "py/obj.h"
#include "py/print.h"

// value and tb are KT_OBJ_NULL when not given; limit and file are None by default. Printed to
// standard error unless a file is given.
kt_obj_t kt_traceback_print_exception(kt_obj_t exc, kt_obj_t value, kt_obj_t tb, kt_obj_t limit, kt_obj_t file,
                                      bool chain);
// The list of strings print_exception would print, as CPython divides them.
kt_obj_t kt_traceback_format_exception(kt_obj_t exc, kt_obj_t value, kt_obj_t tb, kt_obj_t limit, bool chain);
// The frames of a traceback object (or None) as format_tb lists them, or printed (print_tb) to
// file, standard error when it is None.
kt_obj_t kt_traceback_format_tb(kt_obj_t tb, kt_obj_t limit, kt_obj_t file, bool to_file);
// The frames of a traceback object (or None) as a list of (filename, lineno, name, line) records
// with those attribute names, outermost first.
kt_obj_t kt_traceback_extract_tb(kt_obj_t tb, kt_obj_t limit);
// The running frames as extract_stack and format_stack (print_stack: to_file) give them; f must
// be None.
kt_obj_t kt_traceback_extract_stack(kt_obj_t f, kt_obj_t limit);
kt_obj_t kt_traceback_format_stack(kt_obj_t f, kt_obj_t limit, kt_obj_t file, bool to_file);
// What format_tb gives for such records (or 4-tuples).
kt_obj_t kt_traceback_format_list(kt_obj_t summaries);
// The exception line (and a SyntaxError's place lines) and the notes.
kt_obj_t kt_traceback_format_exception_only(kt_obj_t exc, kt_obj_t value);
// What an uncaught exception shows when CPython's text is wanted (the host runner).
void kt_traceback_print_uncaught(const kt_print_t *print, kt_obj_t exc);
