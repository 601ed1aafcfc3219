// busio.SPI: the lock, the configuration and the three transfers with their slices.

#include "shared-bindings/busio/SPI.h"

#include "lib/rtos/os_errno.h"
#include "py/argcheck.h"
#include "py/objint.h"
#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/runtime.h"
#include "shared-bindings/busio/buffer_slice.h"
#include "shared-bindings/busio/bus_errors.h"
#include "shared-bindings/util/property.h"
#include "shared-bindings/util/util.h"

namespace {

// Gives Python an SPI bus object whose methods check its state, turn their arguments into byte
// slices and pass these to the common_hal_busio_spi functions. Two helpers guard the methods: this
// one refuses a deinited bus, and locked also demands the lock. Code is expected to call try_lock,
// then configure, then any of the transfers, and finally unlock. Failed transfers come back as
// false and leave through check_ok as an OSError. The constructor only checks its arguments and
// then raises, so usable objects come from the board and not from Python.
busio_spi_obj_t *native(kt_obj_t self_in) {
    busio_spi_obj_t *self = (busio_spi_obj_t *)KT_OBJ_TO_PTR(self_in);
    if (common_hal_busio_spi_deinited(self)) {
        raise_deinited_error();
    }
    return self;
}

// Guards configuration and the transfers. It goes through native first, so a deinited bus is
// reported as such even when the lock is missing too.
busio_spi_obj_t *locked(kt_obj_t self_in) {
    busio_spi_obj_t *self = native(self_in);
    if (!common_hal_busio_spi_has_lock(self)) {
        raise_lock_required_error();
    }
    return self;
}

// The SPI transfers report only success or failure, so every failure becomes the same EIO; the I2C
// side can pass on distinct error numbers.
void check_ok(bool ok) {
    if (!ok) {
        kt_raise_OSError(OS_EIO);
    }
}

// Parses and checks the pins, then raises NotImplementedError through the construct call. Argument
// errors are therefore seen first.
kt_obj_t spi_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *all_args) {
    enum { ARG_clock, ARG_MOSI, ARG_MISO, ARG_half_duplex };
    static KT_CONSTINIT const kt_arg_t allowed[] = {
        {KT_QSTR_clock, KT_ARG_REQUIRED | KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_MOSI, KT_ARG_OBJ, {.u_obj = KT_ROM_NONE}},
        {KT_QSTR_MISO, KT_ARG_OBJ, {.u_obj = KT_ROM_NONE}},
        {KT_QSTR_half_duplex, KT_ARG_KW_ONLY | KT_ARG_BOOL, {.u_bool = false}},
    };
    kt_arg_val_t args[KT_ARRAY_SIZE(allowed)];
    kt_arg_parse_all_kw_array(n_args, n_kw, all_args, KT_ARRAY_SIZE(allowed), allowed, args);
    const mcu_pin_obj_t *clock = validate_obj_is_free_pin(args[ARG_clock].u_obj, KT_QSTR_clock);
    const mcu_pin_obj_t *mosi = validate_obj_is_free_pin_or_none(args[ARG_MOSI].u_obj, KT_QSTR_mosi);
    const mcu_pin_obj_t *miso = validate_obj_is_free_pin_or_none(args[ARG_MISO].u_obj, KT_QSTR_miso);
    // Either data pin may be None for a bus that only sends or only receives, but with both
    // missing no data could move.
    if (mosi == nullptr && miso == nullptr) {
        kt_raise_ValueError(KT_ERROR_TEXT("Must provide MISO or MOSI pin"));
    }
    busio_spi_obj_t *self = kt_obj_malloc(busio_spi_obj_t, type);
    // Never returns, so no return statement follows.
    common_hal_busio_spi_construct(self, clock, mosi, miso, args[ARG_half_duplex].u_bool);
}

// Works on the raw object without the deinited check, because it is also installed as __del__ and
// may run after an explicit deinit.
kt_obj_t spi_deinit(kt_obj_t self_in) {
    common_hal_busio_spi_deinit((busio_spi_obj_t *)KT_OBJ_TO_PTR(self_in));
    return kt_const_none;
}

// Hands back the same object for the with statement and does not lock it.
kt_obj_t spi_enter(kt_obj_t self_in) {
    native(self_in);
    return self_in;
}

// Deinits the bus when the with block ends. The exception values are ignored, and the None result
// lets an exception from the body propagate.
kt_obj_t spi_exit(size_t n_args, const kt_obj_t *args) {
    (void)n_args;
    native(args[0]);
    return spi_deinit(args[0]);
}

// Omitted keywords take the defaults in this table, not the settings now in force. After
// configure(polarity=1), a call with only baudrate=1000000 puts polarity back to 0.
kt_obj_t spi_configure(size_t n_args, const kt_obj_t *pos_args, kt_map_t *kw_args) {
    enum { ARG_baudrate, ARG_polarity, ARG_phase, ARG_bits };
    static KT_CONSTINIT const kt_arg_t allowed[] = {
        {KT_QSTR_baudrate, KT_ARG_KW_ONLY | KT_ARG_INT, {.u_int = 100000}},
        {KT_QSTR_polarity, KT_ARG_KW_ONLY | KT_ARG_INT, {.u_int = 0}},
        {KT_QSTR_phase, KT_ARG_KW_ONLY | KT_ARG_INT, {.u_int = 0}},
        {KT_QSTR_bits, KT_ARG_KW_ONLY | KT_ARG_INT, {.u_int = 8}},
    };
    // The lock is required so that one user cannot change the settings while another holds the
    // bus.
    busio_spi_obj_t *self = locked(pos_args[0]);
    kt_arg_val_t args[KT_ARRAY_SIZE(allowed)];
    kt_arg_parse_all(n_args - 1, pos_args + 1, kw_args, KT_ARRAY_SIZE(allowed), allowed, args);
    // Both limits are inclusive, so polarity and phase are each 0 or 1, which together give the
    // four SPI modes.
    uint8_t polarity = (uint8_t)kt_arg_validate_int_range(args[ARG_polarity].u_int, 0, 1, KT_QSTR_polarity);
    uint8_t phase = (uint8_t)kt_arg_validate_int_range(args[ARG_phase].u_int, 0, 1, KT_QSTR_phase);
    // Only 8 or 9 bits are accepted. The checks come before the narrowing cast, so 264 raises
    // instead of wrapping round to 8.
    uint8_t bits = (uint8_t)kt_arg_validate_int_range(args[ARG_bits].u_int, 8, 9, KT_QSTR_bits);
    // The result is dropped because this call is declared to return true in every case.
    common_hal_busio_spi_configure(self, (uint32_t)args[ARG_baudrate].u_int, polarity, phase, bits);
    return kt_const_none;
}

kt_obj_t spi_try_lock(kt_obj_t self_in) {
    return kt_obj_new_bool(common_hal_busio_spi_try_lock((busio_spi_obj_t *)KT_OBJ_TO_PTR(self_in)));
}

// Checks that the bus is live, but not here that the lock is held.
kt_obj_t spi_unlock(kt_obj_t self_in) {
    common_hal_busio_spi_unlock(native(self_in));
    return kt_const_none;
}

// Sends a slice of the buffer; nothing received during the transfer is handed back to Python.
kt_obj_t spi_write(size_t n_args, const kt_obj_t *pos_args, kt_map_t *kw_args) {
    enum { ARG_buffer, ARG_start, ARG_end };
    static KT_CONSTINIT const kt_arg_t allowed[] = {
        {KT_QSTR_buffer, KT_ARG_REQUIRED | KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_start, KT_ARG_KW_ONLY | KT_ARG_INT, {.u_int = 0}},
        {KT_QSTR_end, KT_ARG_KW_ONLY | KT_ARG_INT, {.u_int = BUFFER_SLICE_END_DEFAULT}},
    };
    busio_spi_obj_t *self = locked(pos_args[0]);
    kt_arg_val_t args[KT_ARRAY_SIZE(allowed)];
    // Leaves out self, which locked has already handled and which has no row in the table.
    kt_arg_parse_all(n_args - 1, pos_args + 1, kw_args, KT_ARRAY_SIZE(allowed), allowed, args);
    kt_buffer_info_t info;
    kt_get_buffer_raise(args[ARG_buffer].u_obj, &info, KT_BUFFER_READ);
    buffer_slice_t slice = buffer_slice(&info, args[ARG_start].u_int, args[ARG_end].u_int);
    // Returns only after the transfer has ended, with background work running meanwhile, so the
    // slice must stay valid until then.
    check_ok(common_hal_busio_spi_write(self, slice.bytes, slice.length));
    return kt_const_none;
}

// Reads into the caller's buffer. SPI receives only while it clocks data out, so write_value gives
// the byte to send during the read, 0 by default.
kt_obj_t spi_readinto(size_t n_args, const kt_obj_t *pos_args, kt_map_t *kw_args) {
    enum { ARG_buffer, ARG_start, ARG_end, ARG_write_value };
    static KT_CONSTINIT const kt_arg_t allowed[] = {
        {KT_QSTR_buffer, KT_ARG_REQUIRED | KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_start, KT_ARG_KW_ONLY | KT_ARG_INT, {.u_int = 0}},
        {KT_QSTR_end, KT_ARG_KW_ONLY | KT_ARG_INT, {.u_int = BUFFER_SLICE_END_DEFAULT}},
        {KT_QSTR_write_value, KT_ARG_KW_ONLY | KT_ARG_INT, {.u_int = 0}},
    };
    busio_spi_obj_t *self = locked(pos_args[0]);
    kt_arg_val_t args[KT_ARRAY_SIZE(allowed)];
    kt_arg_parse_all(n_args - 1, pos_args + 1, kw_args, KT_ARRAY_SIZE(allowed), allowed, args);
    kt_buffer_info_t info;
    // The object must be writable, as the received bytes are stored straight into it.
    kt_get_buffer_raise(args[ARG_buffer].u_obj, &info, KT_BUFFER_WRITE);
    buffer_slice_t slice = buffer_slice(&info, args[ARG_start].u_int, args[ARG_end].u_int);
    // The cast keeps the low eight bits of write_value, so 0x1FF is sent as 0xFF.
    check_ok(common_hal_busio_spi_read(self, slice.bytes, slice.length, (uint8_t)args[ARG_write_value].u_int));
    return kt_const_none;
}

// Sends and receives at the same time, with separate start and end bounds for each buffer.
kt_obj_t spi_write_readinto(size_t n_args, const kt_obj_t *pos_args, kt_map_t *kw_args) {
    enum { ARG_out_buffer, ARG_in_buffer, ARG_out_start, ARG_out_end, ARG_in_start, ARG_in_end };
    static KT_CONSTINIT const kt_arg_t allowed[] = {
        {KT_QSTR_out_buffer, KT_ARG_REQUIRED | KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_in_buffer, KT_ARG_REQUIRED | KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_out_start, KT_ARG_KW_ONLY | KT_ARG_INT, {.u_int = 0}},
        {KT_QSTR_out_end, KT_ARG_KW_ONLY | KT_ARG_INT, {.u_int = BUFFER_SLICE_END_DEFAULT}},
        {KT_QSTR_in_start, KT_ARG_KW_ONLY | KT_ARG_INT, {.u_int = 0}},
        {KT_QSTR_in_end, KT_ARG_KW_ONLY | KT_ARG_INT, {.u_int = BUFFER_SLICE_END_DEFAULT}},
    };
    busio_spi_obj_t *self = locked(pos_args[0]);
    kt_arg_val_t args[KT_ARRAY_SIZE(allowed)];
    kt_arg_parse_all(n_args - 1, pos_args + 1, kw_args, KT_ARRAY_SIZE(allowed), allowed, args);
    kt_buffer_info_t out_info, in_info;
    kt_get_buffer_raise(args[ARG_out_buffer].u_obj, &out_info, KT_BUFFER_READ);
    kt_get_buffer_raise(args[ARG_in_buffer].u_obj, &in_info, KT_BUFFER_WRITE);
    buffer_slice_t out = buffer_slice(&out_info, args[ARG_out_start].u_int, args[ARG_out_end].u_int);
    buffer_slice_t in = buffer_slice(&in_info, args[ARG_in_start].u_int, args[ARG_in_end].u_int);
    // SPI shifts one byte in for each byte out, and the transfer below takes a single length for
    // both slices. The slices are compared, not the whole buffers: bytes 0 to 4 of a long buffer
    // can pair with a complete 4-byte one.
    if (out.length != in.length) {
        kt_raise_ValueError(KT_ERROR_TEXT("buffer slices must be of equal length"));
    }
    check_ok(common_hal_busio_spi_transfer(self, out.bytes, in.bytes, out.length));
    return kt_const_none;
}

// Needs a live bus but no lock, so the frequency can be read while someone else holds the bus.
kt_obj_t spi_get_frequency(kt_obj_t self_in) {
    // The unsigned conversion keeps a large uint32_t value from turning negative.
    return kt_obj_new_int_from_uint(common_hal_busio_spi_get_frequency(native(self_in)));
}

KT_DEFINE_CONST_FUN_OBJ_1(spi_deinit_obj, spi_deinit);
KT_DEFINE_CONST_FUN_OBJ_1(spi_enter_obj, spi_enter);
// The count is fixed at four: self and the three values that a with statement passes on exit.
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(spi_exit_obj, 4, 4, spi_exit);
// The 1 stands for self; the settings themselves are keyword-only in the argument table.
KT_DEFINE_CONST_FUN_OBJ_KW(spi_configure_obj, 1, spi_configure);
KT_DEFINE_CONST_FUN_OBJ_1(spi_try_lock_obj, spi_try_lock);
KT_DEFINE_CONST_FUN_OBJ_1(spi_unlock_obj, spi_unlock);
KT_DEFINE_CONST_FUN_OBJ_KW(spi_write_obj, 1, spi_write);
KT_DEFINE_CONST_FUN_OBJ_KW(spi_readinto_obj, 1, spi_readinto);
KT_DEFINE_CONST_FUN_OBJ_KW(spi_write_readinto_obj, 1, spi_write_readinto);
KT_DEFINE_CONST_FUN_OBJ_1(spi_get_frequency_obj, spi_get_frequency);
// There is a getter and no setter, so frequency is read-only and a new rate has to go through
// configure.
KT_DEFINE_PROPERTY_GETTER(spi_frequency_obj, &spi_get_frequency_obj);

// A new method needs both a function object above and a row here to be visible from Python.
const kt_rom_map_elem_t spi_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_deinit), KT_ROM_PTR(&spi_deinit_obj)},
    {KT_ROM_QSTR(KT_QSTR___del__), KT_ROM_PTR(&spi_deinit_obj)},
    {KT_ROM_QSTR(KT_QSTR___enter__), KT_ROM_PTR(&spi_enter_obj)},
    {KT_ROM_QSTR(KT_QSTR___exit__), KT_ROM_PTR(&spi_exit_obj)},
    {KT_ROM_QSTR(KT_QSTR_configure), KT_ROM_PTR(&spi_configure_obj)},
    {KT_ROM_QSTR(KT_QSTR_try_lock), KT_ROM_PTR(&spi_try_lock_obj)},
    {KT_ROM_QSTR(KT_QSTR_unlock), KT_ROM_PTR(&spi_unlock_obj)},
    {KT_ROM_QSTR(KT_QSTR_write), KT_ROM_PTR(&spi_write_obj)},
    {KT_ROM_QSTR(KT_QSTR_readinto), KT_ROM_PTR(&spi_readinto_obj)},
    {KT_ROM_QSTR(KT_QSTR_write_readinto), KT_ROM_PTR(&spi_write_readinto_obj)},
    {KT_ROM_QSTR(KT_QSTR_frequency), KT_ROM_PTR(&spi_frequency_obj)},
};
KT_DEFINE_CONST_DICT(spi_locals_dict, spi_locals_table);

} // namespace

// The special accessors flag is needed because the table holds a property: it makes a lookup of
// frequency run the getter instead of returning the property object. The I2C type has no property
// and does without the flag.
KT_DEFINE_CONST_OBJ_TYPE(busio_spi_type, KT_QSTR_SPI, KT_TYPE_FLAG_SPECIAL_ACCESSORS, make_new, spi_make_new,
                         locals_dict, (kt_obj_dict_t *)&spi_locals_dict);

// Checks the type alone. The bus may still be deinited or locked by another user, so callers have
// to deal with those states themselves.
kt_obj_t validate_obj_is_spi_bus(kt_obj_t obj, qstr arg_name) {
    return kt_arg_validate_type(obj, &busio_spi_type, arg_name);
}
