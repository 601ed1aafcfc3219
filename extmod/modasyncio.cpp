// _asyncio: the accelerator under the asyncio library: Task, TaskQueue, CancelledError and
// InvalidStateError, the
// ticks clock it keys the queue by, and suspend(request), the awaitable through which a
// coroutine asks the scheduler for a delay (an int of milliseconds), a wait in a queue (a
// TaskQueue) or a plain yield (None).

#include "extmod/asyncio_task.h"
#include "extmod/util_clock.h"
#include "py/misc.h"
#include "py/objfun.h"
#include "py/objmodule.h"
#include "py/runtime.h"

uint32_t asyncio_ticks_now(void) { return kt_util_ticks_ms() & (ASYNCIO_TICKS_PERIOD - 1); }

int32_t asyncio_ticks_diff(uint32_t a, uint32_t b) {
    const uint32_t half = ASYNCIO_TICKS_PERIOD / 2;
    return (int32_t)((a - b + half) & (ASYNCIO_TICKS_PERIOD - 1)) - (int32_t)half;
}

namespace {

uint32_t ticks_arg(kt_obj_t t) { return (uint32_t)kt_obj_get_int(t) & (ASYNCIO_TICKS_PERIOD - 1); }

kt_obj_t asyncio_ticks() { return kt_obj_new_small_int((kt_int_t)asyncio_ticks_now()); }
KT_DEFINE_CONST_FUN_OBJ_0(asyncio_ticks_obj, asyncio_ticks);

kt_obj_t asyncio_ticks_add(kt_obj_t t, kt_obj_t delta) {
    return kt_obj_new_small_int((kt_int_t)((ticks_arg(t) + (uint32_t)kt_obj_get_int(delta)) & (ASYNCIO_TICKS_PERIOD - 1)));
}
KT_DEFINE_CONST_FUN_OBJ_2(asyncio_ticks_add_obj, asyncio_ticks_add);

kt_obj_t asyncio_ticks_diff_fun(kt_obj_t a, kt_obj_t b) {
    return kt_obj_new_small_int(asyncio_ticks_diff(ticks_arg(a), ticks_arg(b)));
}
KT_DEFINE_CONST_FUN_OBJ_2(asyncio_ticks_diff_obj, asyncio_ticks_diff_fun);

kt_obj_t asyncio_suspend(kt_obj_t request) { return asyncio_suspend_new(request); }
KT_DEFINE_CONST_FUN_OBJ_1(asyncio_suspend_obj, asyncio_suspend);

KT_CONSTINIT const kt_rom_map_elem_t asyncio_module_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR__asyncio)},
    {KT_ROM_QSTR(KT_QSTR_Task), KT_ROM_PTR(&asyncio_task_type)},
    {KT_ROM_QSTR(KT_QSTR_TaskQueue), KT_ROM_PTR(&asyncio_queue_type)},
    {KT_ROM_QSTR(KT_QSTR_CancelledError), KT_ROM_PTR(&asyncio_CancelledError_type)},
    {KT_ROM_QSTR(KT_QSTR_InvalidStateError), KT_ROM_PTR(&asyncio_InvalidStateError_type)},
    {KT_ROM_QSTR(KT_QSTR_ticks), KT_ROM_PTR(&asyncio_ticks_obj)},
    {KT_ROM_QSTR(KT_QSTR_ticks_add), KT_ROM_PTR(&asyncio_ticks_add_obj)},
    {KT_ROM_QSTR(KT_QSTR_ticks_diff), KT_ROM_PTR(&asyncio_ticks_diff_obj)},
    {KT_ROM_QSTR(KT_QSTR_suspend), KT_ROM_PTR(&asyncio_suspend_obj)},
};
KT_DEFINE_CONST_DICT(asyncio_module_globals, asyncio_module_globals_table);

} // namespace

extern const kt_obj_module_t asyncio_module;
KT_DEFINE_CONST_MODULE(asyncio_module, asyncio_module_globals);
KT_REGISTER_MODULE(KT_QSTR__asyncio, asyncio_module);
