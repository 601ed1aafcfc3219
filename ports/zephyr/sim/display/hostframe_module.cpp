// The host-only module hostframe: a simulated panel memory that a display tree is composed
// into, as a display's refresh would, read back as RGB888 or written as PNG. It lets tests
// and benchmarks on the host see exactly what the compositor produces.
//
//   f = hostframe.Frame(width, height, *, depth=16, rotation=0, grayscale=False,
//                       reverse_bytes_in_word=False, pixels_in_byte_share_row=True,
//                       reverse_pixels_in_byte=False)
//   f.root_group = group       # or None
//   f.refresh(full=False)      # -> list of (x1, y1, x2, y2) redrawn, native coordinates
//   f.pixels()                 # -> bytes, RGB888 rows of the native panel
//   f.save_png(path)

#include <cstring>

#include "ports/zephyr/sim/display/png_writer.h"
#include "ports/zephyr/sim/display/scene_compose.h"
#include "py/argcheck.h"
#include "py/misc.h"
#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objlist.h"
#include "py/objmodule.h"
#include "py/objstr.h"
#include "py/objtuple.h"
#include "py/runtime.h"
#include "shared-bindings/displayio/Group.h"
#include "shared-bindings/util/property.h"

// Gives scripts a Frame object that stands for a panel and composes a display tree into memory.
// frame_make_new validates the options and allocates the pixel store and work buffers,
// frame_set_root_group attaches a tree, and frame_refresh hands both to sim_scene_refresh and
// returns the areas drawn. frame_pixels and frame_save_png read the pixel store as the last
// refresh left it and compose nothing themselves. Creating a frame or changing its root sets
// full_refresh, which makes the next refresh a full one. Pixel formats live in one table shared by
// the frames.
extern const kt_obj_module_t hostframe_module;
extern const kt_obj_type_t hostframe_frame_type;

namespace {

struct hostframe_frame_t {
    // First in the struct, so that a pointer to the frame is also a pointer to its object header.
    kt_obj_base_t base;
    sim_scene_t scene;
    kt_obj_t root_group; // the object given (a Group or an instance of a subclass), or None
    // Set at creation and when the root changes, cleared by frame_refresh; it forces a full redraw
    // even if the script did not ask for one.
    bool full_refresh;
};

hostframe_frame_t *frame_of(kt_obj_t self) { return (hostframe_frame_t *)KT_OBJ_TO_PTR(self); }

// Null stands for no tree. Otherwise the native group is looked up from the object given, which
// may be an instance of a subclass.
displayio_group_t *root_of(const hostframe_frame_t *self) {
    return self->root_group == kt_const_none ? nullptr : displayio_group_native(self->root_group);
}

// Shaders cache conversions keyed on the format's address, so a format's record must outlive
// every frame that used it, and two different formats must never share an address (a frame
// collected and another made in its place would hit the old one's cache). Frames of the same
// format share one record; the options allow only a few dozen formats.
constexpr size_t format_choices = 7 * 2 * 2 * 2 * 2; // depths, then four flags
// Seven depths times sixteen flag combinations make 112 entries. shared_format relies on this
// bound when it appends, so a new depth or option in frame_make_new must raise the product too.
// grayscale_bit follows from the depth and adds no combinations.
_displayio_colorspace_t formats[format_choices];
size_t formats_used = 0;

const _displayio_colorspace_t *shared_format(const _displayio_colorspace_t &wanted) {
    for (size_t i = 0; i < formats_used; ++i) {
        // Compares whole records, so fields the caller does not set must be equal as well;
        // frame_make_new therefore starts from an empty-braced record. Entries are not changed or
        // removed once added, which keeps the returned pointers valid.
        if (memcmp(&formats[i], &wanted, sizeof wanted) == 0) {
            return &formats[i];
        }
    }
    formats[formats_used] = wanted;
    return &formats[formats_used++];
}

kt_obj_t frame_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    enum { ARG_width, ARG_height, ARG_depth, ARG_rotation, ARG_grayscale, ARG_reverse_bytes_in_word,
           ARG_pixels_in_byte_share_row, ARG_reverse_pixels_in_byte };
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_width, KT_ARG_INT | KT_ARG_REQUIRED, {.u_int = 0}},
        {KT_QSTR_height, KT_ARG_INT | KT_ARG_REQUIRED, {.u_int = 0}},
        {KT_QSTR_depth, KT_ARG_INT | KT_ARG_KW_ONLY, {.u_int = 16}},
        {KT_QSTR_rotation, KT_ARG_INT | KT_ARG_KW_ONLY, {.u_int = 0}},
        {KT_QSTR_grayscale, KT_ARG_BOOL | KT_ARG_KW_ONLY, {.u_bool = false}},
        {KT_QSTR_reverse_bytes_in_word, KT_ARG_BOOL | KT_ARG_KW_ONLY, {.u_bool = false}},
        {KT_QSTR_pixels_in_byte_share_row, KT_ARG_BOOL | KT_ARG_KW_ONLY, {.u_bool = true}},
        {KT_QSTR_reverse_pixels_in_byte, KT_ARG_BOOL | KT_ARG_KW_ONLY, {.u_bool = false}},
    };
    kt_arg_val_t vals[KT_ARRAY_SIZE(allowed)];
    kt_arg_parse_all_kw_array(n_args, n_kw, args, KT_ARRAY_SIZE(allowed), allowed, vals);
    // The range check comes before the result is narrowed, so a width such as 65537 is refused
    // instead of wrapping to 1.
    uint16_t width = (uint16_t)kt_arg_validate_int_range(vals[ARG_width].u_int, 1, 4096, KT_QSTR_width);
    uint16_t height = (uint16_t)kt_arg_validate_int_range(vals[ARG_height].u_int, 1, 4096, KT_QSTR_height);
    kt_int_t depth = vals[ARG_depth].u_int;
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32) {
        kt_arg_error_invalid(KT_QSTR_depth);
    }
    _displayio_colorspace_t wanted{};
    wanted.depth = (uint8_t)depth;
    wanted.bytes_per_cell = 1;
    // For depths below 8 this is the number of low bits to drop from an 8-bit value to leave depth
    // bits: 7 for depth 1, 6 for depth 2, 4 for depth 4. From depth 8 up it is 0.
    wanted.grayscale_bit = (uint8_t)(depth < 8 ? 8 - depth : 0);
    wanted.grayscale = vals[ARG_grayscale].u_bool;
    wanted.reverse_bytes_in_word = vals[ARG_reverse_bytes_in_word].u_bool;
    wanted.pixels_in_byte_share_row = vals[ARG_pixels_in_byte_share_row].u_bool;
    wanted.reverse_pixels_in_byte = vals[ARG_reverse_pixels_in_byte].u_bool;
    hostframe_frame_t *self = kt_obj_malloc(hostframe_frame_t, type);
    const _displayio_colorspace_t *cs = shared_format(wanted);
    sim_scene_t *scene = &self->scene;
    scene->colorspace = cs;
    // Must come before the allocations: the native size is read back from the transform this call
    // sets, not from the width and height arguments.
    sim_scene_set_rotation(scene, width, height, (int)vals[ARG_rotation].u_int);
    uint16_t native_width = scene->transform.width, native_height = scene->transform.height;
    scene->frame = {native_width, native_height,
                    (uint8_t *)m_malloc_without_collect(sim_rgb_frame_bytes(native_width, native_height))};
    // The helpers count 32-bit words, hence the factor 4 here and for the mask. Both sizes depend
    // on the native width, the depth and the pixel packing, not on the height, so a change to any
    // of these needs new buffers.
    scene->buffer = (uint32_t *)m_malloc_without_collect(
        sim_scene_buffer_words(native_width, cs->depth, cs->pixels_in_byte_share_row) * 4);
    scene->mask = (uint32_t *)m_malloc_without_collect(
        sim_scene_mask_words(native_width, cs->depth, cs->pixels_in_byte_share_row) * 4);
    self->root_group = kt_const_none;
    // Nothing has been composed into the new pixel memory yet, so the first refresh has to cover
    // the whole panel.
    self->full_refresh = true;
    return KT_OBJ_FROM_PTR(self);
}

kt_obj_t frame_get_root_group(kt_obj_t self) { return frame_of(self)->root_group; }

// As a display takes its root group: a group already in a tree is refused.
kt_obj_t frame_set_root_group(kt_obj_t self_in, kt_obj_t group_obj) {
    hostframe_frame_t *self = frame_of(self_in);
    // Assigning the current root again must succeed. Without this early return, the in_group test
    // below would refuse the group because this very frame holds it.
    if (group_obj == self->root_group) {
        return kt_const_none;
    }
    displayio_group_t *group = nullptr;
    if (group_obj != kt_const_none) {
        group = displayio_group_native(group_obj);
        // Null means the object is neither a group nor derived from one.
        if (group == nullptr) {
            kt_raise_TypeError_varg(KT_ERROR_TEXT("%q must be of type %q or %q, not %q"), (qstr)KT_QSTR_root_group,
                                    (qstr)KT_QSTR_Group, (qstr)KT_QSTR_NoneType, kt_obj_get_type_qstr(group_obj));
        }
        // Both refusals come before any change, so after an error the frame still has its old tree
        // and the old group is still marked as used.
        if (group->in_group) {
            kt_raise_ValueError(KT_ERROR_TEXT("group is already used"));
        }
    }
    // Frees the old group for use in another frame or tree.
    if (displayio_group_t *old = root_of(self)) {
        old->in_group = false;
    }
    if (group != nullptr) {
        // Fits the group to this panel's transform before it is first composed here. The in_group
        // mark then keeps the group from being attached a second time until this frame lets go of
        // it.
        displayio_group_update_transform(group, &self->scene.transform);
        group->in_group = true;
    }
    // Keeps the object as given rather than its native group, so the getter returns the same
    // subclass instance the script assigned.
    self->root_group = group_obj;
    self->full_refresh = true;
    return kt_const_none;
}

kt_obj_t frame_refresh(size_t n_args, const kt_obj_t *pos_args, kt_map_t *kw_args) {
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_full, KT_ARG_BOOL | KT_ARG_KW_ONLY, {.u_bool = false}},
    };
    kt_arg_val_t vals[KT_ARRAY_SIZE(allowed)];
    // Skips self, which is the first positional argument; full is accepted by keyword only.
    kt_arg_parse_all(n_args - 1, pos_args + 1, kw_args, KT_ARRAY_SIZE(allowed), allowed, vals);
    hostframe_frame_t *self = frame_of(pos_args[0]);
    constexpr size_t max_areas = 64;
    displayio_area_t drawn[max_areas];
    // Either the script's argument or the frame's own flag makes the refresh full. A frame without
    // a tree passes null as the root.
    size_t count = sim_scene_refresh(&self->scene, root_of(self), vals[0].u_bool || self->full_refresh, drawn, max_areas);
    self->full_refresh = false;
    kt_obj_t list = kt_obj_new_list(0, nullptr);
    // count is checked against max_areas as well, since drawn has only 64 entries; the list never
    // reports more than that, whatever count says.
    for (size_t i = 0; i < count && i < max_areas; ++i) {
        kt_obj_t edges[4] = {kt_obj_new_small_int(drawn[i].x1), kt_obj_new_small_int(drawn[i].y1),
                             kt_obj_new_small_int(drawn[i].x2), kt_obj_new_small_int(drawn[i].y2)};
        kt_obj_list_append(list, kt_obj_new_tuple(4, edges));
    }
    return list;
}

kt_obj_t frame_pixels(kt_obj_t self_in) {
    const sim_rgb_frame_t *frame = &frame_of(self_in)->scene.frame;
    // The length comes from the native size, so on a rotated frame the rows follow the panel and
    // not the rotated view.
    return kt_obj_new_bytes(frame->rgb, sim_rgb_frame_bytes(frame->width, frame->height));
}

kt_obj_t frame_save_png(kt_obj_t self_in, kt_obj_t path) {
    // A failed write reaches the script as an OSError with the same number whatever the cause.
    if (!sim_png_write(&frame_of(self_in)->scene.frame, kt_obj_str_get_str(path))) {
        kt_raise_OSError(5);
    }
    return kt_const_none;
}

KT_DEFINE_CONST_FUN_OBJ_1(frame_get_root_group_obj, frame_get_root_group);
KT_DEFINE_CONST_FUN_OBJ_2(frame_set_root_group_obj, frame_set_root_group);
// Makes root_group an attribute: reading it runs the getter and assigning to it runs
// frame_set_root_group with its checks.
KT_DEFINE_PROPERTY_GETSET(frame_root_group_obj, &frame_get_root_group_obj, &frame_set_root_group_obj);
// The 1 is the least number of positional arguments, which is self.
KT_DEFINE_CONST_FUN_OBJ_KW(frame_refresh_obj, 1, frame_refresh);
KT_DEFINE_CONST_FUN_OBJ_1(frame_pixels_obj, frame_pixels);
KT_DEFINE_CONST_FUN_OBJ_2(frame_save_png_obj, frame_save_png);

const kt_rom_map_elem_t frame_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_root_group), KT_ROM_PTR(&frame_root_group_obj)},
    {KT_ROM_QSTR(KT_QSTR_refresh), KT_ROM_PTR(&frame_refresh_obj)},
    {KT_ROM_QSTR(KT_QSTR_pixels), KT_ROM_PTR(&frame_pixels_obj)},
    {KT_ROM_QSTR(KT_QSTR_save_png), KT_ROM_PTR(&frame_save_png_obj)},
};
KT_DEFINE_CONST_DICT(frame_locals_dict, frame_locals_table);

} // namespace

// Stands between the two unnamed namespaces because the declaration at the top gives it external
// linkage; inside one it would be a different object.
KT_DEFINE_CONST_OBJ_TYPE(hostframe_frame_type, KT_QSTR_Frame, KT_TYPE_FLAG_SPECIAL_ACCESSORS, make_new, frame_make_new,
                         locals_dict, (kt_obj_dict_t *)&frame_locals_dict);

namespace {

// What a script finds in the module: its name and the Frame type.
const kt_rom_map_elem_t hostframe_module_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_hostframe)},
    {KT_ROM_QSTR(KT_QSTR_Frame), KT_ROM_PTR(&hostframe_frame_type)},
};
KT_DEFINE_CONST_DICT(hostframe_module_globals, hostframe_module_globals_table);

} // namespace

KT_DEFINE_CONST_MODULE(hostframe_module, hostframe_module_globals);
KT_REGISTER_MODULE(KT_QSTR_hostframe, hostframe_module);
