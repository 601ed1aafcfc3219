// An RGB888 picture of a simulated panel's memory, filled from pixel buffers in any output
// format the display subsystem produces. Simulated panels and the composition harness write
// their frames through it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shared-module/displayio/area.h"
#include "shared-module/displayio/colorspace.h"

struct sim_rgb_frame_t {
    uint16_t width;
    uint16_t height;
    uint8_t *rgb; // width x height x 3 bytes, rows top first; owned by whoever made the frame
};

inline size_t sim_rgb_frame_bytes(uint16_t width, uint16_t height) { return (size_t)width * height * 3; }

// Stores the pixels of area, held in buffer in the format of colorspace (rows of
// width(area) pixels, packed as the compositor packs them), into the frame; pixels outside
// the frame are dropped.
void sim_rgb_frame_store(sim_rgb_frame_t *frame, const displayio_area_t *area, const _displayio_colorspace_t *colorspace,
                         const uint32_t *buffer);
// 0xRRGGBB of one output pixel value, full scale (565 and 332 fields widened by repeating
// their top bits, grey levels spread over 0-255).
uint32_t sim_rgb_of_output(const _displayio_colorspace_t *colorspace, uint32_t pixel);
