// The capture of the start-up file's console output, for /boot_out.txt.
#pragma once

#include <cstddef>

#include "py/vstr.h"

// The capture holds at most this many bytes, the truncation notice included.
#define BOOT_OUTPUT_CAPACITY (512)

// While started, every interpreter console write is also appended to the buffer.
void boot_output_start(vstr_t *buffer);
void boot_output_stop(void);
bool boot_output_active(void);
void boot_output_capture(const char *text, size_t length);
