// Writing an RGB888 frame as a PNG file (8-bit RGB, no interlace).
#pragma once

#include "ports/zephyr/sim/display/rgb_frame.h"

// False when the file cannot be written.
bool sim_png_write(const sim_rgb_frame_t *frame, const char *path);
