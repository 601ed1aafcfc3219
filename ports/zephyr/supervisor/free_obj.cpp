// Freeing an object that may live on the interpreter heap or in the port heap (objects that
// outlive a program run, such as the display's, are built in the port heap).

#include "py/gc.h"
#include "py/obj.h"
#include "ports/zephyr/supervisor/port_heap.h"
#include "supervisor/port.h"

void lodestone_free_obj(kt_obj_t obj) {
    if (obj == kt_const_none) {
        return;
    }
    void *ptr = KT_OBJ_TO_PTR(obj);
    if (gc_ptr_on_heap(ptr)) {
        gc_free(ptr);
    } else {
        port_free(ptr);
    }
}
