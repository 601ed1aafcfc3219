// A member of a group as the tree walks see it: a tile grid, a group, or a layer of the
// drawing protocol.
#pragma once

#include "shared-module/displayio/Group.h"
#include "shared-module/displayio/TileGrid.h"
#include "shared-module/displayio/draw_protocol.h"

enum displayio_layer_kind_t : uint8_t {
    DISPLAYIO_LAYER_NONE,
    DISPLAYIO_LAYER_TILEGRID,
    DISPLAYIO_LAYER_GROUP,
    DISPLAYIO_LAYER_PROTOCOL,
};

struct displayio_layer_t {
    displayio_layer_kind_t kind;
    displayio_tilegrid_t *grid;
    displayio_group_t *group;
    kt_obj_t draw_self; // the native object of a protocol layer
    const vectorio_draw_protocol_impl_t *draw;
};

// Subclass instances count as their native type.
displayio_layer_t displayio_layer_of(kt_obj_t obj);
