// Statically built registries: each entry is a pointer placed in a named linker section, so
// any file can add devices, options or commands without a table to edit and without code that
// runs at start-up. An entry is present when the object file that defines it is linked.
#pragma once

#define SIM_REGISTRY_ADD(registry, type, object)                                                   \
    __attribute__((used, section(#registry))) type const *const registry##_entry_##object = &object

// Declares the bounds of a registry; the linker provides them when any entry exists.
#define SIM_REGISTRY_DECLARE(registry, type)                                                       \
    extern type const *const __start_##registry[] __attribute__((weak));                          \
    extern type const *const __stop_##registry[] __attribute__((weak))

#define SIM_REGISTRY_BEGIN(registry) (__start_##registry)
#define SIM_REGISTRY_END(registry) (__stop_##registry)
