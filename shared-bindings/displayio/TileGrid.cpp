// displayio.TileGrid: construction checks, properties, contains() and cell access.

#include "shared-bindings/displayio/TileGrid.h"

#include "py/argcheck.h"
#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objslice.h"
#include "py/objtype.h"
#include "py/runtime.h"
#include "shared-bindings/displayio/Bitmap.h"
#include "shared-bindings/displayio/ColorConverter.h"
#include "shared-bindings/displayio/OnDiskBitmap.h"
#include "shared-bindings/displayio/Palette.h"
#include "shared-bindings/tilepalettemapper/TilePaletteMapper.h"
#include "shared-bindings/util/property.h"
#include "shared-bindings/util/util.h"

namespace {

// Methods and properties found on a Python subclass get the instance: its native grid.
displayio_tilegrid_t *grid_of(kt_obj_t self) { return displayio_tilegrid_native(self); }

// The bitmap's size; TypeError naming `bitmap` for anything but a Bitmap or OnDiskBitmap.
void bitmap_size(kt_obj_t bitmap, uint16_t *width, uint16_t *height) {
    // The type tests are exact, so an instance of a Python subclass of Bitmap falls through to the
    // TypeError.
    if (kt_obj_is_exact_type(bitmap, &displayio_bitmap_type)) {
        displayio_bitmap_t *b = displayio_bitmap_of(bitmap, KT_QSTR_bitmap);
        *width = b->width;
        *height = b->height;
    } else if (kt_obj_is_exact_type(bitmap, &displayio_ondiskbitmap_type)) {
        // The plain cast relies on the exact type test just above.
        const displayio_ondiskbitmap_t *b = (const displayio_ondiskbitmap_t *)KT_OBJ_TO_PTR(bitmap);
        *width = b->width;
        *height = b->height;
    } else {
        // Raising here means that both outputs are set whenever the function returns. The qstr
        // cast fixes the type of the variadic argument that %q reads.
        kt_raise_TypeError_varg(KT_ERROR_TEXT("unsupported %q type"), (qstr)KT_QSTR_bitmap);
    }
}

// Hands the shader back unchanged so that the constructor and the pixel_shader setter can check it
// inside an expression. The tests are exact here too, so subclass instances are refused.
kt_obj_t validated_shader(kt_obj_t shader) {
    if (!kt_obj_is_exact_type(shader, &tilepalettemapper_tilepalettemapper_type) &&
        !kt_obj_is_exact_type(shader, &displayio_colorconverter_type) &&
        !kt_obj_is_exact_type(shader, &displayio_palette_type)) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("unsupported %q type"), (qstr)KT_QSTR_pixel_shader);
    }
    return shader;
}

// Used by the x and y setters. The range check comes before the narrowing cast, so 40000 raises an
// error instead of wrapping to -25536.
int16_t position_of(kt_obj_t value, qstr name) {
    return (int16_t)kt_arg_validate_int_range(kt_obj_get_int(value), INT16_MIN, INT16_MAX, name);
}

// Everything about the bitmap, shader and tile sizes is settled here, before the native
// constructor runs, which takes its counts and sizes as 16-bit values.
kt_obj_t tilegrid_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    // These index both the allowed table and the parsed values, so their order must match the
    // table's rows.
    enum { ARG_bitmap, ARG_pixel_shader, ARG_width, ARG_height, ARG_tile_width, ARG_tile_height, ARG_default_tile,
           ARG_x, ARG_y };
    // Only bitmap may be given by position; pixel_shader is required but must be a keyword. A
    // tile_width or tile_height of 0 means the size was left out and is replaced further down by
    // the bitmap's own.
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_bitmap, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_pixel_shader, KT_ARG_OBJ | KT_ARG_KW_ONLY | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_width, KT_ARG_INT | KT_ARG_KW_ONLY, {.u_int = 1}},
        {KT_QSTR_height, KT_ARG_INT | KT_ARG_KW_ONLY, {.u_int = 1}},
        {KT_QSTR_tile_width, KT_ARG_INT | KT_ARG_KW_ONLY, {.u_int = 0}},
        {KT_QSTR_tile_height, KT_ARG_INT | KT_ARG_KW_ONLY, {.u_int = 0}},
        {KT_QSTR_default_tile, KT_ARG_INT | KT_ARG_KW_ONLY, {.u_int = 0}},
        {KT_QSTR_x, KT_ARG_INT | KT_ARG_KW_ONLY, {.u_int = 0}},
        {KT_QSTR_y, KT_ARG_INT | KT_ARG_KW_ONLY, {.u_int = 0}},
    };
    kt_arg_val_t vals[KT_ARRAY_SIZE(allowed)];
    kt_arg_parse_all_kw_array(n_args, n_kw, args, KT_ARRAY_SIZE(allowed), allowed, vals);
    kt_obj_t bitmap = vals[ARG_bitmap].u_obj;
    uint16_t bitmap_width, bitmap_height;
    // Checks the bitmap's type as well as reading its size, so an unsupported bitmap is reported
    // before a bad shader.
    bitmap_size(bitmap, &bitmap_width, &bitmap_height);
    kt_obj_t shader = validated_shader(vals[ARG_pixel_shader].u_obj);
    // A grid of no cells, or of tiles of no pixels, has nothing to divide into.
    kt_int_t width = kt_arg_validate_int_range(vals[ARG_width].u_int, 1, 32767, KT_QSTR_width);
    kt_int_t height = kt_arg_validate_int_range(vals[ARG_height].u_int, 1, 32767, KT_QSTR_height);
    // Zero is let through here, unlike for width and height, because it stands for the whole
    // bitmap's width or height.
    kt_int_t tile_width = kt_arg_validate_int_range(vals[ARG_tile_width].u_int, 0, 32767, KT_QSTR_tile_width);
    kt_int_t tile_height = kt_arg_validate_int_range(vals[ARG_tile_height].u_int, 0, 32767, KT_QSTR_tile_height);
    // With no tile size given, the bitmap is one tile across. The substituted value may exceed
    // 32767, as the bitmap's width is a full uint16_t.
    if (tile_width == 0) {
        tile_width = bitmap_width;
    }
    if (tile_height == 0) {
        tile_height = bitmap_height;
    }
    // Tile width can still be 0 here if the bitmap itself has no width; testing that first keeps
    // the remainder from dividing by zero. A 32-pixel bitmap accepts tiles of 8 but not of 12,
    // which would leave 8 pixels over.
    if (tile_width == 0 || bitmap_width % tile_width != 0) {
        kt_raise_ValueError(KT_ERROR_TEXT("tile width must exactly divide the bitmap width"));
    }
    if (tile_height == 0 || bitmap_height % tile_height != 0) {
        kt_raise_ValueError(KT_ERROR_TEXT("tile height must exactly divide the bitmap height"));
    }
    // Both divisions are exact after the checks above. A 32x16 bitmap with 8x8 tiles gives 4
    // across and 2 down, so 8 tiles numbered 0 to 7.
    uint32_t across = bitmap_width / tile_width;
    uint32_t down = bitmap_height / tile_height;
    // Tile indices are passed as uint16_t, so the count is capped. The product cannot overflow
    // uint32_t, since 65535 * 65535 still fits. A 300x300 bitmap cut into 1x1 tiles would make
    // 90000 and is refused.
    if (across * down > 65535) {
        kt_raise_ValueError(KT_ERROR_TEXT("a bitmap may hold at most 65535 tiles"));
    }
    // The upper limit is the last tile of this bitmap, so the check has to wait until across and
    // down are known.
    kt_int_t default_tile =
        kt_arg_validate_int_range(vals[ARG_default_tile].u_int, 0, (kt_int_t)(across * down) - 1, KT_QSTR_default_tile);
    // The object is allocated once the size and tile checks have passed. The ranges of x and y are
    // checked while the call's arguments are evaluated, so a bad position still raises before the
    // constructor body runs.
    displayio_tilegrid_t *self = kt_obj_malloc(displayio_tilegrid_t, type);
    common_hal_displayio_tilegrid_construct(self, bitmap, (uint16_t)across, (uint16_t)down, shader, (uint16_t)width,
                                            (uint16_t)height, (uint16_t)tile_width, (uint16_t)tile_height,
                                            (int16_t)kt_arg_validate_int_range(vals[ARG_x].u_int, INT16_MIN, INT16_MAX, KT_QSTR_x),
                                            (int16_t)kt_arg_validate_int_range(vals[ARG_y].u_int, INT16_MIN, INT16_MAX, KT_QSTR_y),
                                            (uint16_t)default_tile);
    return KT_OBJ_FROM_PTR(self);
}

// One function serves reading, storing and deleting a cell, told apart by value: null asks for
// deletion, the sentinel asks for a read, and anything else is the tile to store.
kt_obj_t tilegrid_subscr(kt_obj_t self_in, kt_obj_t index, kt_obj_t value) {
    if (value == KT_OBJ_NULL) {
        return KT_OBJ_NULL; // deletion is not supported
    }
    displayio_tilegrid_t *self = grid_of(self_in);
    // Tested ahead of the integer conversion so that None gets its own message. The sentinel is a
    // different value, so reads pass through.
    if (value == kt_const_none) {
        kt_raise_TypeError(KT_ERROR_TEXT("a tile cannot be None"));
    }
    uint16_t x, y;
    // The index is resolved before the tile value is looked at, so an index out of bounds is
    // reported even when the tile is bad too.
    displayio_tilegrid_cell_of(index, self->width_in_tiles, self->height_in_tiles, &x, &y);
    if (value == KT_OBJ_SENTINEL) {
        return kt_obj_new_small_int(common_hal_displayio_tilegrid_get_tile(self, x, y));
    }
    // The limit is the number of tiles in the bitmap, not the number of cells in the grid: with 8
    // tiles, 0 to 7 are accepted however large the grid is.
    kt_int_t tile = kt_arg_validate_int_range(kt_obj_get_int(value), 0, (kt_int_t)self->tiles_in_bitmap - 1, KT_QSTR_tile);
    common_hal_displayio_tilegrid_set_tile(self, x, y, (uint16_t)tile);
    return kt_const_none;
}

// Takes a sequence of exactly three items, in the shape of a touch point, and uses just the first
// two as x and y; the third is ignored.
kt_obj_t tilegrid_contains(kt_obj_t self, kt_obj_t touch_tuple) {
    kt_obj_t *items;
    kt_obj_get_array_fixed_n(touch_tuple, 3, &items);
    return kt_obj_new_bool(common_hal_displayio_tilegrid_contains(grid_of(self), (int16_t)kt_obj_get_int(items[0]),
                                                                  (int16_t)kt_obj_get_int(items[1])));
}

kt_obj_t tilegrid_get_hidden(kt_obj_t self) { return kt_obj_new_bool(common_hal_displayio_tilegrid_get_hidden(grid_of(self))); }
// Takes the truth value of whatever object is assigned, so 1 or a non-empty list hides the grid as
// True does. The flip and transpose setters convert in the same way.
kt_obj_t tilegrid_set_hidden(kt_obj_t self, kt_obj_t v) {
    common_hal_displayio_tilegrid_set_hidden(grid_of(self), kt_obj_is_true(v));
    return kt_const_none;
}
kt_obj_t tilegrid_get_x(kt_obj_t self) { return kt_obj_new_small_int(common_hal_displayio_tilegrid_get_x(grid_of(self))); }
// The range check in position_of is an argument of the call, so a position that does not fit
// raises before the grid is changed.
kt_obj_t tilegrid_set_x(kt_obj_t self, kt_obj_t v) {
    common_hal_displayio_tilegrid_set_x(grid_of(self), position_of(v, KT_QSTR_x));
    return kt_const_none;
}
kt_obj_t tilegrid_get_y(kt_obj_t self) { return kt_obj_new_small_int(common_hal_displayio_tilegrid_get_y(grid_of(self))); }
kt_obj_t tilegrid_set_y(kt_obj_t self, kt_obj_t v) {
    common_hal_displayio_tilegrid_set_y(grid_of(self), position_of(v, KT_QSTR_y));
    return kt_const_none;
}
kt_obj_t tilegrid_get_flip_x(kt_obj_t self) { return kt_obj_new_bool(common_hal_displayio_tilegrid_get_flip_x(grid_of(self))); }
kt_obj_t tilegrid_set_flip_x(kt_obj_t self, kt_obj_t v) {
    common_hal_displayio_tilegrid_set_flip_x(grid_of(self), kt_obj_is_true(v));
    return kt_const_none;
}
kt_obj_t tilegrid_get_flip_y(kt_obj_t self) { return kt_obj_new_bool(common_hal_displayio_tilegrid_get_flip_y(grid_of(self))); }
kt_obj_t tilegrid_set_flip_y(kt_obj_t self, kt_obj_t v) {
    common_hal_displayio_tilegrid_set_flip_y(grid_of(self), kt_obj_is_true(v));
    return kt_const_none;
}
kt_obj_t tilegrid_get_transpose_xy(kt_obj_t self) {
    return kt_obj_new_bool(common_hal_displayio_tilegrid_get_transpose_xy(grid_of(self)));
}
kt_obj_t tilegrid_set_transpose_xy(kt_obj_t self, kt_obj_t v) {
    common_hal_displayio_tilegrid_set_transpose_xy(grid_of(self), kt_obj_is_true(v));
    return kt_const_none;
}
kt_obj_t tilegrid_get_pixel_shader(kt_obj_t self) { return common_hal_displayio_tilegrid_get_pixel_shader(grid_of(self)); }
// Applies the constructor's shader check again, so assignment cannot bring in a type that
// construction would refuse. A refused shader leaves the current one in place.
kt_obj_t tilegrid_set_pixel_shader(kt_obj_t self, kt_obj_t v) {
    common_hal_displayio_tilegrid_set_pixel_shader(grid_of(self), validated_shader(v));
    return kt_const_none;
}
kt_obj_t tilegrid_get_bitmap(kt_obj_t self) { return common_hal_displayio_tilegrid_get_bitmap(grid_of(self)); }
// The tile counts were worked out from the first bitmap's size, so a replacement must match it in
// both dimensions. Swapping 32x16 for 16x32 is refused even though the area is the same. A Bitmap
// may replace an OnDiskBitmap of equal size, and the other way round.
kt_obj_t tilegrid_set_bitmap(kt_obj_t self_in, kt_obj_t bitmap) {
    displayio_tilegrid_t *self = grid_of(self_in);
    uint16_t old_width, old_height, width, height;
    // The current bitmap passed this type check when it was set, so the call just reads its size;
    // the next call also checks the new bitmap's type.
    bitmap_size(self->bitmap, &old_width, &old_height);
    bitmap_size(bitmap, &width, &height);
    if (width != old_width || height != old_height) {
        kt_raise_ValueError(KT_ERROR_TEXT("the new bitmap must have the size of the current one"));
    }
    common_hal_displayio_tilegrid_set_bitmap(self, bitmap);
    return kt_const_none;
}
kt_obj_t tilegrid_get_width(kt_obj_t self) { return kt_obj_new_small_int(common_hal_displayio_tilegrid_get_width(grid_of(self))); }
kt_obj_t tilegrid_get_height(kt_obj_t self) { return kt_obj_new_small_int(common_hal_displayio_tilegrid_get_height(grid_of(self))); }
kt_obj_t tilegrid_get_tile_width(kt_obj_t self) {
    return kt_obj_new_small_int(common_hal_displayio_tilegrid_get_tile_width(grid_of(self)));
}
kt_obj_t tilegrid_get_tile_height(kt_obj_t self) {
    return kt_obj_new_small_int(common_hal_displayio_tilegrid_get_tile_height(grid_of(self)));
}

// Builds the getter, setter and property objects by pasting the name, so tilegrid_get_ and
// tilegrid_set_ functions with that exact name must be defined above. The last line has no
// semicolon because each use supplies it.
#define TILEGRID_PROPERTY(name)                                                  \
    KT_DEFINE_CONST_FUN_OBJ_1(tilegrid_get_##name##_obj, tilegrid_get_##name);   \
    KT_DEFINE_CONST_FUN_OBJ_2(tilegrid_set_##name##_obj, tilegrid_set_##name);   \
    KT_DEFINE_PROPERTY_GETSET(tilegrid_##name##_obj, &tilegrid_get_##name##_obj, &tilegrid_set_##name##_obj)
// The same without a setter object, for values that Python code can read but not assign.
#define TILEGRID_READ_ONLY_PROPERTY(name)                                        \
    KT_DEFINE_CONST_FUN_OBJ_1(tilegrid_get_##name##_obj, tilegrid_get_##name);   \
    KT_DEFINE_PROPERTY_GETTER(tilegrid_##name##_obj, &tilegrid_get_##name##_obj)

TILEGRID_PROPERTY(hidden);
TILEGRID_PROPERTY(x);
TILEGRID_PROPERTY(y);
TILEGRID_PROPERTY(flip_x);
TILEGRID_PROPERTY(flip_y);
TILEGRID_PROPERTY(transpose_xy);
TILEGRID_PROPERTY(pixel_shader);
TILEGRID_PROPERTY(bitmap);
// The grid and tile dimensions are chosen at construction and have no setter in this binding.
TILEGRID_READ_ONLY_PROPERTY(width);
TILEGRID_READ_ONLY_PROPERTY(height);
TILEGRID_READ_ONLY_PROPERTY(tile_width);
TILEGRID_READ_ONLY_PROPERTY(tile_height);
KT_DEFINE_CONST_FUN_OBJ_2(tilegrid_contains_obj, tilegrid_contains);

// Maps the Python attribute names to the objects made above. A new property needs a row here as
// well as its macro line, or the type will not expose it.
const kt_rom_map_elem_t tilegrid_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_hidden), KT_ROM_PTR(&tilegrid_hidden_obj)},
    {KT_ROM_QSTR(KT_QSTR_x), KT_ROM_PTR(&tilegrid_x_obj)},
    {KT_ROM_QSTR(KT_QSTR_y), KT_ROM_PTR(&tilegrid_y_obj)},
    {KT_ROM_QSTR(KT_QSTR_width), KT_ROM_PTR(&tilegrid_width_obj)},
    {KT_ROM_QSTR(KT_QSTR_height), KT_ROM_PTR(&tilegrid_height_obj)},
    {KT_ROM_QSTR(KT_QSTR_tile_width), KT_ROM_PTR(&tilegrid_tile_width_obj)},
    {KT_ROM_QSTR(KT_QSTR_tile_height), KT_ROM_PTR(&tilegrid_tile_height_obj)},
    {KT_ROM_QSTR(KT_QSTR_flip_x), KT_ROM_PTR(&tilegrid_flip_x_obj)},
    {KT_ROM_QSTR(KT_QSTR_flip_y), KT_ROM_PTR(&tilegrid_flip_y_obj)},
    {KT_ROM_QSTR(KT_QSTR_transpose_xy), KT_ROM_PTR(&tilegrid_transpose_xy_obj)},
    {KT_ROM_QSTR(KT_QSTR_contains), KT_ROM_PTR(&tilegrid_contains_obj)},
    {KT_ROM_QSTR(KT_QSTR_pixel_shader), KT_ROM_PTR(&tilegrid_pixel_shader_obj)},
    {KT_ROM_QSTR(KT_QSTR_bitmap), KT_ROM_PTR(&tilegrid_bitmap_obj)},
};
KT_DEFINE_CONST_DICT(tilegrid_locals_dict, tilegrid_locals_table);

} // namespace

// Sits outside the unnamed namespace because the header offers it to other bindings. The outputs
// are written only after the bounds check, so a raised error leaves them untouched.
void displayio_tilegrid_cell_of(kt_obj_t index, uint16_t width, uint16_t height, uint16_t *x, uint16_t *y) {
    // Without this test a slice would reach the pair branch and fail with a less helpful error.
    if (kt_obj_is_exact_type(index, &kt_type_slice)) {
        kt_raise_NotImplementedError(KT_ERROR_TEXT("slices are not supported"));
    }
    kt_int_t cx, cy;
    // Small integers are stored in the object value itself and larger ones on the heap, so both
    // forms are tested.
    if (kt_obj_is_small_int(index) || kt_obj_is_exact_type(index, &kt_type_int)) {
        kt_int_t i = kt_obj_get_int(index);
        // Cells are numbered row by row: in a grid 4 wide, index 10 gives x = 10 % 4 = 2 and y =
        // 10 / 4 = 2. A width of 0 yields -1, which avoids the division and fails the bounds check
        // below.
        cx = width == 0 ? -1 : i % width;
        cy = width == 0 ? -1 : i / width;
        // Negative indices do not count from the end. Division truncates, so -4 in a grid 4 wide
        // would give x = 0 and y = -1; forcing x to -1 rejects every negative index alike.
        if (i < 0) {
            cx = -1;
        }
    } else {
        kt_obj_t *pair;
        kt_obj_get_array_fixed_n(index, 2, &pair);
        cx = kt_obj_get_int(pair[0]);
        cy = kt_obj_get_int(pair[1]);
    }
    // Shared by both index forms. In a 4x3 grid, index 12 becomes (0, 3) and fails on y; the pair
    // (4, 0) fails on x, although it would otherwise alias index 4.
    if (cx < 0 || cx >= width || cy < 0 || cy >= height) {
        kt_raise_IndexError(KT_ERROR_TEXT("tile index out of bounds"));
    }
    *x = (uint16_t)cx;
    *y = (uint16_t)cy;
}

// The special-accessors flag accompanies the property objects in the locals table. Cell access
// with square brackets goes through the subscr slot.
KT_DEFINE_CONST_OBJ_TYPE(displayio_tilegrid_type, KT_QSTR_TileGrid, KT_TYPE_FLAG_SPECIAL_ACCESSORS, make_new,
                         tilegrid_make_new, subscr, tilegrid_subscr, locals_dict, (kt_obj_dict_t *)&tilegrid_locals_dict);
