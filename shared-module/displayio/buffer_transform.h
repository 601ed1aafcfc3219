// The mapping from a group's local coordinates to display coordinates.
#pragma once

#include <cstdint>

struct displayio_buffer_transform_t {
    uint16_t x;      // display position of the local origin (16-bit wrap-around, like the areas)
    uint16_t y;
    int16_t dx;      // display pixels per local pixel, sign included (negative mirrors)
    int16_t dy;
    uint16_t scale;  // total integer scale
    uint16_t width;  // size of the whole display area (the display's root transform)
    uint16_t height;
    bool mirror_x;   // the display's root mirroring, copied down the tree
    bool mirror_y;
    bool transpose_xy; // local x runs along display y
};

// Used by a tile grid or shape while it is in no group.
extern const displayio_buffer_transform_t displayio_null_transform;
