// The port-layer operations that the core's safe-mode path and collector call. The port layer
// (ports/zephyr) defines them; unit tests of the core link stand-ins (tests/support).
#pragma once

#include <cstdint>

uint32_t port_get_saved_word();
void port_set_saved_word(uint32_t word);
[[noreturn]] void reset_cpu();
void port_idle_until_interrupt();
// Marks the port's own heap objects (audio buffers and the like) during a collection.
void port_gc_collect();
// The operating system's diagnostic console.
void printk(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
