// The composition harness: renders a display tree into an RGB888 frame rectangle by
// rectangle, the way a display refresh fills its pixel buffers, for tests, benchmarks and
// the host's frame objects.
#pragma once

#include "ports/zephyr/sim/display/rgb_frame.h"
#include "shared-module/displayio/Group.h"

// A panel as the harness sees it: native size, output format, root transform, and scratch
// for one piece's pixels and coverage mask.
struct sim_scene_t {
    sim_rgb_frame_t frame;                     // the panel's memory, native orientation
    const _displayio_colorspace_t *colorspace; // at an address no other format takes
    displayio_buffer_transform_t transform;    // the root transform of the rotation
    displayio_area_t native_area;
    uint32_t *buffer; // sim_scene_buffer_words() words
    uint32_t *mask;   // sim_scene_mask_words() words
};

// The root transform and native area of a panel shown at rotation degrees with the given
// logical size (as a display sets up its core).
void sim_scene_set_rotation(sim_scene_t *scene, uint16_t width, uint16_t height, int rotation);
// Scratch sizes for a native width and output depth.
size_t sim_scene_buffer_words(uint16_t native_width, uint8_t depth, bool pixels_in_byte_share_row);
size_t sim_scene_mask_words(uint16_t native_width, uint8_t depth, bool pixels_in_byte_share_row);
// Renders area (native coordinates) of the tree into the frame, in pieces of about 128
// words as a refresh does.
void sim_scene_compose_area(sim_scene_t *scene, displayio_group_t *root, const displayio_area_t *area);
// A refresh: every area the tree reports (or the whole panel when full), then the end of
// the refresh. Returns how many rectangles were drawn; fills up to max_areas of them.
size_t sim_scene_refresh(sim_scene_t *scene, displayio_group_t *root, bool full, displayio_area_t *drawn,
                         size_t max_areas);
