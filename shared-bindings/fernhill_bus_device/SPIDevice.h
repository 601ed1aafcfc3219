// fernhill_bus_device.spi_device.SPIDevice: one device on an SPI bus with its settings and
// chip select, as a context manager that gives the configured, locked bus.
#pragma once

#include "shared-module/fernhill_bus_device/SPIDevice.h"

extern const kt_obj_type_t fernhill_bus_device_spidevice_type;

void common_hal_fernhill_bus_device_spidevice_construct(fernhill_bus_device_spidevice_obj_t *self, kt_obj_t spi,
                                                        digitalio_digitalinout_obj_t *cs, bool cs_active_value,
                                                        uint32_t baudrate, uint8_t polarity, uint8_t phase,
                                                        uint8_t extra_clocks);
// Returns the bus.
kt_obj_t common_hal_fernhill_bus_device_spidevice_enter(fernhill_bus_device_spidevice_obj_t *self);
void common_hal_fernhill_bus_device_spidevice_exit(fernhill_bus_device_spidevice_obj_t *self);
