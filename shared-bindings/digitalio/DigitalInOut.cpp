// digitalio.DigitalInOut: argument checks, the direction gates of value, drive_mode and pull,
// and the errors of the pin operations.

#include "shared-bindings/digitalio/DigitalInOut.h"

#include "ports/zephyr/supervisor/port_heap.h"
#include "py/argcheck.h"
#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "shared-bindings/microcontroller/Pin.h"
#include "shared-bindings/util/property.h"
#include "shared-bindings/util/util.h"

namespace {

digitalio_digitalinout_obj_t *native(kt_obj_t self_in) {
    digitalio_digitalinout_obj_t *self = (digitalio_digitalinout_obj_t *)KT_OBJ_TO_PTR(self_in);
    if (common_hal_digitalio_digitalinout_deinited(self)) {
        raise_deinited_error();
    }
    return self;
}

void check_result(digitalinout_result_t result) {
    if (result == DIGITALINOUT_PIN_BUSY) {
        kt_raise_ValueError_varg(KT_ERROR_TEXT("%q in use"), (qstr)KT_QSTR_Pin);
    }
    if (result == DIGITALINOUT_INVALID_PULL) {
        kt_arg_error_invalid(KT_QSTR_pull);
    }
}

digitalio_drive_mode_t validate_drive_mode(kt_obj_t obj) {
    if (obj == KT_OBJ_FROM_PTR(&digitalio_drive_mode_push_pull_obj)) {
        return DRIVE_MODE_PUSH_PULL;
    }
    if (obj != KT_OBJ_FROM_PTR(&digitalio_drive_mode_open_drain_obj)) {
        kt_arg_error_invalid(KT_QSTR_drive_mode);
    }
    return DRIVE_MODE_OPEN_DRAIN;
}

void require_direction(digitalio_digitalinout_obj_t *self, digitalio_direction_t direction) {
    if (common_hal_digitalio_digitalinout_get_direction(self) == direction) {
        return;
    }
    if (direction == DIRECTION_OUTPUT) {
        kt_raise_AttributeError(KT_ERROR_TEXT("only outputs have this attribute; switch to output first"));
    }
    kt_raise_AttributeError(KT_ERROR_TEXT("only inputs have this attribute; switch to input first"));
}

kt_obj_t digitalinout_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    kt_arg_check_num_sig(n_args, n_kw, KT_OBJ_FUN_MAKE_SIG(1, 1, false));
    const mcu_pin_obj_t *pin = validate_obj_is_free_pin(args[0], KT_QSTR_pin);
    digitalio_digitalinout_obj_t *self = kt_obj_malloc(digitalio_digitalinout_obj_t, type);
    // A port that is not ready was logged; the object is made all the same.
    digitalinout_result_t result = common_hal_digitalio_digitalinout_construct(self, pin);
    if (result == DIGITALINOUT_PIN_BUSY) {
        check_result(result);
    }
    return KT_OBJ_FROM_PTR(self);
}

kt_obj_t digitalinout_deinit(kt_obj_t self_in) {
    common_hal_digitalio_digitalinout_deinit((digitalio_digitalinout_obj_t *)KT_OBJ_TO_PTR(self_in));
    return kt_const_none;
}

kt_obj_t digitalinout_exit(size_t n_args, const kt_obj_t *args) { return digitalinout_deinit(args[0]); }

kt_obj_t digitalinout_switch_to_output(size_t n_args, const kt_obj_t *pos_args, kt_map_t *kw_args) {
    enum { ARG_value, ARG_drive_mode };
    static KT_CONSTINIT const kt_arg_t allowed[] = {
        {KT_QSTR_value, KT_ARG_BOOL, {.u_bool = false}},
        {KT_QSTR_drive_mode, KT_ARG_OBJ, {.u_obj = KT_ROM_PTR(&digitalio_drive_mode_push_pull_obj)}},
    };
    digitalio_digitalinout_obj_t *self = native(pos_args[0]);
    kt_arg_val_t args[KT_ARRAY_SIZE(allowed)];
    kt_arg_parse_all(n_args - 1, pos_args + 1, kw_args, KT_ARRAY_SIZE(allowed), allowed, args);
    digitalio_drive_mode_t drive_mode = validate_drive_mode(args[ARG_drive_mode].u_obj);
    common_hal_digitalio_digitalinout_switch_to_output(self, args[ARG_value].u_bool, drive_mode);
    return kt_const_none;
}

kt_obj_t digitalinout_switch_to_input(size_t n_args, const kt_obj_t *pos_args, kt_map_t *kw_args) {
    enum { ARG_pull };
    static KT_CONSTINIT const kt_arg_t allowed[] = {
        {KT_QSTR_pull, KT_ARG_OBJ, {.u_obj = KT_ROM_NONE}},
    };
    digitalio_digitalinout_obj_t *self = native(pos_args[0]);
    kt_arg_val_t args[KT_ARRAY_SIZE(allowed)];
    kt_arg_parse_all(n_args - 1, pos_args + 1, kw_args, KT_ARRAY_SIZE(allowed), allowed, args);
    digitalio_pull_t pull = validate_pull(args[ARG_pull].u_obj, KT_QSTR_pull);
    check_result(common_hal_digitalio_digitalinout_switch_to_input(self, pull));
    return kt_const_none;
}

kt_obj_t digitalinout_get_direction(kt_obj_t self_in) {
    digitalio_digitalinout_obj_t *self = native(self_in);
    return common_hal_digitalio_digitalinout_get_direction(self) == DIRECTION_INPUT
               ? KT_OBJ_FROM_PTR(&digitalio_direction_input_obj)
               : KT_OBJ_FROM_PTR(&digitalio_direction_output_obj);
}

kt_obj_t digitalinout_set_direction(kt_obj_t self_in, kt_obj_t value) {
    digitalio_digitalinout_obj_t *self = native(self_in);
    if (value == KT_OBJ_FROM_PTR(&digitalio_direction_input_obj)) {
        check_result(common_hal_digitalio_digitalinout_switch_to_input(self, PULL_NONE));
    } else if (value == KT_OBJ_FROM_PTR(&digitalio_direction_output_obj)) {
        common_hal_digitalio_digitalinout_switch_to_output(self, false, DRIVE_MODE_PUSH_PULL);
    } else {
        kt_arg_error_invalid(KT_QSTR_direction);
    }
    return kt_const_none;
}

kt_obj_t digitalinout_get_value(kt_obj_t self_in) {
    return kt_obj_new_bool(common_hal_digitalio_digitalinout_get_value(native(self_in)));
}

kt_obj_t digitalinout_set_value(kt_obj_t self_in, kt_obj_t value) {
    digitalio_digitalinout_obj_t *self = native(self_in);
    if (common_hal_digitalio_digitalinout_get_direction(self) == DIRECTION_INPUT) {
        kt_raise_AttributeError(KT_ERROR_TEXT("cannot set value when direction is input"));
    }
    common_hal_digitalio_digitalinout_set_value(self, kt_obj_is_true(value));
    return kt_const_none;
}

kt_obj_t digitalinout_get_drive_mode(kt_obj_t self_in) {
    digitalio_digitalinout_obj_t *self = native(self_in);
    require_direction(self, DIRECTION_OUTPUT);
    return common_hal_digitalio_digitalinout_get_drive_mode(self) == DRIVE_MODE_PUSH_PULL
               ? KT_OBJ_FROM_PTR(&digitalio_drive_mode_push_pull_obj)
               : KT_OBJ_FROM_PTR(&digitalio_drive_mode_open_drain_obj);
}

kt_obj_t digitalinout_set_drive_mode(kt_obj_t self_in, kt_obj_t value) {
    digitalio_digitalinout_obj_t *self = native(self_in);
    require_direction(self, DIRECTION_OUTPUT);
    common_hal_digitalio_digitalinout_set_drive_mode(self, validate_drive_mode(value));
    return kt_const_none;
}

kt_obj_t digitalinout_get_pull(kt_obj_t self_in) {
    digitalio_digitalinout_obj_t *self = native(self_in);
    require_direction(self, DIRECTION_INPUT);
    return digitalio_pull_to_obj(common_hal_digitalio_digitalinout_get_pull(self));
}

kt_obj_t digitalinout_set_pull(kt_obj_t self_in, kt_obj_t value) {
    digitalio_digitalinout_obj_t *self = native(self_in);
    require_direction(self, DIRECTION_INPUT);
    check_result(common_hal_digitalio_digitalinout_set_pull(self, validate_pull(value, KT_QSTR_pull)));
    return kt_const_none;
}

KT_DEFINE_CONST_FUN_OBJ_1(digitalinout_deinit_obj, digitalinout_deinit);
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(digitalinout_exit_obj, 4, 4, digitalinout_exit);
KT_DEFINE_CONST_FUN_OBJ_KW(digitalinout_switch_to_output_obj, 1, digitalinout_switch_to_output);
KT_DEFINE_CONST_FUN_OBJ_KW(digitalinout_switch_to_input_obj, 1, digitalinout_switch_to_input);
KT_DEFINE_CONST_FUN_OBJ_1(digitalinout_get_direction_obj, digitalinout_get_direction);
KT_DEFINE_CONST_FUN_OBJ_2(digitalinout_set_direction_obj, digitalinout_set_direction);
KT_DEFINE_CONST_FUN_OBJ_1(digitalinout_get_value_obj, digitalinout_get_value);
KT_DEFINE_CONST_FUN_OBJ_2(digitalinout_set_value_obj, digitalinout_set_value);
KT_DEFINE_CONST_FUN_OBJ_1(digitalinout_get_drive_mode_obj, digitalinout_get_drive_mode);
KT_DEFINE_CONST_FUN_OBJ_2(digitalinout_set_drive_mode_obj, digitalinout_set_drive_mode);
KT_DEFINE_CONST_FUN_OBJ_1(digitalinout_get_pull_obj, digitalinout_get_pull);
KT_DEFINE_CONST_FUN_OBJ_2(digitalinout_set_pull_obj, digitalinout_set_pull);
KT_DEFINE_CONST_FUN_OBJ_1(digitalinout_enter_obj, kt_identity);

KT_DEFINE_PROPERTY_GETSET(digitalinout_direction_obj, &digitalinout_get_direction_obj, &digitalinout_set_direction_obj);
KT_DEFINE_PROPERTY_GETSET(digitalinout_value_obj, &digitalinout_get_value_obj, &digitalinout_set_value_obj);
KT_DEFINE_PROPERTY_GETSET(digitalinout_drive_mode_obj, &digitalinout_get_drive_mode_obj,
                          &digitalinout_set_drive_mode_obj);
KT_DEFINE_PROPERTY_GETSET(digitalinout_pull_obj, &digitalinout_get_pull_obj, &digitalinout_set_pull_obj);

const kt_rom_map_elem_t digitalinout_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_deinit), KT_ROM_PTR(&digitalinout_deinit_obj)},
    {KT_ROM_QSTR(KT_QSTR___enter__), KT_ROM_PTR(&digitalinout_enter_obj)},
    {KT_ROM_QSTR(KT_QSTR___exit__), KT_ROM_PTR(&digitalinout_exit_obj)},
    {KT_ROM_QSTR(KT_QSTR_switch_to_output), KT_ROM_PTR(&digitalinout_switch_to_output_obj)},
    {KT_ROM_QSTR(KT_QSTR_switch_to_input), KT_ROM_PTR(&digitalinout_switch_to_input_obj)},
    {KT_ROM_QSTR(KT_QSTR_direction), KT_ROM_PTR(&digitalinout_direction_obj)},
    {KT_ROM_QSTR(KT_QSTR_value), KT_ROM_PTR(&digitalinout_value_obj)},
    {KT_ROM_QSTR(KT_QSTR_drive_mode), KT_ROM_PTR(&digitalinout_drive_mode_obj)},
    {KT_ROM_QSTR(KT_QSTR_pull), KT_ROM_PTR(&digitalinout_pull_obj)},
};
KT_DEFINE_CONST_DICT(digitalinout_locals_dict, digitalinout_locals_table);

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(digitalio_digitalinout_type, KT_QSTR_DigitalInOut, KT_TYPE_FLAG_SPECIAL_ACCESSORS, make_new,
                         digitalinout_make_new, locals_dict, (kt_obj_dict_t *)&digitalinout_locals_dict);

kt_obj_t digitalinout_protocol_from_pin(kt_obj_t obj, qstr arg_name, bool allow_none, bool use_port_allocation,
                                        bool *owns_pin) {
    *owns_pin = false;
    if (obj == kt_const_none && allow_none) {
        return kt_const_none;
    }
    if (kt_obj_is_exact_type(obj, &digitalio_digitalinout_type)) {
        return obj;
    }
    if (!kt_obj_is_exact_type(obj, &mcu_pin_type)) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("%q must be of type %q, not %q"), arg_name,
                                (qstr)KT_QSTR_DigitalInOut, kt_obj_get_type_qstr(obj));
    }
    const mcu_pin_obj_t *pin = validate_obj_is_free_pin(obj, arg_name);
    digitalio_digitalinout_obj_t *self;
    if (use_port_allocation) {
        self = (digitalio_digitalinout_obj_t *)port_malloc(sizeof *self, false);
        if (self == nullptr) {
            kt_raise_msg(&kt_type_MemoryError, KT_ERROR_TEXT("memory allocation failed"));
        }
        self->base.type = &digitalio_digitalinout_type;
    } else {
        self = kt_obj_malloc(digitalio_digitalinout_obj_t, &digitalio_digitalinout_type);
    }
    if (common_hal_digitalio_digitalinout_construct(self, pin) != DIGITALINOUT_OK) {
        if (use_port_allocation) {
            port_free(self);
        }
        kt_arg_error_invalid(arg_name);
    }
    *owns_pin = true;
    return KT_OBJ_FROM_PTR(self);
}
