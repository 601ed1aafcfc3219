// The gc module: collections on demand, automatic collection on or off, and the heap's figures.

#include "py/gc.h"
#include "py/misc.h"
#include "py/objint.h"
#include "py/objfun.h"
#include "py/objmodule.h"
#include "py/state.h"

namespace {

// Lets a program run the collector, switch automatic collection and read heap figures, through
// functions that take no arguments. The switch is a single flag in the interpreter state that
// disable and enable write and isenabled reads; an explicit collect does not look at it here. Each
// memory function takes a fresh snapshot of the heap and returns a figure from it.
kt_obj_t gc_collect_fun() {
    gc_collect();
    return kt_const_none;
}

// Calls do not nest: after two disables, one enable turns automatic collection back on.
kt_obj_t gc_disable() {
    KT_STATE_MEM(gc_auto_collect_enabled) = 0;
    return kt_const_none;
}

kt_obj_t gc_enable() {
    KT_STATE_MEM(gc_auto_collect_enabled) = 1;
    return kt_const_none;
}

kt_obj_t gc_isenabled() { return kt_obj_new_bool(KT_STATE_MEM(gc_auto_collect_enabled) != 0); }

// Free bytes now, plus the largest area the heap could still add from outside.
kt_obj_t gc_mem_free() {
    // With 1000 bytes free and room to add an area of 4000, the result is 5000, so it can exceed
    // what the present heap holds.
    gc_info_t info;
    gc_info(&info);
    return kt_obj_new_int_from_uint(info.free + info.max_new_split);
}

// Adding this to mem_free does not give the current heap size, because that figure also counts
// space not yet added.
kt_obj_t gc_mem_alloc() {
    gc_info_t info;
    gc_info(&info);
    return kt_obj_new_int_from_uint(info.used);
}

KT_DEFINE_CONST_FUN_OBJ_0(gc_collect_obj, gc_collect_fun);
KT_DEFINE_CONST_FUN_OBJ_0(gc_disable_obj, gc_disable);
KT_DEFINE_CONST_FUN_OBJ_0(gc_enable_obj, gc_enable);
KT_DEFINE_CONST_FUN_OBJ_0(gc_isenabled_obj, gc_isenabled);
KT_DEFINE_CONST_FUN_OBJ_0(gc_mem_free_obj, gc_mem_free);
KT_DEFINE_CONST_FUN_OBJ_0(gc_mem_alloc_obj, gc_mem_alloc);

KT_CONSTINIT const kt_rom_map_elem_t gc_module_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_gc)},
    {KT_ROM_QSTR(KT_QSTR_collect), KT_ROM_PTR(&gc_collect_obj)},
    {KT_ROM_QSTR(KT_QSTR_disable), KT_ROM_PTR(&gc_disable_obj)},
    {KT_ROM_QSTR(KT_QSTR_enable), KT_ROM_PTR(&gc_enable_obj)},
    {KT_ROM_QSTR(KT_QSTR_isenabled), KT_ROM_PTR(&gc_isenabled_obj)},
    {KT_ROM_QSTR(KT_QSTR_mem_free), KT_ROM_PTR(&gc_mem_free_obj)},
    {KT_ROM_QSTR(KT_QSTR_mem_alloc), KT_ROM_PTR(&gc_mem_alloc_obj)},
};

KT_DEFINE_CONST_DICT(gc_module_globals, gc_module_globals_table);

} // namespace

extern const kt_obj_module_t gc_module;
KT_DEFINE_CONST_MODULE(gc_module, gc_module_globals);
KT_REGISTER_MODULE(KT_QSTR_gc, gc_module);
