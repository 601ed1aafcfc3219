// The drawing protocol: how layers other than tile grids and groups (the vector shapes) take
// part in composition. A type offers it through its protocol slot.
#pragma once

#include "py/obj.h"
#include "shared-module/displayio/area.h"
#include "shared-module/displayio/buffer_transform.h"
#include "shared-module/displayio/colorspace.h"

struct vectorio_draw_protocol_impl_t {
    // Renders into buffer; true when the area is fully covered.
    bool (*draw_fill_area)(kt_obj_t self, const _displayio_colorspace_t *colorspace, const displayio_area_t *area,
                           uint32_t *mask, uint32_t *buffer);
    // The area the layer last drew; false when none.
    bool (*draw_get_dirty_area)(kt_obj_t self, displayio_area_t *out_area);
    // A new absolute transform, or null when removed from its group.
    void (*draw_update_transform)(kt_obj_t self, displayio_buffer_transform_t *transform);
    void (*draw_finish_refresh)(kt_obj_t self);
    // Areas to redraw, linked in front of tail.
    const displayio_area_t *(*draw_get_refresh_areas)(kt_obj_t self, const displayio_area_t *tail);
    void (*draw_set_dirty)(kt_obj_t self);
    // Returns the previous membership.
    bool (*draw_set_in_group)(kt_obj_t self, bool in_group);
};

struct vectorio_draw_protocol_t {
    uint16_t name; // KT_QSTR_protocol_draw
    // The native object the operations act on.
    kt_obj_t (*draw_get_protocol_self)(kt_obj_t protocol_container);
    const vectorio_draw_protocol_impl_t *draw_protocol_impl;
};

// The protocol of a layer, or null when it has none.
inline const vectorio_draw_protocol_t *displayio_draw_protocol_of(kt_obj_t layer) {
    return (const vectorio_draw_protocol_t *)kt_proto_get(KT_QSTR_protocol_draw, layer);
}
