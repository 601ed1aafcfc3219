// Groups: the member list, transforms passed down the tree, hiding, and the tree walks of
// a refresh (compositing front to back, collecting and pruning refresh areas, finishing).

#include "shared-bindings/displayio/Group.h"

#include "py/objexcept.h"
#include "py/objtype.h"
#include "shared-bindings/displayio/TileGrid.h"
#include "shared-bindings/util/util.h"
#include "shared-module/displayio/layer.h"

// Keeps an ordered list of layers and turns it into transforms, redraw areas and pixels. The tree
// walks pass members through displayio_layer_of, which sorts an object into a tile grid, a group
// or a draw-protocol shape, and then branch on that kind. Adding a layer hands it the group's
// absolute transform; removing one saves the area it covered in dirty_area and sets item_removed.
// The finishing walk clears item_removed, so it must come after the refresh areas were collected
// and drawn. Methods that change a group call check_writable first, so a read-only group raises
// before anything is altered.
displayio_layer_t displayio_layer_of(kt_obj_t obj) {
    // The kind stays DISPLAYIO_LAYER_NONE for an object that passes no test below; the walks then
    // skip it and add_layer rejects it.
    displayio_layer_t layer = {DISPLAYIO_LAYER_NONE, nullptr, nullptr, KT_OBJ_NULL, nullptr};
    // The exact-type tests come before the protocol lookup and the casts to a native base, so
    // plain tile grids and groups are settled by a type comparison alone.
    if (kt_obj_is_exact_type(obj, &displayio_tilegrid_type)) {
        layer.kind = DISPLAYIO_LAYER_TILEGRID;
        layer.grid = (displayio_tilegrid_t *)KT_OBJ_TO_PTR(obj);
    } else if (kt_obj_is_exact_type(obj, &displayio_group_type)) {
        layer.kind = DISPLAYIO_LAYER_GROUP;
        layer.group = (displayio_group_t *)KT_OBJ_TO_PTR(obj);
    } else if (const vectorio_draw_protocol_t *proto = displayio_draw_protocol_of(obj)) {
        layer.kind = DISPLAYIO_LAYER_PROTOCOL;
        // The protocol names its own receiver, so later calls must pass draw_self and not obj.
        layer.draw_self = proto->draw_get_protocol_self(obj);
        layer.draw = proto->draw_protocol_impl;
    } else if ((layer.grid = displayio_tilegrid_native(obj)) != nullptr) {
        // Instances of subclasses end up here: their exact type differs, but they have a tile grid
        // as native base. The condition itself has filled layer.grid.
        layer.kind = DISPLAYIO_LAYER_TILEGRID;
    } else if ((layer.group = displayio_group_native(obj)) != nullptr) {
        layer.kind = DISPLAYIO_LAYER_GROUP;
    }
    return layer;
}

namespace {

kt_obj_t *members_of(const displayio_group_t *self, size_t *len) {
    *len = self->members->len;
    // This points straight into the list's storage, so the pointer and length hold only until the
    // list grows or shrinks.
    return self->members->items;
}

void check_writable(const displayio_group_t *self) {
    if (self->readonly) {
        raise_read_only_error();
    }
}

void update_transform(displayio_group_t *self, const displayio_buffer_transform_t *parent, int depth);

// Hands the group's absolute_transform to its direct members; nested groups go through
// update_transform, which comes back here for their own members. The caller must have finished
// absolute_transform first.
void update_members(displayio_group_t *self, int depth) {
    size_t len;
    kt_obj_t *members = members_of(self, &len);
    for (size_t i = 0; i < len; ++i) {
        displayio_layer_t layer = displayio_layer_of(members[i]);
        switch (layer.kind) {
            case DISPLAYIO_LAYER_TILEGRID: displayio_tilegrid_update_transform(layer.grid, &self->absolute_transform); break;
            case DISPLAYIO_LAYER_GROUP:
                // A group at the depth limit still updates its tile grids and shapes but no longer
                // steps into the groups below it.
                if (depth < DISPLAYIO_GROUP_MAX_DEPTH) {
                    update_transform(layer.group, &self->absolute_transform, depth + 1);
                }
                break;
            case DISPLAYIO_LAYER_PROTOCOL: layer.draw->draw_update_transform(layer.draw_self, &self->absolute_transform); break;
            default: break;
        }
    }
}

void set_members_hidden_by_parent(displayio_group_t *self, bool hidden) {
    size_t len;
    kt_obj_t *members = members_of(self, &len);
    for (size_t i = 0; i < len; ++i) {
        displayio_layer_t layer = displayio_layer_of(members[i]);
        switch (layer.kind) {
            case DISPLAYIO_LAYER_TILEGRID: displayio_tilegrid_set_hidden_by_parent(layer.grid, hidden); break;
            case DISPLAYIO_LAYER_GROUP: displayio_group_set_hidden_by_parent(layer.group, hidden); break;
            // A shape is given no hidden flag, only marked dirty; it disappears because fill_area
            // returns early at the hidden group above it.
            case DISPLAYIO_LAYER_PROTOCOL: layer.draw->draw_set_dirty(layer.draw_self); break;
            default: break;
        }
    }
}

// Whether target is group itself or lies anywhere below it.
bool tree_contains(const displayio_group_t *group, const displayio_group_t *target, int depth) {
    // Comparing before descending also catches a group that is added to itself.
    if (group == target) {
        return true;
    }
    if (depth >= DISPLAYIO_GROUP_MAX_DEPTH) {
        return false;
    }
    size_t len;
    kt_obj_t *members = members_of(group, &len);
    for (size_t i = 0; i < len; ++i) {
        displayio_layer_t layer = displayio_layer_of(members[i]);
        if (layer.kind == DISPLAYIO_LAYER_GROUP && tree_contains(layer.group, target, depth + 1)) {
            return true;
        }
    }
    return false;
}

KT_NORETURN void raise_already_in_group() { kt_raise_ValueError(KT_ERROR_TEXT("layer is already in a group")); }

// Checks that the layer may join and attaches it, but leaves the member list alone: insert and set
// store the object afterwards. Raising here therefore leaves the list as it was.
void add_layer(displayio_group_t *self, kt_obj_t obj) {
    check_writable(self);
    displayio_layer_t layer = displayio_layer_of(obj);
    // A new member is hidden if either this group or one above it is hidden, the same rule the two
    // hidden setters keep for existing members.
    bool hidden = self->hidden || self->hidden_by_parent;
    switch (layer.kind) {
        case DISPLAYIO_LAYER_PROTOCOL:
            // This call both sets the flag and reports its earlier state: true means the shape
            // already belonged to a group.
            if (layer.draw->draw_set_in_group(layer.draw_self, true)) {
                raise_already_in_group();
            }
            layer.draw->draw_update_transform(layer.draw_self, &self->absolute_transform);
            return;
        case DISPLAYIO_LAYER_TILEGRID:
            if (layer.grid->in_group) {
                raise_already_in_group();
            }
            displayio_tilegrid_update_transform(layer.grid, &self->absolute_transform);
            displayio_tilegrid_set_hidden_by_parent(layer.grid, hidden);
            return;
        case DISPLAYIO_LAYER_GROUP:
            if (layer.group->in_group) {
                raise_already_in_group();
            }
            // A group that holds this one (or is it) would make the tree a loop.
            if (tree_contains(layer.group, self, 0)) {
                kt_raise_ValueError(KT_ERROR_TEXT("a group cannot contain itself"));
            }
            // This also sets in_group on the added group and passes the new transform on to its
            // members. It works while self is still outside a tree, because joining one later
            // recomputes the whole subtree.
            displayio_group_update_transform(layer.group, &self->absolute_transform);
            displayio_group_set_hidden_by_parent(layer.group, hidden);
            return;
        default: kt_raise_ValueError(KT_ERROR_TEXT("layer must be a Group, TileGrid or shape"));
    }
}

// Detaches the layer at index and records the area it leaves bare. The slot still holds the object
// on return, so pop closes the gap and set overwrites it. The index must be below the list's
// length; it is not checked here.
void remove_layer(displayio_group_t *self, size_t index) {
    check_writable(self);
    displayio_layer_t layer = displayio_layer_of(self->members->items[index]);
    displayio_area_t uncovered;
    bool reported = false;
    switch (layer.kind) {
        case DISPLAYIO_LAYER_PROTOCOL:
            // The covered area is asked for before the layer is detached, while its place on the
            // display is still in force. The other two kinds keep the same order.
            reported = layer.draw->draw_get_dirty_area(layer.draw_self, &uncovered);
            layer.draw->draw_update_transform(layer.draw_self, nullptr);
            layer.draw->draw_set_in_group(layer.draw_self, false);
            break;
        case DISPLAYIO_LAYER_TILEGRID:
            layer.grid->in_group = false;
            reported = displayio_tilegrid_get_previous_area(layer.grid, &uncovered);
            displayio_tilegrid_update_transform(layer.grid, nullptr);
            break;
        case DISPLAYIO_LAYER_GROUP:
            layer.group->in_group = false;
            reported = displayio_group_get_previous_area(layer.group, &uncovered);
            displayio_group_update_transform(layer.group, nullptr);
            break;
        default: break;
    }
    // A layer that reports no area has nothing on the display to repaint, so item_removed keeps
    // its value.
    if (!reported) {
        return;
    }
    // item_removed says whether dirty_area is live. While it is clear, the record still holds the
    // rectangle of an earlier refresh, which must be replaced and not united with the new one.
    if (self->item_removed) {
        displayio_area_union(&self->dirty_area, &uncovered, &self->dirty_area);
    } else {
        displayio_area_copy(&uncovered, &self->dirty_area);
    }
    self->item_removed = true;
}

bool fill_area(displayio_group_t *self, const _displayio_colorspace_t *colorspace, const displayio_area_t *area,
               uint32_t *mask, uint32_t *buffer, int depth) {
    // Testing the group's own flag is enough, since a hidden group higher up has already ended the
    // walk.
    if (self->hidden) {
        return false;
    }
    size_t len;
    kt_obj_t *members = members_of(self, &len);
    // The last member lies on top, so it goes first: three members are visited as 2, 1, 0.
    // Decrementing inside the test lets the unsigned index stop at zero without wrapping.
    for (size_t i = len; i-- > 0;) {
        displayio_layer_t layer = displayio_layer_of(members[i]);
        bool covered = false;
        switch (layer.kind) {
            case DISPLAYIO_LAYER_TILEGRID:
                covered = displayio_tilegrid_fill_area(layer.grid, colorspace, area, mask, buffer);
                break;
            case DISPLAYIO_LAYER_GROUP:
                covered = depth < DISPLAYIO_GROUP_MAX_DEPTH &&
                          fill_area(layer.group, colorspace, area, mask, buffer, depth + 1);
                break;
            case DISPLAYIO_LAYER_PROTOCOL:
                covered = layer.draw->draw_fill_area(layer.draw_self, colorspace, area, mask, buffer);
                break;
            default: break;
        }
        // Layers further down cannot show through a fully covered area. The true result also ends
        // the loops of the enclosing groups.
        if (covered) {
            return true;
        }
    }
    return false;
}

// Builds the list by prepending, without allocating: the nodes are area records owned by the
// layers and groups. Walking backwards leaves the members in list order. If members A and B each
// give one area and the group's own removed area is D, the result is A, B, D, tail.
const displayio_area_t *collect_refresh_areas(displayio_group_t *self, const displayio_area_t *tail, int depth) {
    if (self->item_removed) {
        // The record's only link is overwritten here, so dirty_area can be part of just one
        // refresh list at a time.
        self->dirty_area.next = tail;
        tail = &self->dirty_area;
    }
    size_t len;
    kt_obj_t *members = members_of(self, &len);
    for (size_t i = len; i-- > 0;) {
        displayio_layer_t layer = displayio_layer_of(members[i]);
        switch (layer.kind) {
            case DISPLAYIO_LAYER_TILEGRID:
                if (!layer.grid->rendered_hidden) {
                    tail = displayio_tilegrid_get_refresh_areas(layer.grid, tail);
                }
                break;
            case DISPLAYIO_LAYER_GROUP:
                if (depth < DISPLAYIO_GROUP_MAX_DEPTH) {
                    tail = collect_refresh_areas(layer.group, tail, depth + 1);
                }
                break;
            case DISPLAYIO_LAYER_PROTOCOL: tail = layer.draw->draw_get_refresh_areas(layer.draw_self, tail); break;
            default: break;
        }
    }
    return tail;
}

// Shared edges count as inside, so two equal rectangles each lie inside the other. That is how
// prune gets rid of duplicates.
bool inside(const displayio_area_t *inner, const displayio_area_t *outer) {
    return inner->x1 >= outer->x1 && inner->y1 >= outer->y1 && inner->x2 <= outer->x2 && inner->y2 <= outer->y2;
}

// The links of a refresh list belong to the layers' own area records, so unlinking writes them.
const displayio_area_t **next_link(const displayio_area_t *area) {
    return const_cast<const displayio_area_t **>(&area->next);
}

// Drops every rectangle of the list (up to tail) that lies inside another one; of two equal
// rectangles the earlier stays.
const displayio_area_t *prune(const displayio_area_t *head, const displayio_area_t *tail) {
    // link is the address of the pointer leading to the current rectangle, so the head and the
    // inner nodes are unlinked in the same way.
    const displayio_area_t **link = &head;
    // Both loops end at tail, so areas the caller already had behind it are neither compared nor
    // dropped.
    while (*link != tail) {
        const displayio_area_t *a = *link;
        bool a_dropped = false;
        const displayio_area_t **later = next_link(a);
        while (*later != tail) {
            const displayio_area_t *b = *later;
            // With a from (0,0) to (10,10) and b from (2,2) to (4,4), b is unlinked. later stays
            // where it is and now leads to b's successor. Because this test comes first, the later
            // of two equal rectangles is the one to go.
            if (inside(b, a)) {
                *later = b->next;
            } else if (inside(a, b)) {
                *link = a->next;
                // link already leads to a's successor and must not advance. Rectangles that a
                // removed earlier lie inside a, hence inside b as well, so dropping a loses no
                // coverage.
                a_dropped = true;
                break;
            } else {
                later = next_link(b);
            }
        }
        if (!a_dropped) {
            link = next_link(a);
        }
    }
    return head;
}

void finish_refresh(displayio_group_t *self, int depth) {
    // From here on dirty_area is stale: the next collection leaves it out and the next removal
    // overwrites it.
    self->item_removed = false;
    size_t len;
    kt_obj_t *members = members_of(self, &len);
    for (size_t i = len; i-- > 0;) {
        displayio_layer_t layer = displayio_layer_of(members[i]);
        switch (layer.kind) {
            case DISPLAYIO_LAYER_TILEGRID: displayio_tilegrid_finish_refresh(layer.grid); break;
            case DISPLAYIO_LAYER_GROUP:
                if (depth < DISPLAYIO_GROUP_MAX_DEPTH) {
                    finish_refresh(layer.group, depth + 1);
                }
                break;
            case DISPLAYIO_LAYER_PROTOCOL: layer.draw->draw_finish_refresh(layer.draw_self); break;
            default: break;
        }
    }
}

// Unites the areas reported by the members with the group's pending dirty_area. When there is
// none, it returns false and out is not written, so callers must test the result first.
bool previous_area(displayio_group_t *self, displayio_area_t *out, int depth) {
    bool found = false;
    displayio_area_t part;
    auto unite = [&](const displayio_area_t *a) {
        // out holds nothing meaningful until the first area arrives, so that one is copied and
        // only later ones are united.
        if (found) {
            displayio_area_union(out, a, out);
        } else {
            displayio_area_copy(a, out);
            found = true;
        }
    };
    size_t len;
    kt_obj_t *members = members_of(self, &len);
    for (size_t i = 0; i < len; ++i) {
        displayio_layer_t layer = displayio_layer_of(members[i]);
        bool has = false;
        switch (layer.kind) {
            case DISPLAYIO_LAYER_TILEGRID: has = displayio_tilegrid_get_previous_area(layer.grid, &part); break;
            case DISPLAYIO_LAYER_GROUP:
                has = depth < DISPLAYIO_GROUP_MAX_DEPTH && previous_area(layer.group, &part, depth + 1);
                break;
            case DISPLAYIO_LAYER_PROTOCOL: has = layer.draw->draw_get_dirty_area(layer.draw_self, &part); break;
            default: break;
        }
        if (has) {
            unite(&part);
        }
    }
    // Areas uncovered by earlier removals count too. The sort relies on this when it replaces
    // dirty_area with the result.
    if (self->item_removed) {
        unite(&self->dirty_area);
    }
    return found;
}

void update_transform(displayio_group_t *self, const displayio_buffer_transform_t *parent, int depth) {
    self->in_group = parent != nullptr;
    if (parent != nullptr) {
        displayio_buffer_transform_t *t = &self->absolute_transform;
        // Under a transposed parent the group's y runs along display x. For a group at (5,7), with
        // parent x 10 and dx 2, the new x is 10 + 5 * 2 = 20, or 10 + 7 * 2 = 24 when transposed.
        int along_x = parent->transpose_xy ? self->y : self->x;
        int along_y = parent->transpose_xy ? self->x : self->y;
        // The cast wraps a negative sum modulo 65536, so -5 is stored as 65531; adding later moves
        // to it in the same width stays consistent.
        t->x = (uint16_t)(parent->x + along_x * parent->dx);
        t->y = (uint16_t)(parent->y + along_y * parent->dy);
        // Steps and scale multiply down the tree: a parent step of 2 and a group scale of 3 give
        // 6. A negative step keeps its sign.
        t->dx = (int16_t)(parent->dx * self->scale);
        t->dy = (int16_t)(parent->dy * self->scale);
        t->scale = (uint16_t)(parent->scale * self->scale);
        t->transpose_xy = parent->transpose_xy;
        t->mirror_x = parent->mirror_x;
        t->mirror_y = parent->mirror_y;
    }
    // Detaching leaves the old transform and the members untouched; the next attach recomputes
    // them.
    if (self->in_group) {
        update_members(self, depth);
    }
}

} // namespace

void common_hal_displayio_group_construct(displayio_group_t *self, uint32_t scale, int16_t x, int16_t y) {
    self->members = (kt_obj_list_t *)KT_OBJ_TO_PTR(kt_obj_new_list(0, nullptr));
    self->x = x;
    self->y = y;
    // The scale must not be zero, because the scale and position setters divide by it, and it must
    // also fit the signed 16-bit steps below.
    self->scale = (uint16_t)scale;
    // Until the group joins a tree, its transform is the one it would have at the top.
    self->absolute_transform = displayio_null_transform;
    self->absolute_transform.x = (uint16_t)x;
    self->absolute_transform.y = (uint16_t)y;
    self->absolute_transform.dx = (int16_t)scale;
    self->absolute_transform.dy = (int16_t)scale;
    self->absolute_transform.scale = (uint16_t)scale;
    self->dirty_area = {0, 0, 0, 0, nullptr};
    self->item_removed = false;
    self->in_group = false;
    self->hidden = false;
    self->hidden_by_parent = false;
    self->readonly = false;
}


void displayio_group_update_transform(displayio_group_t *self, const displayio_buffer_transform_t *parent) {
    update_transform(self, parent, 0);
}

void displayio_group_set_hidden_by_parent(displayio_group_t *self, bool hidden) {
    if (self->hidden_by_parent == hidden) {
        return;
    }
    self->hidden_by_parent = hidden;
    // Members of a group hidden by its own flag are already hidden, so a change above makes no
    // difference to them. If the parent is shown again while this group's own flag is set, they
    // stay hidden.
    if (!self->hidden) {
        set_members_hidden_by_parent(self, hidden);
    }
}

bool common_hal_displayio_group_get_hidden(const displayio_group_t *self) { return self->hidden; }

void common_hal_displayio_group_set_hidden(displayio_group_t *self, bool hidden) {
    check_writable(self);
    if (self->hidden == hidden) {
        return;
    }
    self->hidden = hidden;
    // The mirror case: while a group above hides this one, only the flag is stored, and the
    // members hear of it when that group is shown.
    if (!self->hidden_by_parent) {
        set_members_hidden_by_parent(self, hidden);
    }
}

uint32_t common_hal_displayio_group_get_scale(const displayio_group_t *self) { return self->scale; }

void common_hal_displayio_group_set_scale(displayio_group_t *self, uint32_t scale) {
    check_writable(self);
    if (self->scale == scale) {
        return;
    }
    displayio_buffer_transform_t *t = &self->absolute_transform;
    uint32_t old = self->scale;
    // Dividing by the old scale recovers the parent's step: dx 6 at scale 3 becomes 4 * (6 / 3) =
    // 8 at scale 4. The casts to int keep the division signed, which a negative step needs. The
    // origin is in parent pixels and does not move.
    t->dx = (int16_t)((int)scale * (t->dx / (int)old));
    t->dy = (int16_t)((int)scale * (t->dy / (int)old));
    t->scale = (uint16_t)(scale * (t->scale / old));
    self->scale = (uint16_t)scale;
    update_members(self, 0);
}

int16_t common_hal_displayio_group_get_x(const displayio_group_t *self) { return self->x; }

// Moving the group moves its origin by that many parent pixels: the transform's step divided
// by the group's own scale is the parent's step. Under a transposed parent, local x runs along
// display y.
static void move_origin(displayio_group_t *self, int along_x, int along_y) {
    displayio_buffer_transform_t *t = &self->absolute_transform;
    int display_x = t->transpose_xy ? along_y : along_x;
    int display_y = t->transpose_xy ? along_x : along_y;
    // With dx 6 and scale 3, moving by 5 shifts the origin by 2 * 5 = 10 display pixels.
    t->x = (uint16_t)(t->x + (t->dx / (int)self->scale) * display_x);
    t->y = (uint16_t)(t->y + (t->dy / (int)self->scale) * display_y);
    update_members(self, 0);
}

void common_hal_displayio_group_set_x(displayio_group_t *self, int16_t x) {
    check_writable(self);
    if (self->x != x) {
        // The distance must be taken before the field is overwritten, since move_origin works with
        // differences.
        int d = x - self->x;
        self->x = x;
        move_origin(self, d, 0);
    }
}

int16_t common_hal_displayio_group_get_y(const displayio_group_t *self) { return self->y; }

void common_hal_displayio_group_set_y(displayio_group_t *self, int16_t y) {
    check_writable(self);
    if (self->y != y) {
        int d = y - self->y;
        self->y = y;
        move_origin(self, 0, d);
    }
}

void common_hal_displayio_group_insert(displayio_group_t *self, size_t index, kt_obj_t layer) {
    // Attaching comes first, so a rejected layer raises before the list grows. The index may equal
    // the length, which appends.
    add_layer(self, layer);
    kt_obj_list_t *list = self->members;
    kt_obj_list_append(KT_OBJ_FROM_PTR(list), kt_const_none);
    // The placeholder makes room, and copying from the end down avoids overwriting. Inserting X at
    // 1 in A, B goes A, B, None, then A, B, B, then A, X, B.
    for (size_t i = list->len - 1; i > index; --i) {
        list->items[i] = list->items[i - 1];
    }
    list->items[index] = layer;
}

kt_obj_t common_hal_displayio_group_pop(displayio_group_t *self, size_t index) {
    remove_layer(self, index);
    kt_obj_list_t *list = self->members;
    kt_obj_t layer = list->items[index];
    for (size_t i = index; i + 1 < list->len; ++i) {
        list->items[i] = list->items[i + 1];
    }
    // The freed slot is cleared so that it keeps no reference to a layer that has left the list.
    list->items[--list->len] = KT_OBJ_NULL;
    return layer;
}

void common_hal_displayio_group_set(displayio_group_t *self, size_t index, kt_obj_t layer) {
    // The new layer is attached before the old one is detached, so if it is rejected the old one
    // is still in place.
    add_layer(self, layer);
    remove_layer(self, index);
    self->members->items[index] = layer;
}

kt_obj_t common_hal_displayio_group_get(const displayio_group_t *self, size_t index) { return self->members->items[index]; }

kt_int_t common_hal_displayio_group_index(const displayio_group_t *self, kt_obj_t layer) {
    size_t len;
    kt_obj_t *members = members_of(self, &len);
    for (size_t i = 0; i < len; ++i) {
        // Layers are matched by identity, not by Python equality; -1 means not found.
        if (members[i] == layer) {
            return (kt_int_t)i;
        }
    }
    return -1;
}

size_t common_hal_displayio_group_get_len(const displayio_group_t *self) { return self->members->len; }

void common_hal_displayio_group_sort(displayio_group_t *self, kt_obj_t key, bool reverse) {
    check_writable(self);
    kt_obj_list_sort_in_place(KT_OBJ_FROM_PTR(self->members), key, reverse);
    // A new order changes what shows where layers overlap: redraw what they covered.
    displayio_area_t covered;
    // The result already includes any pending dirty_area, so overwriting that record loses
    // nothing.
    if (previous_area(self, &covered, 0)) {
        displayio_area_copy(&covered, &self->dirty_area);
        self->item_removed = true;
    }
}

bool displayio_group_fill_area(displayio_group_t *self, const _displayio_colorspace_t *colorspace,
                               const displayio_area_t *area, uint32_t *mask, uint32_t *buffer) {
    return fill_area(self, colorspace, area, mask, buffer, 0);
}

const displayio_area_t *displayio_group_get_refresh_areas(displayio_group_t *self, const displayio_area_t *tail) {
    // The same tail goes to both calls: collecting links new areas in front of it, and pruning
    // stops there.
    return prune(collect_refresh_areas(self, tail, 0), tail);
}

void displayio_group_finish_refresh(displayio_group_t *self) { finish_refresh(self, 0); }

bool displayio_group_get_previous_area(displayio_group_t *self, displayio_area_t *area) {
    return previous_area(self, area, 0);
}

// Accepts subclass instances as well, giving the native group inside them, or null when obj has
// none.
displayio_group_t *displayio_group_native(kt_obj_t obj) {
    kt_obj_t native = kt_obj_cast_to_native_base(obj, &displayio_group_type);
    return native == KT_OBJ_NULL ? nullptr : (displayio_group_t *)KT_OBJ_TO_PTR(native);
}
