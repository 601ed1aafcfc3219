// The entropy source. On the host it is a seeded generator, so runs can be repeated.
#pragma once

#include <cstddef>
#include <cstdint>

// 0, or a negative error when the source fails.
int sys_csrand_get(void *dst, size_t length);
uint32_t sys_rand32_get(void);

void sim_random_seed(uint64_t seed);
void sim_random_set_error(int error); // sys_csrand_get fails with it; 0 heals
