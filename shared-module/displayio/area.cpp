// Rectangle operations. Edges are 16-bit; sums wrap as 16-bit values, as on the board.

#include "shared-module/displayio/area.h"

#include <algorithm>
#include <utility>

// Combines, compares and moves half-open rectangles for the refresh code, writing results through
// pointers and leaving `next` alone. The functions share no state. Several depend on edges being
// in order, which displayio_area_canon restores by swapping.
void displayio_area_canon(displayio_area_t *a) {
    if (a->x2 < a->x1) {
        std::swap(a->x1, a->x2);
    }
    if (a->y2 < a->y1) {
        std::swap(a->y1, a->y2);
    }
}

// An empty input must not stretch the result towards its meaningless position, so the other one is
// copied instead. Each edge is written from the same edge of both inputs, which is why u may alias
// either.
void displayio_area_union(const displayio_area_t *a, const displayio_area_t *b, displayio_area_t *u) {
    if (displayio_area_empty(a)) {
        displayio_area_copy(b, u);
        return;
    }
    if (displayio_area_empty(b)) {
        displayio_area_copy(a, u);
        return;
    }
    u->x1 = std::min(a->x1, b->x1);
    u->y1 = std::min(a->y1, b->y1);
    u->x2 = std::max(a->x2, b->x2);
    u->y2 = std::max(a->y2, b->y2);
}

bool displayio_area_compute_overlap(const displayio_area_t *a, const displayio_area_t *b, displayio_area_t *out) {
    int16_t x1 = std::max(a->x1, b->x1);
    int16_t x2 = std::min(a->x2, b->x2);
    out->x1 = x1;
    out->x2 = x2;
    // Rectangles that merely touch do not overlap: 0 to 10 and 10 to 20 give 10 and 10.
    if (x1 >= x2) {
        return false;
    }
    int16_t y1 = std::max(a->y1, b->y1);
    int16_t y2 = std::min(a->y2, b->y2);
    out->y1 = y1;
    out->y2 = y2;
    return y1 < y2;
}

bool displayio_area_equal(const displayio_area_t *a, const displayio_area_t *b) {
    return a->x1 == b->x1 && a->y1 == b->y1 && a->x2 == b->x2 && a->y2 == b->y2;
}

void displayio_area_copy(const displayio_area_t *src, displayio_area_t *dst) {
    dst->x1 = src->x1;
    dst->y1 = src->y1;
    dst->x2 = src->x2;
    dst->y2 = src->y2;
}

void displayio_area_shift(displayio_area_t *a, int16_t dx, int16_t dy) {
    a->x1 = (int16_t)(a->x1 + dx);
    a->x2 = (int16_t)(a->x2 + dx);
    a->y1 = (int16_t)(a->y1 + dy);
    a->y2 = (int16_t)(a->y2 + dy);
}

// transformed must be separate from inner and whole, whose edges are still read after the first
// writes. Mirroring keeps the distance to the opposite edge: within 0 to 100, 10 to 30 becomes 70
// to 90.
void displayio_area_transform_within(bool mirror_x, bool mirror_y, bool transpose_xy, const displayio_area_t *inner,
                                     const displayio_area_t *whole, displayio_area_t *transformed) {
    if (mirror_x) {
        transformed->x1 = (int16_t)(whole->x1 + whole->x2 - inner->x2);
        transformed->x2 = (int16_t)(whole->x1 + whole->x2 - inner->x1);
    } else {
        transformed->x1 = inner->x1;
        transformed->x2 = inner->x2;
    }
    if (mirror_y) {
        transformed->y1 = (int16_t)(whole->y1 + whole->y2 - inner->y2);
        transformed->y2 = (int16_t)(whole->y1 + whole->y2 - inner->y1);
    } else {
        transformed->y1 = inner->y1;
        transformed->y2 = inner->y2;
    }
    if (transpose_xy) {
        // Saved because the y edges are overwritten first. Offsets from one origin of whole are
        // carried to the other: with whole at (0, 10), x edges 70 to 90 become y edges 80 to 100.
        int16_t y1 = transformed->y1;
        int16_t y2 = transformed->y2;
        transformed->y1 = (int16_t)(transformed->x1 - whole->x1 + whole->y1);
        transformed->y2 = (int16_t)(transformed->x2 - whole->x1 + whole->y1);
        transformed->x1 = (int16_t)(y1 - whole->y1 + whole->x1);
        transformed->x2 = (int16_t)(y2 - whole->y1 + whole->x1);
    }
}
