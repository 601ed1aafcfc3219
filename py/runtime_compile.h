// Running source text: parse, compile and execute in given namespaces.
#pragma once

#include "py/objdict.h"
#include "py/parse.h"

// With globals given, runs the compiled module function there (locals as given) and returns its
// result; without, returns the compiled function. The current namespaces are restored in every
// outcome. The lexer is consumed.
kt_obj_t kt_parse_compile_execute(kt_lexer_t *lex, kt_parse_input_kind_t input_kind, kt_obj_dict_t *globals,
                                  kt_obj_dict_t *locals);

// Calls fun with no arguments in the given namespaces, restoring the current ones in every
// outcome.
kt_obj_t kt_call_in_namespaces(kt_obj_t fun, kt_obj_dict_t *globals, kt_obj_dict_t *locals);
