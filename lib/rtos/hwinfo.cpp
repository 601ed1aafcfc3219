// Hardware information of the simulated board.

#include "lib/rtos/hwinfo.h"

#include <pthread.h>

#include <cstring>


namespace {

// Holds the simulated board's id and reset cause, and lets the sim_ setters replace them or make
// the getters fail. One mutex guards these variables, so an id and its length are read and changed
// together. While an error is set, the matching getter returns it and leaves the caller's buffer
// untouched.
pthread_mutex_t hwinfo_mutex = PTHREAD_MUTEX_INITIALIZER;
// The board's id is 16 bytes; this one is fixed so that boots print the same.
uint8_t device_id[SIM_DEVICE_ID_MAX] = {0x4c, 0x53, 0x49, 0x4d, 0x9e, 0x47, 0x01, 0x00,
                                        0x2a, 0x5c, 0x71, 0x0d, 0x38, 0xb6, 0xe4, 0x17};
// Number of bytes of device_id in use; the rest of the array is never handed out.
size_t device_id_length = 16;
int device_id_error = 0;
uint32_t reset_cause = RESET_POR;
int reset_cause_error = 0;
constexpr uint32_t supported_causes = RESET_PIN | RESET_SOFTWARE | RESET_BROWNOUT | RESET_POR | RESET_WATCHDOG |
                                      RESET_DEBUG | RESET_CPU_LOCKUP;

} // namespace

ssize_t hwinfo_get_device_id(uint8_t *buffer, size_t length) {
    pthread_mutex_lock(&hwinfo_mutex);
    ssize_t result = device_id_error;
    if (device_id_error == 0) {
        // A short buffer gets the leading bytes: with a 16-byte id, length 8 copies 8 and length
        // 40 copies 16.
        size_t n = length < device_id_length ? length : device_id_length;
        memcpy(buffer, device_id, n);
        result = (ssize_t)n;
    }
    pthread_mutex_unlock(&hwinfo_mutex);
    return result;
}

int hwinfo_get_reset_cause(uint32_t *cause) {
    pthread_mutex_lock(&hwinfo_mutex);
    int result = reset_cause_error;
    if (result == 0) {
        *cause = reset_cause;
    }
    pthread_mutex_unlock(&hwinfo_mutex);
    return result;
}

int hwinfo_clear_reset_cause(void) {
    pthread_mutex_lock(&hwinfo_mutex);
    // An error set for the getter stays in force.
    reset_cause = 0;
    pthread_mutex_unlock(&hwinfo_mutex);
    return 0;
}

int hwinfo_get_supported_reset_cause(uint32_t *supported) {
    *supported = supported_causes;
    return 0;
}

void sim_hwinfo_set_device_id(const uint8_t *id, size_t length) {
    pthread_mutex_lock(&hwinfo_mutex);
    // A longer id is cut to the array size, so memcpy cannot run past it.
    device_id_length = length < SIM_DEVICE_ID_MAX ? length : SIM_DEVICE_ID_MAX;
    memcpy(device_id, id, device_id_length);
    pthread_mutex_unlock(&hwinfo_mutex);
}

void sim_hwinfo_set_device_id_error(int error) {
    pthread_mutex_lock(&hwinfo_mutex);
    // Either sign is accepted: 5 and -5 both store -5, so the getter's result stays distinct from
    // a byte count.
    device_id_error = error > 0 ? -error : error;
    pthread_mutex_unlock(&hwinfo_mutex);
}

void sim_hwinfo_set_reset_cause(uint32_t cause) {
    pthread_mutex_lock(&hwinfo_mutex);
    // Stored as given, without comparing it to supported_causes.
    reset_cause = cause;
    pthread_mutex_unlock(&hwinfo_mutex);
}

void sim_hwinfo_set_reset_cause_error(int error) {
    pthread_mutex_lock(&hwinfo_mutex);
    reset_cause_error = error > 0 ? -error : error;
    pthread_mutex_unlock(&hwinfo_mutex);
}
