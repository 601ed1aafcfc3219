// The runtime side of the match statement's patterns, for the interpreter's intrinsics.
#pragma once

#include "py/obj.h"

// The length of a value a sequence pattern may match, or -1: text, bytes and objects that are
// not sequences never match one.
kt_obj_t kt_match_sequence_len(kt_obj_t subject);
// Whether a mapping pattern may match the value (a dict or an instance of a subclass).
bool kt_match_is_mapping(kt_obj_t subject);
// The values of keys (a tuple) in the mapping, as a tuple, or None when one is missing.
kt_obj_t kt_match_keys(kt_obj_t subject, kt_obj_t keys);
// A new dict of the mapping's items whose keys are not among keys (for **rest).
kt_obj_t kt_match_mapping_rest(kt_obj_t subject, kt_obj_t keys);
// pattern is (class, number of positional sub-patterns, keyword names): the attributes the
// sub-patterns match, in order, or None when the subject is not an instance or lacks one.
kt_obj_t kt_match_class(kt_obj_t subject, kt_obj_t pattern);
