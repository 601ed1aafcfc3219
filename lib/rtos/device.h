// The device model: every driver instance is a device with a name, its configuration, its
// operations and its run-time data. A device is ready once its initialisation succeeded.
#pragma once

#include <cstdint>

#include "lib/rtos/sim_registry.h"

struct device;

struct device_state {
    int init_result; // 0 or the negative error of the initialisation
    bool initialized;
    bool sim_not_ready; // simulation knob: the device reports not ready
};

struct device {
    const char *name;
    const void *config;
    const void *api;
    device_state *state;
    void *data;
    int (*init)(const device *dev);
};

// Defines a device `sym` and enters it in the registry.
#define DEVICE_DEFINE(sym, dev_name, init_fn, data_ptr, config_ptr, api_ptr)                      \
    static device_state sym##_state;                                                                \
    extern const device sym;                                                                        \
    const device sym = {(dev_name), (config_ptr), (api_ptr), &sym##_state, (data_ptr), (init_fn)}; \
    SIM_REGISTRY_ADD(lodestone_devices, device, sym)
#define DEVICE_DECLARE(sym) extern const device sym
#define DEVICE_GET(sym) (&(sym))

// Null and not-ready devices answer false. A device not yet initialised is initialised first.
bool device_is_ready(const device *dev);
// Runs the initialisation once; returns its result.
int device_init(const device *dev);
// The registered device of that name, or null.
const device *device_get_binding(const char *name);
// Initialises every registered device (at boot).
void device_init_all(void);
// Calls fn for each registered device.
void device_foreach(void (*fn)(const device *dev, void *arg), void *arg);

// Simulation: make a device answer not ready (or ready again).
void sim_device_set_ready(const device *dev, bool ready);
