// Running an unreachable object's __del__ during a collection. An exception it raises is
// reported on the console and does not stop the collection.

#include "py/map.h"
#include "py/nlr.h"
#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/print.h"

void kt_obj_run_finaliser(kt_obj_t obj) {
    const kt_obj_type_t *t = kt_obj_get_type(obj);
    if (!KT_OBJ_TYPE_HAS_SLOT(t, locals_dict)) {
        return;
    }
    kt_map_elem_t *e =
        kt_map_lookup(&KT_OBJ_TYPE_GET_SLOT(t, locals_dict)->map, kt_obj_new_qstr(KT_QSTR___del__), KT_MAP_LOOKUP);
    if (e == nullptr) {
        return;
    }
    const kt_obj_type_t *ft = kt_obj_get_type(e->value);
    if (!KT_OBJ_TYPE_HAS_SLOT(ft, call)) {
        return;
    }
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        KT_OBJ_TYPE_GET_SLOT(ft, call)(e->value, 1, 0, &obj);
        nlr_pop();
    } else {
        kt_obj_print_exception(&kt_plat_print, KT_OBJ_FROM_PTR(nlr.ret_val));
    }
}
