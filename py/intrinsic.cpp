// The runtime helpers behind CALL_INTRINSIC_1 and CALL_INTRINSIC_2. The verifier has checked
// the numbers of precompiled code; compiled code uses only the ones defined.

#include "py/intrinsic.h"

#include "py/bc0.h"
#include "py/nlr.h"
#include "py/objasyncgen.h"
#include "py/objexcept_group.h"
#include "py/objlist.h"
#include "py/objtuple.h"
#include "py/runtime.h"
#include "py/runtime_match.h"

// Turns an intrinsic number into a call of the matching runtime helper and returns an object to
// the caller. The one-operand and two-operand functions each switch over their own set of numbers
// and keep no state between calls. Failures leave as raised exceptions, not as a special return
// value.
kt_obj_t kt_call_intrinsic_1(kt_uint_t intrinsic, kt_obj_t arg) {
    switch (intrinsic) {
        case KT_INTRINSIC1_LIST_TO_TUPLE: {
            // Compiled code always hands a list here; a precompiled file may hand anything.
            if (!kt_obj_is_exact_type(arg, &kt_type_list)) {
                // The test is for the exact type, so an instance of a list subclass is refused
                // too.
                kt_raise_TypeError(KT_ERROR_TEXT("a list was expected"));
            }
            size_t len;
            kt_obj_t *items;
            kt_obj_list_get(arg, &len, &items);
            return kt_obj_new_tuple(len, items);
        }
        case KT_INTRINSIC1_MATCH_SEQUENCE_LEN:
            return kt_match_sequence_len(arg);
        case KT_INTRINSIC1_MATCH_MAPPING:
            return kt_obj_new_bool(kt_match_is_mapping(arg));
        case KT_INTRINSIC1_EXCEPT_STAR_ENTER:
            // No break follows: this case relies on the raise not returning, or control would fall
            // into the next one.
            nlr_raise(arg);
        case KT_INTRINSIC1_ASYNC_GEN_WRAP:
            return kt_async_gen_wrap_value(arg);
        default:
            kt_raise_msg(&kt_type_NotImplementedError, nullptr);
    }
}

// A number without a case raises NotImplementedError, so a new intrinsic needs its own case here.
kt_obj_t kt_call_intrinsic_2(kt_uint_t intrinsic, kt_obj_t arg1, kt_obj_t arg2) {
    switch (intrinsic) {
        case KT_INTRINSIC2_MATCH_KEYS:
            return kt_match_keys(arg1, arg2);
        case KT_INTRINSIC2_MATCH_CLASS:
            return kt_match_class(arg1, arg2);
        case KT_INTRINSIC2_MAPPING_REST:
            return kt_match_mapping_rest(arg1, arg2);
        case KT_INTRINSIC2_EXCEPT_STAR_SPLIT:
            return kt_except_star_split(arg1, arg2);
        case KT_INTRINSIC2_EXCEPT_STAR_RERAISE:
            kt_except_star_reraise(arg1, arg2);
            // Reached only when the helper comes back without raising; the caller still gets an
            // object.
            return kt_const_none;
        default:
            kt_raise_msg(&kt_type_NotImplementedError, nullptr);
    }
}
