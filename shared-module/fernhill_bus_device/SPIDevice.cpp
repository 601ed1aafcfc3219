// SPIDevice: entering locks and configures the bus and selects the device; leaving deselects
// it, clocks out the extra clocks and unlocks.

#include "shared-bindings/fernhill_bus_device/SPIDevice.h"

#include "py/objarray.h"
#include "py/objint.h"
#include "py/runtime.h"
#include "shared-module/fernhill_bus_device/bus_call.h"

void common_hal_fernhill_bus_device_spidevice_construct(fernhill_bus_device_spidevice_obj_t *self, kt_obj_t spi,
                                                        digitalio_digitalinout_obj_t *cs, bool cs_active_value,
                                                        uint32_t baudrate, uint8_t polarity, uint8_t phase,
                                                        uint8_t extra_clocks) {
    self->spi = spi;
    self->baudrate = baudrate;
    self->polarity = polarity;
    self->phase = phase;
    self->extra_clocks = extra_clocks;
    self->chip_select = cs;
    self->cs_active_value = cs_active_value;
    // Deselected at once whatever the active level: True, as the bus's other devices expect.
    if (cs != nullptr) {
        common_hal_digitalio_digitalinout_switch_to_output(cs, true, DRIVE_MODE_PUSH_PULL);
    }
}

kt_obj_t common_hal_fernhill_bus_device_spidevice_enter(fernhill_bus_device_spidevice_obj_t *self) {
    if (!bus_lock(self->spi)) {
        kt_handle_pending(KT_HANDLE_PENDING_CALLBACKS_AND_EXCEPTIONS);
    }
    kt_obj_t kw[8] = {KT_ROM_QSTR(KT_QSTR_baudrate), kt_obj_new_int_from_uint(self->baudrate),
                      KT_ROM_QSTR(KT_QSTR_polarity), kt_obj_new_small_int(self->polarity),
                      KT_ROM_QSTR(KT_QSTR_phase),    kt_obj_new_small_int(self->phase),
                      KT_ROM_QSTR(KT_QSTR_bits),     kt_obj_new_small_int(8)};
    bus_call(self->spi, KT_QSTR_configure, 0, nullptr, 4, kw);
    if (self->chip_select != nullptr) {
        common_hal_digitalio_digitalinout_set_value(self->chip_select, self->cs_active_value);
    }
    return self->spi;
}

void common_hal_fernhill_bus_device_spidevice_exit(fernhill_bus_device_spidevice_obj_t *self) {
    if (self->chip_select != nullptr) {
        common_hal_digitalio_digitalinout_set_value(self->chip_select, !self->cs_active_value);
    }
    if (self->extra_clocks > 0) {
        uint8_t ones = 0xff;
        kt_obj_t buffer = kt_obj_new_bytearray(1, &ones);
        for (int i = 0; i < (self->extra_clocks + 7) / 8; i++) {
            bus_call(self->spi, KT_QSTR_write, 1, &buffer, 0, nullptr);
        }
    }
    bus_call(self->spi, KT_QSTR_unlock, 0, nullptr, 0, nullptr);
}
