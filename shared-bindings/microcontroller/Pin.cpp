// microcontroller.Pin and the pin module, microcontroller.pin. A pin prints with the board's
// first name for it ("board.RED_LED"), or as "microcontroller.pin.P2_05" when it has none.

#include "shared-bindings/microcontroller/Pin.h"

#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objmodule.h"
#include "py/print.h"
#include "shared-bindings/board/__init__.h"

namespace {

// Turns the MCU_PINS list into the globals of the pin module and searches that same table
// backwards, from object to name, when a pin is printed. The checks for other bindings build on
// each other: type first, then whether the pin is free, then a form that lets None through. The
// macro ends in a comma because its expansions follow one another as table entries.
#define MCU_PIN_ENTRY(name, port, number) {KT_ROM_QSTR(name), KT_ROM_PTR(MCU_PIN(port, number))},
const kt_rom_map_elem_t mcu_pin_globals_table[] = {MCU_PINS(MCU_PIN_ENTRY)};
#undef MCU_PIN_ENTRY

} // namespace

KT_DEFINE_CONST_DICT(mcu_pin_globals, mcu_pin_globals_table);
KT_DEFINE_CONST_MODULE(mcu_pin_module, mcu_pin_globals);

namespace {

// The key of the first entry of a table whose value is obj, or 0.
qstr first_name_of(const kt_obj_dict_t *table, kt_obj_t obj) {
    // Compares object identity in table order, so the earliest of several names wins. It reads
    // slots 0 to used - 1 directly and so relies on a table without gaps.
    const kt_map_t *map = &table->map;
    for (size_t i = 0; i < map->used; i++) {
        if (map->table[i].value == obj) {
            return kt_obj_qstr_value(map->table[i].key);
        }
    }
    return 0;
}

void pin_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    (void)kind;
    qstr board_name = first_name_of(&board_module_globals, self);
    if (board_name != 0) {
        kt_printf(print, "%q.%q", (qstr)KT_QSTR_board, board_name);
        return;
    }
    kt_printf(print, "%q.%q.%q", (qstr)KT_QSTR_microcontroller, (qstr)KT_QSTR_pin,
              first_name_of(&mcu_pin_globals, self));
}

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(mcu_pin_type, KT_QSTR_Pin, KT_TYPE_FLAG_NONE, print, pin_print);

const mcu_pin_obj_t *validate_obj_is_pin(kt_obj_t obj, qstr arg_name) {
    // The exact type match has to come before the cast, which would accept a pointer to some other
    // object.
    if (!kt_obj_is_exact_type(obj, &mcu_pin_type)) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("%q must be of type %q, not %q"), arg_name, (qstr)KT_QSTR_Pin,
                                kt_obj_get_type_qstr(obj));
    }
    return (const mcu_pin_obj_t *)KT_OBJ_TO_PTR(obj);
}

const mcu_pin_obj_t *validate_obj_is_free_pin(kt_obj_t obj, qstr arg_name) {
    const mcu_pin_obj_t *pin = validate_obj_is_pin(obj, arg_name);
    if (!common_hal_mcu_pin_is_free(pin)) {
        kt_raise_ValueError_varg(KT_ERROR_TEXT("%q in use"), arg_name);
    }
    return pin;
}

const mcu_pin_obj_t *validate_obj_is_free_pin_or_none(kt_obj_t obj, qstr arg_name) {
    // None skips both checks and comes back as nullptr, so a caller must test for null before
    // using the pin.
    return obj == kt_const_none ? nullptr : validate_obj_is_free_pin(obj, arg_name);
}
