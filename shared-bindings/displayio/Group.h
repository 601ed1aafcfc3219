// displayio.Group: an ordered list of layers with a position, a scale and visibility.
#pragma once

#include "shared-module/displayio/Group.h"

extern const kt_obj_type_t displayio_group_type;

void common_hal_displayio_group_construct(displayio_group_t *self, uint32_t scale, int16_t x, int16_t y);
bool common_hal_displayio_group_get_hidden(const displayio_group_t *self);
void common_hal_displayio_group_set_hidden(displayio_group_t *self, bool hidden);
uint32_t common_hal_displayio_group_get_scale(const displayio_group_t *self);
void common_hal_displayio_group_set_scale(displayio_group_t *self, uint32_t scale);
int16_t common_hal_displayio_group_get_x(const displayio_group_t *self);
void common_hal_displayio_group_set_x(displayio_group_t *self, int16_t x);
int16_t common_hal_displayio_group_get_y(const displayio_group_t *self);
void common_hal_displayio_group_set_y(displayio_group_t *self, int16_t y);
// Member operations; indexes are resolved already. A layer that is not a TileGrid, a Group or
// a drawing-protocol object, or that is in a group already, raises ValueError.
void common_hal_displayio_group_insert(displayio_group_t *self, size_t index, kt_obj_t layer);
kt_obj_t common_hal_displayio_group_pop(displayio_group_t *self, size_t index);
void common_hal_displayio_group_set(displayio_group_t *self, size_t index, kt_obj_t layer);
kt_obj_t common_hal_displayio_group_get(const displayio_group_t *self, size_t index);
// -1 when absent.
kt_int_t common_hal_displayio_group_index(const displayio_group_t *self, kt_obj_t layer);
size_t common_hal_displayio_group_get_len(const displayio_group_t *self);
// Sorts the members in place and redraws what they cover.
void common_hal_displayio_group_sort(displayio_group_t *self, kt_obj_t key, bool reverse);

// For the bindings: the group behind a Group or an instance of a Python subclass, else null.
displayio_group_t *displayio_group_native(kt_obj_t obj);
