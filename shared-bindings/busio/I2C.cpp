// busio.I2C: the lock, probing and scanning, and the three transfer shapes with their slices.

#include "shared-bindings/busio/I2C.h"

#include "py/argcheck.h"
#include "py/objint.h"
#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objlist.h"
#include "py/runtime.h"
#include "shared-bindings/busio/buffer_slice.h"
#include "shared-bindings/busio/bus_errors.h"
#include "shared-bindings/util/util.h"

namespace {

// Scans skip the reserved addresses at both ends.
constexpr uint16_t scan_first = 0x08;
// The last address is itself probed, so a scan covers 0x08 to 0x77, which is 112 addresses.
constexpr uint16_t scan_last = 0x77;

// Unwraps self and raises if the bus has been deinited. Methods that touch the hardware go through
// this or through locked; i2c_deinit deliberately does not.
busio_i2c_obj_t *native(kt_obj_t self_in) {
    busio_i2c_obj_t *self = (busio_i2c_obj_t *)KT_OBJ_TO_PTR(self_in);
    if (common_hal_busio_i2c_deinited(self)) {
        raise_deinited_error();
    }
    return self;
}

// Adds the lock check to native. The deinit test runs first, so a dead bus is reported as deinited
// and not as unlocked.
busio_i2c_obj_t *locked(kt_obj_t self_in) {
    busio_i2c_obj_t *self = native(self_in);
    if (!common_hal_busio_i2c_has_lock(self)) {
        raise_lock_required_error();
    }
    return self;
}

// The transfer functions return 0 or a negative error number, while OSError takes the positive
// one: a result of -16 raises OSError(16).
void check_result(int result) {
    if (result != 0) {
        kt_raise_OSError(-result);
    }
}

// Checks the arguments and then raises, since buses cannot be made from pins here. Bad arguments
// or pins in use are therefore reported ahead of NotImplementedError.
kt_obj_t i2c_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *all_args) {
    enum { ARG_scl, ARG_sda, ARG_frequency, ARG_timeout };
    static KT_CONSTINIT const kt_arg_t allowed[] = {
        {KT_QSTR_scl, KT_ARG_REQUIRED | KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_sda, KT_ARG_REQUIRED | KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_frequency, KT_ARG_KW_ONLY | KT_ARG_INT, {.u_int = 100000}},
        {KT_QSTR_timeout, KT_ARG_KW_ONLY | KT_ARG_INT, {.u_int = 255}},
    };
    kt_arg_val_t args[KT_ARRAY_SIZE(allowed)];
    kt_arg_parse_all_kw_array(n_args, n_kw, all_args, KT_ARRAY_SIZE(allowed), allowed, args);
    const mcu_pin_obj_t *scl = validate_obj_is_free_pin(args[ARG_scl].u_obj, KT_QSTR_scl);
    const mcu_pin_obj_t *sda = validate_obj_is_free_pin(args[ARG_sda].u_obj, KT_QSTR_sda);
    busio_i2c_obj_t *self = kt_obj_malloc(busio_i2c_obj_t, type);
    // This call is declared noreturn, which is why the function ends without returning an object.
    common_hal_busio_i2c_construct(self, scl, sda, (uint32_t)args[ARG_frequency].u_int, (uint32_t)args[ARG_timeout].u_int);
}

// Skips the native check so that a second deinit does not raise at this level. That matters
// because the same function also serves as __del__, which can run after an explicit deinit.
kt_obj_t i2c_deinit(kt_obj_t self_in) {
    common_hal_busio_i2c_deinit((busio_i2c_obj_t *)KT_OBJ_TO_PTR(self_in));
    return kt_const_none;
}

// Returns the object itself so that "with bus as b" binds it. Entering does not take the lock; the
// body still has to call try_lock.
kt_obj_t i2c_enter(kt_obj_t self_in) {
    native(self_in);
    return self_in;
}

// Receives self and the three exception values of the with statement, which are ignored. Returning
// None lets an exception from the body carry on.
kt_obj_t i2c_exit(size_t n_args, const kt_obj_t *args) {
    (void)n_args;
    // Unlike a plain deinit, leaving the block raises if the body has already deinited the bus.
    native(args[0]);
    return i2c_deinit(args[0]);
}

// Reports failure as False instead of raising, so Python code must test the result or loop until
// it is True.
kt_obj_t i2c_try_lock(kt_obj_t self_in) { return kt_obj_new_bool(common_hal_busio_i2c_try_lock(native(self_in))); }

// Needs a live bus but does not test here that the lock is held.
kt_obj_t i2c_unlock(kt_obj_t self_in) {
    common_hal_busio_i2c_unlock(native(self_in));
    return kt_const_none;
}

// A missing acknowledge is an ordinary False here, whereas the transfers turn it into an OSError.
kt_obj_t i2c_probe(kt_obj_t self_in, kt_obj_t address) {
    busio_i2c_obj_t *self = locked(self_in);
    return kt_obj_new_bool(common_hal_busio_i2c_probe(self, (uint16_t)kt_obj_get_int(address)));
}

// Probes the addresses in rising order under the caller's lock. With targets at 0x3C and 0x68 the
// result is [60, 104]; with none answering it is an empty list.
kt_obj_t i2c_scan(kt_obj_t self_in) {
    busio_i2c_obj_t *self = locked(self_in);
    kt_obj_t found = kt_obj_new_list(0, nullptr);
    for (uint16_t address = scan_first; address <= scan_last; address++) {
        if (common_hal_busio_i2c_probe(self, address)) {
            kt_obj_list_append(found, kt_obj_new_small_int(address));
        }
    }
    return found;
}

// Fills the caller's buffer in place instead of returning a new object, and start and end select
// the part to fill.
kt_obj_t i2c_readfrom_into(size_t n_args, const kt_obj_t *pos_args, kt_map_t *kw_args) {
    enum { ARG_address, ARG_buffer, ARG_start, ARG_end };
    static KT_CONSTINIT const kt_arg_t allowed[] = {
        {KT_QSTR_address, KT_ARG_REQUIRED | KT_ARG_INT, {.u_int = 0}},
        {KT_QSTR_buffer, KT_ARG_REQUIRED | KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_start, KT_ARG_KW_ONLY | KT_ARG_INT, {.u_int = 0}},
        {KT_QSTR_end, KT_ARG_KW_ONLY | KT_ARG_INT, {.u_int = BUFFER_SLICE_END_DEFAULT}},
    };
    // The lock is checked before the arguments are parsed, so an unlocked bus is reported even
    // when the arguments are also wrong.
    busio_i2c_obj_t *self = locked(pos_args[0]);
    kt_arg_val_t args[KT_ARRAY_SIZE(allowed)];
    // Self is already taken from pos_args[0] and has no row in the table, so parsing starts one
    // argument later.
    kt_arg_parse_all(n_args - 1, pos_args + 1, kw_args, KT_ARRAY_SIZE(allowed), allowed, args);
    kt_buffer_info_t info;
    // Write access is requested because received bytes are stored in the object; a read-only one
    // such as bytes is refused.
    kt_get_buffer_raise(args[ARG_buffer].u_obj, &info, KT_BUFFER_WRITE);
    buffer_slice_t slice = buffer_slice(&info, args[ARG_start].u_int, args[ARG_end].u_int);
    // An empty slice is rejected for reads only; i2c_writeto has no such minimum.
    kt_arg_validate_length_min(slice.length, 1, KT_QSTR_buffer);
    check_result(common_hal_busio_i2c_read(self, (uint16_t)args[ARG_address].u_int, slice.bytes, slice.length));
    return kt_const_none;
}

kt_obj_t i2c_writeto(size_t n_args, const kt_obj_t *pos_args, kt_map_t *kw_args) {
    enum { ARG_address, ARG_buffer, ARG_start, ARG_end };
    static KT_CONSTINIT const kt_arg_t allowed[] = {
        {KT_QSTR_address, KT_ARG_REQUIRED | KT_ARG_INT, {.u_int = 0}},
        {KT_QSTR_buffer, KT_ARG_REQUIRED | KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_start, KT_ARG_KW_ONLY | KT_ARG_INT, {.u_int = 0}},
        {KT_QSTR_end, KT_ARG_KW_ONLY | KT_ARG_INT, {.u_int = BUFFER_SLICE_END_DEFAULT}},
    };
    busio_i2c_obj_t *self = locked(pos_args[0]);
    kt_arg_val_t args[KT_ARRAY_SIZE(allowed)];
    kt_arg_parse_all(n_args - 1, pos_args + 1, kw_args, KT_ARRAY_SIZE(allowed), allowed, args);
    kt_buffer_info_t info;
    kt_get_buffer_raise(args[ARG_buffer].u_obj, &info, KT_BUFFER_READ);
    buffer_slice_t slice = buffer_slice(&info, args[ARG_start].u_int, args[ARG_end].u_int);
    // A slice of length zero is passed on as it is, so the bus driver decides what an empty write
    // does.
    check_result(common_hal_busio_i2c_write(self, (uint16_t)args[ARG_address].u_int, slice.bytes, slice.length));
    return kt_const_none;
}

// Sends one slice and then reads into another through a single common_hal call, so the caller
// cannot get between the two halves as it could with separate writeto and readfrom_into calls.
kt_obj_t i2c_writeto_then_readfrom(size_t n_args, const kt_obj_t *pos_args, kt_map_t *kw_args) {
    enum { ARG_address, ARG_out_buffer, ARG_in_buffer, ARG_out_start, ARG_out_end, ARG_in_start, ARG_in_end };
    static KT_CONSTINIT const kt_arg_t allowed[] = {
        {KT_QSTR_address, KT_ARG_REQUIRED | KT_ARG_INT, {.u_int = 0}},
        {KT_QSTR_out_buffer, KT_ARG_REQUIRED | KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_in_buffer, KT_ARG_REQUIRED | KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_out_start, KT_ARG_KW_ONLY | KT_ARG_INT, {.u_int = 0}},
        {KT_QSTR_out_end, KT_ARG_KW_ONLY | KT_ARG_INT, {.u_int = BUFFER_SLICE_END_DEFAULT}},
        {KT_QSTR_in_start, KT_ARG_KW_ONLY | KT_ARG_INT, {.u_int = 0}},
        {KT_QSTR_in_end, KT_ARG_KW_ONLY | KT_ARG_INT, {.u_int = BUFFER_SLICE_END_DEFAULT}},
    };
    busio_i2c_obj_t *self = locked(pos_args[0]);
    kt_arg_val_t args[KT_ARRAY_SIZE(allowed)];
    kt_arg_parse_all(n_args - 1, pos_args + 1, kw_args, KT_ARRAY_SIZE(allowed), allowed, args);
    kt_buffer_info_t out_info, in_info;
    kt_get_buffer_raise(args[ARG_out_buffer].u_obj, &out_info, KT_BUFFER_READ);
    // The access modes follow the direction of the data: out_buffer is only read from, while
    // in_buffer must be writable.
    kt_get_buffer_raise(args[ARG_in_buffer].u_obj, &in_info, KT_BUFFER_WRITE);
    buffer_slice_t out = buffer_slice(&out_info, args[ARG_out_start].u_int, args[ARG_out_end].u_int);
    buffer_slice_t in = buffer_slice(&in_info, args[ARG_in_start].u_int, args[ARG_in_end].u_int);
    // The minimum applies to the read half alone; the outgoing slice may be empty.
    kt_arg_validate_length_min(in.length, 1, KT_QSTR_in_buffer);
    check_result(common_hal_busio_i2c_write_read(self, (uint16_t)args[ARG_address].u_int, out.bytes, out.length,
                                                 in.bytes, in.length));
    return kt_const_none;
}

KT_DEFINE_CONST_FUN_OBJ_1(i2c_deinit_obj, i2c_deinit);
KT_DEFINE_CONST_FUN_OBJ_1(i2c_enter_obj, i2c_enter);
// Exactly four arguments: self plus the exception type, value and traceback.
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(i2c_exit_obj, 4, 4, i2c_exit);
KT_DEFINE_CONST_FUN_OBJ_1(i2c_try_lock_obj, i2c_try_lock);
KT_DEFINE_CONST_FUN_OBJ_1(i2c_unlock_obj, i2c_unlock);
KT_DEFINE_CONST_FUN_OBJ_2(i2c_probe_obj, i2c_probe);
KT_DEFINE_CONST_FUN_OBJ_1(i2c_scan_obj, i2c_scan);
// Only self has to be positional, so address and buffer may also be given as keywords.
KT_DEFINE_CONST_FUN_OBJ_KW(i2c_readfrom_into_obj, 1, i2c_readfrom_into);
KT_DEFINE_CONST_FUN_OBJ_KW(i2c_writeto_obj, 1, i2c_writeto);
KT_DEFINE_CONST_FUN_OBJ_KW(i2c_writeto_then_readfrom_obj, 1, i2c_writeto_then_readfrom);

// Deinit and __del__ share one function object, so collecting an abandoned bus releases it the
// same way as an explicit call.
const kt_rom_map_elem_t i2c_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_deinit), KT_ROM_PTR(&i2c_deinit_obj)},
    {KT_ROM_QSTR(KT_QSTR___del__), KT_ROM_PTR(&i2c_deinit_obj)},
    {KT_ROM_QSTR(KT_QSTR___enter__), KT_ROM_PTR(&i2c_enter_obj)},
    {KT_ROM_QSTR(KT_QSTR___exit__), KT_ROM_PTR(&i2c_exit_obj)},
    {KT_ROM_QSTR(KT_QSTR_try_lock), KT_ROM_PTR(&i2c_try_lock_obj)},
    {KT_ROM_QSTR(KT_QSTR_unlock), KT_ROM_PTR(&i2c_unlock_obj)},
    {KT_ROM_QSTR(KT_QSTR_probe), KT_ROM_PTR(&i2c_probe_obj)},
    {KT_ROM_QSTR(KT_QSTR_scan), KT_ROM_PTR(&i2c_scan_obj)},
    {KT_ROM_QSTR(KT_QSTR_readfrom_into), KT_ROM_PTR(&i2c_readfrom_into_obj)},
    {KT_ROM_QSTR(KT_QSTR_writeto), KT_ROM_PTR(&i2c_writeto_obj)},
    {KT_ROM_QSTR(KT_QSTR_writeto_then_readfrom), KT_ROM_PTR(&i2c_writeto_then_readfrom_obj)},
};
KT_DEFINE_CONST_DICT(i2c_locals_dict, i2c_locals_table);

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(busio_i2c_type, KT_QSTR_I2C, KT_TYPE_FLAG_NONE, make_new, i2c_make_new, locals_dict,
                         (kt_obj_dict_t *)&i2c_locals_dict);
