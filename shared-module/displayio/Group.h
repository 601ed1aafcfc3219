// The group record: an ordered list of layers (bottom first) with its own position, integer
// scale and visibility, and the walks over the layer tree that a refresh makes.
#pragma once

#include "py/obj.h"
#include "py/objlist.h"
#include "shared-module/displayio/area.h"
#include "shared-module/displayio/buffer_transform.h"
#include "shared-module/displayio/colorspace.h"

// Walks over the tree stop below this many nested groups, so no tree a program builds can
// exhaust the machine stack.
#define DISPLAYIO_GROUP_MAX_DEPTH (32)

struct displayio_group_t {
    kt_obj_base_t base;
    kt_obj_list_t *members;
    displayio_buffer_transform_t absolute_transform;
    displayio_area_t dirty_area; // uncovered by removed layers
    int16_t x;
    int16_t y;
    uint16_t scale;
    bool item_removed : 1;
    bool in_group : 1;
    bool hidden : 1;
    bool hidden_by_parent : 1;
    bool readonly : 1;
};

// Attaches under a parent transform (null detaches).
void displayio_group_update_transform(displayio_group_t *self, const displayio_buffer_transform_t *parent_transform);
void displayio_group_set_hidden_by_parent(displayio_group_t *self, bool hidden);
// Renders area into buffer, front layer first; true once some layer covered it all.
bool displayio_group_fill_area(displayio_group_t *self, const _displayio_colorspace_t *colorspace,
                               const displayio_area_t *area, uint32_t *mask, uint32_t *buffer);
// The areas to redraw linked in front of tail, those inside another one dropped.
const displayio_area_t *displayio_group_get_refresh_areas(displayio_group_t *self, const displayio_area_t *tail);
void displayio_group_finish_refresh(displayio_group_t *self);
// The union of what the tree drew last time; false when nothing.
bool displayio_group_get_previous_area(displayio_group_t *self, displayio_area_t *area);
