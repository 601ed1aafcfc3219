// The entropy source: a seeded generator (SplitMix64), so that a run can be repeated.

#include "lib/rtos/random.h"

#include <pthread.h>

#include <cstring>

namespace {

// Serves all random values from one shared state under one mutex, so the same seed and order of
// calls give the same values.
pthread_mutex_t random_mutex = PTHREAD_MUTEX_INITIALIZER;
uint64_t state = 0x4c6f6465u;
int failure = 0;

uint64_t next_locked() {
    uint64_t z = (state += 0x9e3779b97f4a7c15u);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
}

void fill_locked(uint8_t *out, size_t length) {
    while (length > 0) {
        uint64_t word = next_locked();
        // Each word is used once: 10 bytes take 8 from the first and 2 from the second, and the
        // other 6 are dropped.
        size_t n = length < sizeof word ? length : sizeof word;
        memcpy(out, &word, n);
        out += n;
        length -= n;
    }
}

} // namespace

int sys_csrand_get(void *dst, size_t length) {
    pthread_mutex_lock(&random_mutex);
    // While an error is set, dst stays untouched and the state doesn't advance; sys_rand32_get
    // ignores the error.
    int result = failure;
    if (result == 0) {
        fill_locked((uint8_t *)dst, length);
    }
    pthread_mutex_unlock(&random_mutex);
    return result;
}

uint32_t sys_rand32_get(void) {
    pthread_mutex_lock(&random_mutex);
    uint32_t value = (uint32_t)(next_locked() >> 32);
    pthread_mutex_unlock(&random_mutex);
    return value;
}

void sim_random_seed(uint64_t seed) {
    pthread_mutex_lock(&random_mutex);
    state = seed;
    pthread_mutex_unlock(&random_mutex);
}

void sim_random_set_error(int error) {
    pthread_mutex_lock(&random_mutex);
    // Either sign is accepted: 5 and -5 both store -5, and 0 ends the failure.
    failure = error > 0 ? -error : error;
    pthread_mutex_unlock(&random_mutex);
}
