// Display rectangles: x2 and y2 exclusive, linked into lists of areas to refresh through
// `next`, and the operations the whole display subsystem shares.
#pragma once

#include <cstdint>

struct displayio_area_t {
    int16_t x1;
    int16_t y1;
    int16_t x2;
    int16_t y2;
    const displayio_area_t *next;
};

// A rectangle whose edges were inverted by clipping counts as empty too.
inline bool displayio_area_empty(const displayio_area_t *a) { return a->x1 >= a->x2 || a->y1 >= a->y2; }
inline uint16_t displayio_area_width(const displayio_area_t *a) { return (uint16_t)(a->x2 - a->x1); }
inline uint16_t displayio_area_height(const displayio_area_t *a) { return (uint16_t)(a->y2 - a->y1); }
inline uint32_t displayio_area_size(const displayio_area_t *a) {
    return (uint32_t)displayio_area_width(a) * displayio_area_height(a);
}

void displayio_area_canon(displayio_area_t *a);
// u may be a or b.
void displayio_area_union(const displayio_area_t *a, const displayio_area_t *b, displayio_area_t *u);
// False when they do not overlap; the y edges of out are then left as they were when the x
// edges already fail.
bool displayio_area_compute_overlap(const displayio_area_t *a, const displayio_area_t *b, displayio_area_t *out);
bool displayio_area_equal(const displayio_area_t *a, const displayio_area_t *b);
// The four edges only; `next` stays.
void displayio_area_copy(const displayio_area_t *src, displayio_area_t *dst);
void displayio_area_shift(displayio_area_t *a, int16_t dx, int16_t dy);
// inner lies within whole; the result is inner mirrored and transposed relative to whole.
void displayio_area_transform_within(bool mirror_x, bool mirror_y, bool transpose_xy, const displayio_area_t *inner,
                                     const displayio_area_t *whole, displayio_area_t *transformed);
