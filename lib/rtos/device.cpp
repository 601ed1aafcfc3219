// The device registry: devices defined anywhere in the program, found through their linker
// section.

#include "lib/rtos/device.h"

#include <pthread.h>

#include <cstring>

// Walks the registered devices, finds them by name and initialises them on demand. device_is_ready
// and device_init_all both go through device_init, which keeps the outcome in the device's state
// under one mutex, so later callers get the stored result.
SIM_REGISTRY_DECLARE(lodestone_devices, device);

namespace {
// Initialisation may run from any thread that first asks; one at a time.
pthread_mutex_t init_mutex = PTHREAD_MUTEX_INITIALIZER;
} // namespace

int device_init(const device *dev) {
    pthread_mutex_lock(&init_mutex);
    if (!dev->state->initialized) {
        // Runs with init_mutex held, and that mutex is not recursive, so an init function must not
        // call device_init or device_is_ready. A failure is stored too and not retried; positive
        // results count as 0.
        int result = dev->init != nullptr ? dev->init(dev) : 0;
        dev->state->init_result = result < 0 ? result : 0;
        dev->state->initialized = true;
    }
    int result = dev->state->init_result;
    pthread_mutex_unlock(&init_mutex);
    return result;
}

bool device_is_ready(const device *dev) {
    if (dev == nullptr) {
        return false;
    }
    return device_init(dev) == 0 && !dev->state->sim_not_ready;
}

void device_foreach(void (*fn)(const device *dev, void *arg), void *arg) {
    const device *const *begin = SIM_REGISTRY_BEGIN(lodestone_devices);
    const device *const *end = SIM_REGISTRY_END(lodestone_devices);
    if (begin == nullptr) {
        return;
    }
    for (const device *const *entry = begin; entry < end; entry++) {
        fn(*entry, arg);
    }
}

namespace {

struct lookup {
    const char *name;
    const device *found;
};

void match_name(const device *dev, void *arg) {
    lookup *query = (lookup *)arg;
    // device_foreach cannot stop early, so the test on found makes the first match win.
    if (query->found == nullptr && dev->name != nullptr && strcmp(dev->name, query->name) == 0) {
        query->found = dev;
    }
}

void init_one(const device *dev, void *) { device_init(dev); }

} // namespace

// Only looks the device up; it does not initialise it.
const device *device_get_binding(const char *name) {
    if (name == nullptr) {
        return nullptr;
    }
    lookup query = {name, nullptr};
    device_foreach(match_name, &query);
    return query.found;
}

void device_init_all(void) { device_foreach(init_one, nullptr); }

void sim_device_set_ready(const device *dev, bool ready) {
    pthread_mutex_lock(&init_mutex);
    dev->state->sim_not_ready = !ready;
    pthread_mutex_unlock(&init_mutex);
}
