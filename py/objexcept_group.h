// Exception groups and the runtime side of except*.
#pragma once

#include "py/obj.h"

extern const kt_obj_type_t kt_type_BaseExceptionGroup;
extern const kt_obj_type_t kt_type_ExceptionGroup;

bool kt_obj_is_exception_group(kt_obj_t o);
// BaseExceptionGroup(message, exceptions) and ExceptionGroup(...): the arguments checked, and a
// group of ordinary exceptions made an ExceptionGroup.
kt_obj_t kt_exception_group_make_new(const kt_obj_type_t *type, size_t n_args, const kt_obj_t *args);
// message, split, subgroup and derive (exceptions is an attribute kept with the group); false
// for other names.
bool kt_exception_group_attr(kt_obj_t self, qstr attr, kt_obj_t *dest);

// except* T: (the part of rest that T matches, the part it does not), None for an empty part;
// a single exception that matches becomes a group of one.
kt_obj_t kt_except_star_split(kt_obj_t rest, kt_obj_t types);
// The end of except* clauses: raised holds what the bodies raised and the part left unhandled
// (None where nothing). Raises what is left of them; returns when nothing is.
void kt_except_star_reraise(kt_obj_t orig, kt_obj_t raised);
