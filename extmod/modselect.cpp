// select: poll() objects and select() over the stream protocol's poll request. Objects with a
// native stream answer through their ioctl; other objects through an ioctl(request, arg)
// method, so Python classes can take part (asyncio's streams, test doubles). Waiting keeps
// background work running and ends at Ctrl-C.

#include "extmod/util_clock.h"
#include "py/argcheck.h"
#include "py/misc.h"
#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objlist.h"
#include "py/objmodule.h"
#include "py/objtuple.h"
#include "py/objtype.h"
#include "py/runtime.h"
#include "py/stream.h"
#include "py/stream_methods.h"

#define POLL_IN (KT_STREAM_POLL_RD)
#define POLL_OUT (KT_STREAM_POLL_WR)
#define POLL_ERR (0x0008)
#define POLL_HUP (0x0010)

namespace {

constexpr int board_enoent = 2; // the board's number, not the host's

// Error and hang-up are reported whether or not they were asked for.
constexpr kt_uint_t always_reported = POLL_ERR | POLL_HUP;

void check_pollable(kt_obj_t obj) {
    const kt_stream_p_t *stream = kt_get_stream(obj);
    if (stream != nullptr && stream->ioctl != nullptr) {
        return;
    }
    kt_obj_t dest[2];
    kt_load_method_maybe(obj, KT_QSTR_ioctl, dest);
    if (dest[0] == KT_OBJ_NULL) {
        kt_raise_TypeError(KT_ERROR_TEXT("object with stream.ioctl required"));
    }
}

// The events of obj among mask (plus error and hang-up).
kt_uint_t poll_object(kt_obj_t obj, kt_uint_t mask) {
    kt_uint_t ready;
    const kt_stream_p_t *stream = kt_get_stream(obj);
    if (stream != nullptr && stream->ioctl != nullptr) {
        int errcode = 0;
        ready = stream->ioctl(obj, KT_STREAM_POLL, mask, &errcode);
        if (ready == KT_STREAM_FAILED) {
            return POLL_ERR;
        }
    } else {
        kt_obj_t dest[4];
        kt_load_method(obj, KT_QSTR_ioctl, dest);
        dest[2] = kt_obj_new_small_int(KT_STREAM_POLL);
        dest[3] = kt_obj_new_small_int((kt_int_t)mask);
        ready = (kt_uint_t)kt_obj_get_int(kt_call_method_n_kw(2, 0, dest));
    }
    return ready & (mask | always_reported);
}

// Waits until ready() finds something or timeout_ms (negative: no limit) has passed; ready is
// asked at least once.
template <typename F>
void wait_until_ready(kt_int_t timeout_ms, bool anything_to_poll, F &&ready) {
    const uint32_t start = kt_util_ticks_ms();
    for (;;) {
        if (ready()) {
            return;
        }
        uint32_t step = 1;
        if (timeout_ms >= 0) {
            uint32_t elapsed = kt_util_ticks_ms() - start;
            if (elapsed >= (uint32_t)timeout_ms) {
                return;
            }
            if (!anything_to_poll) {
                step = (uint32_t)timeout_ms - elapsed;
            }
        } else if (!anything_to_poll) {
            step = 1000;
        }
        kt_util_wait_ms(step);
        kt_handle_pending(KT_HANDLE_PENDING_CALLBACKS_AND_EXCEPTIONS);
    }
}

// A timeout in milliseconds: None or a negative value waits without limit.
kt_int_t timeout_ms_arg(kt_obj_t timeout, kt_float_t scale) {
    if (timeout == KT_OBJ_NULL || timeout == kt_const_none) {
        return -1;
    }
    kt_float_t t = kt_obj_get_float(timeout) * scale;
    if (!(t >= 0)) {
        return -1;
    }
    return t >= 2147483647.0f ? 2147483647 : (kt_int_t)(t + 0.999f);
}

// ---- poll objects ----

struct poll_obj_t {
    kt_obj_base_t base;
    kt_obj_t registered; // dict: object -> event mask
};

} // namespace

extern const kt_obj_type_t select_poll_type;

namespace {

poll_obj_t *poll_self(kt_obj_t self) {
    return (poll_obj_t *)KT_OBJ_TO_PTR(kt_obj_cast_to_native_base_or_raise(self, &select_poll_type));
}

kt_obj_t select_poll_new() {
    poll_obj_t *p = kt_obj_malloc(poll_obj_t, &select_poll_type);
    p->registered = kt_obj_new_dict(0);
    return KT_OBJ_FROM_PTR(p);
}
KT_DEFINE_CONST_FUN_OBJ_0(select_poll_obj, select_poll_new);

kt_obj_t poll_register(size_t n_args, const kt_obj_t *args) {
    poll_obj_t *p = poll_self(args[0]);
    check_pollable(args[1]);
    kt_int_t mask = n_args > 2 ? kt_obj_get_int(args[2]) : POLL_IN | POLL_OUT;
    kt_obj_dict_store(p->registered, args[1], kt_obj_new_small_int(mask & 0xffff));
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(poll_register_obj, 2, 3, poll_register);

kt_obj_t poll_modify(kt_obj_t self, kt_obj_t obj, kt_obj_t mask) {
    poll_obj_t *p = poll_self(self);
    kt_map_elem_t *e = kt_map_lookup(kt_obj_dict_get_map(p->registered), obj, KT_MAP_LOOKUP);
    if (e == nullptr) {
        kt_raise_OSError(board_enoent);
    }
    e->value = kt_obj_new_small_int(kt_obj_get_int(mask) & 0xffff);
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_3(poll_modify_obj, poll_modify);

kt_obj_t poll_unregister(kt_obj_t self, kt_obj_t obj) {
    poll_obj_t *p = poll_self(self);
    if (kt_map_lookup(kt_obj_dict_get_map(p->registered), obj, KT_MAP_LOOKUP_REMOVE_IF_FOUND) == nullptr) {
        nlr_raise(kt_obj_new_exception_arg1(&kt_type_KeyError, obj));
    }
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_2(poll_unregister_obj, poll_unregister);

// One pass over the registered objects; the ready ones are appended to result as
// (object, events).
void poll_pass(poll_obj_t *p, kt_obj_t result) {
    kt_map_t *map = kt_obj_dict_get_map(p->registered);
    // An ioctl method may change the registrations: the table is read afresh at every step.
    for (size_t i = 0; i < map->alloc; i++) {
        if (!kt_map_slot_is_filled(map, i)) {
            continue;
        }
        kt_obj_t obj = map->table[i].key;
        kt_uint_t events = poll_object(obj, (kt_uint_t)kt_obj_small_int_value(map->table[i].value));
        if (events != 0) {
            kt_obj_t pair[2] = {obj, kt_obj_new_small_int((kt_int_t)events)};
            kt_obj_list_append(result, kt_obj_new_tuple(2, pair));
        }
    }
}

// poll(timeout=None): timeout in milliseconds.
kt_obj_t poll_poll(size_t n_args, const kt_obj_t *args) {
    poll_obj_t *p = poll_self(args[0]);
    kt_int_t timeout = timeout_ms_arg(n_args > 1 ? args[1] : KT_OBJ_NULL, 1.0f);
    kt_obj_t result = kt_obj_new_list(0, nullptr);
    bool anything = kt_obj_dict_get_map(p->registered)->used != 0;
    wait_until_ready(timeout, anything, [&] {
        poll_pass(p, result);
        return kt_obj_small_int_value(kt_obj_len(result)) != 0;
    });
    return result;
}
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(poll_poll_obj, 1, 2, poll_poll);

KT_CONSTINIT const kt_rom_map_elem_t poll_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_register), KT_ROM_PTR(&poll_register_obj)},
    {KT_ROM_QSTR(KT_QSTR_modify), KT_ROM_PTR(&poll_modify_obj)},
    {KT_ROM_QSTR(KT_QSTR_unregister), KT_ROM_PTR(&poll_unregister_obj)},
    {KT_ROM_QSTR(KT_QSTR_poll), KT_ROM_PTR(&poll_poll_obj)},
};
KT_DEFINE_CONST_DICT(poll_locals_dict, poll_locals_table);

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(select_poll_type, KT_QSTR_poll, KT_TYPE_FLAG_NONE, locals_dict, &poll_locals_dict);

namespace {

// The objects of list that are ready for event, appended to out.
void select_pass(kt_obj_t list, kt_uint_t event, kt_obj_t out) {
    size_t n;
    kt_obj_t *items;
    kt_obj_get_array(list, &n, &items);
    for (size_t i = 0; i < n; i++) {
        if (poll_object(items[i], event) & (event | always_reported)) {
            kt_obj_list_append(out, items[i]);
        }
    }
}

// select(rlist, wlist, xlist, timeout=None): timeout in seconds. Errors count as readable and
// writable, as they make the next read or write return at once.
kt_obj_t select_select(size_t n_args, const kt_obj_t *args) {
    kt_obj_t lists[3] = {args[0], args[1], args[2]};
    for (kt_obj_t list : lists) {
        size_t n;
        kt_obj_t *items;
        kt_obj_get_array(list, &n, &items);
        for (size_t i = 0; i < n; i++) {
            check_pollable(items[i]);
        }
    }
    kt_int_t timeout = timeout_ms_arg(n_args > 3 ? args[3] : KT_OBJ_NULL, 1000.0f);
    kt_obj_t ready[3];
    bool anything = kt_obj_small_int_value(kt_obj_len(args[0])) + kt_obj_small_int_value(kt_obj_len(args[1])) +
                        kt_obj_small_int_value(kt_obj_len(args[2])) !=
                    0;
    wait_until_ready(timeout, anything, [&] {
        ready[0] = kt_obj_new_list(0, nullptr);
        ready[1] = kt_obj_new_list(0, nullptr);
        ready[2] = kt_obj_new_list(0, nullptr);
        select_pass(args[0], POLL_IN, ready[0]);
        select_pass(args[1], POLL_OUT, ready[1]);
        select_pass(args[2], POLL_ERR, ready[2]);
        for (kt_obj_t r : ready) {
            if (kt_obj_small_int_value(kt_obj_len(r)) != 0) {
                return true;
            }
        }
        return false;
    });
    return kt_obj_new_tuple(3, ready);
}
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(select_select_obj, 3, 4, select_select);

KT_CONSTINIT const kt_rom_map_elem_t select_module_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_select)},
    {KT_ROM_QSTR(KT_QSTR_poll), KT_ROM_PTR(&select_poll_obj)},
    {KT_ROM_QSTR(KT_QSTR_select), KT_ROM_PTR(&select_select_obj)},
    {KT_ROM_QSTR(KT_QSTR_POLLIN), KT_ROM_INT(POLL_IN)},
    {KT_ROM_QSTR(KT_QSTR_POLLOUT), KT_ROM_INT(POLL_OUT)},
    {KT_ROM_QSTR(KT_QSTR_POLLERR), KT_ROM_INT(POLL_ERR)},
    {KT_ROM_QSTR(KT_QSTR_POLLHUP), KT_ROM_INT(POLL_HUP)},
};
KT_DEFINE_CONST_DICT(select_module_globals, select_module_globals_table);

} // namespace

extern const kt_obj_module_t select_module;
KT_DEFINE_CONST_MODULE(select_module, select_module_globals);
KT_REGISTER_EXTENSIBLE_MODULE(KT_QSTR_select, select_module);
