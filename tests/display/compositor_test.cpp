// The compositor from native code: layers of the drawing protocol (front layers that cover
// an area stop the walk; membership and removal), output packing for every depth, and
// bitmap storage that only native code can reach (32-bit values).

#include <gtest/gtest.h>

#include <vector>

#include "py/objexcept.h"
#include "py/objstr.h"
#include "py/runtime.h"
#include "shared-bindings/displayio/Bitmap.h"
#include "shared-bindings/displayio/Group.h"
#include "shared-bindings/displayio/Palette.h"
#include "shared-bindings/displayio/TileGrid.h"
#include "shared-module/displayio/draw_protocol.h"
#include "shared-module/displayio/pixel_store.h"
#include "tests/support/ketch_test_vm.h"

namespace {

// Gives each test a fresh runtime, since groups, grids and layers are allocated as runtime
// objects. The test VM with its heap must exist before kt_init, and teardown runs in the opposite
// order. Tests that touch only native records can do without this fixture.
class Compositor : public ::testing::Test {
  protected:
    void SetUp() override {
        kt_test_vm_config_t config;
        config.heap_bytes = 256 * 1024;
        config.pystack_bytes = 16 * 1024;
        kt_test_vm_init(config);
        kt_init();
    }
    void TearDown() override {
        kt_deinit();
        kt_test_vm_deinit();
    }
};

// A layer of the drawing protocol that paints a fixed colour over its area and counts how
// often it is asked.
struct counting_layer_t {
    // The base comes first so that an object pointer and a pointer to this record are the same
    // address, which layer_of relies on.
    kt_obj_base_t base;
    displayio_area_t area;
    int fill_calls;
    // Holds the membership last set through counting_set_in_group.
    bool in_group;
};

// The cast is unchecked, so it may be used only on objects made by new_counting_layer.
counting_layer_t *layer_of(kt_obj_t self) { return (counting_layer_t *)KT_OBJ_TO_PTR(self); }

// Paints the pixels that no layer in front has claimed and claims them in the mask, one bit per
// pixel of the piece. The colour space is ignored and the buffer is written as 16-bit pixels, so
// this layer suits depth 16 only.
bool counting_fill(kt_obj_t self, const _displayio_colorspace_t *cs, const displayio_area_t *area, uint32_t *mask,
                   uint32_t *buffer) {
    counting_layer_t *layer = layer_of(self);
    // The count goes up before the overlap test, so a call for a piece outside the layer is
    // counted too.
    ++layer->fill_calls;
    displayio_area_t overlap;
    if (!displayio_area_compute_overlap(area, &layer->area, &overlap)) {
        return false;
    }
    int width = displayio_area_width(area);
    for (int y = overlap.y1; y < overlap.y2; ++y) {
        for (int x = overlap.x1; x < overlap.x2; ++x) {
            // Offsets count from the corner of the piece, not of the layer or the screen. For the
            // piece from (6, 0) to (10, 1), pixel (8, 0) has offset 0 * 4 + 2 = 2, which is bit 2
            // of mask word 0.
            int offset = (y - area->y1) * width + (x - area->x1);
            if (!(mask[offset / 32] & (1u << (offset % 32)))) {
                mask[offset / 32] |= 1u << (offset % 32);
                ((uint16_t *)buffer)[offset] = 0x1234;
            }
        }
    }
    // True tells the caller that nothing behind can show. That holds only when the layer spans the
    // whole piece, because each pixel in it was then claimed either earlier or just now.
    return displayio_area_equal(&overlap, area);
}
bool counting_dirty(kt_obj_t self, displayio_area_t *out) {
    displayio_area_copy(&layer_of(self)->area, out);
    return true;
}
void counting_transform(kt_obj_t self, displayio_buffer_transform_t *t) {}
void counting_finish(kt_obj_t self) {}
// Returning the tail unchanged adds no area of this layer's own to the refresh list.
const displayio_area_t *counting_refresh(kt_obj_t self, const displayio_area_t *tail) { return tail; }
void counting_set_dirty(kt_obj_t self) {}
// Hands back the flag as it was before the change, so the caller learns whether the layer already
// belonged to a group.
bool counting_set_in_group(kt_obj_t self, bool in_group) {
    bool was = layer_of(self)->in_group;
    layer_of(self)->in_group = in_group;
    return was;
}
// The layer is its own native object, so there is nothing to unwrap.
kt_obj_t counting_self(kt_obj_t obj) { return obj; }

// The entries are positional, so their order must follow the members of
// vectorio_draw_protocol_impl_t.
constinit const vectorio_draw_protocol_impl_t counting_impl = {
    counting_fill, counting_dirty, counting_transform, counting_finish, counting_refresh, counting_set_dirty,
    counting_set_in_group,
};
constinit const vectorio_draw_protocol_t counting_protocol = {KT_QSTR_protocol_draw, counting_self, &counting_impl};
} // namespace

KT_DEFINE_CONST_OBJ_TYPE(counting_layer_type, KT_QSTR_object, KT_TYPE_FLAG_NONE, protocol, &counting_protocol);

namespace {

kt_obj_t new_counting_layer(displayio_area_t area) {
    counting_layer_t *layer = kt_obj_malloc(counting_layer_t, &counting_layer_type);
    // The fields after the base are all written here, so nothing depends on what the allocator
    // left in the memory.
    layer->area = area;
    layer->fill_calls = 0;
    layer->in_group = false;
    return KT_OBJ_FROM_PTR(layer);
}

kt_obj_t new_group() { return kt_call_function_0(KT_OBJ_FROM_PTR(&displayio_group_type)); }

// An opaque w x h grid of one white tile.
kt_obj_t new_opaque_grid(int w, int h) {
    kt_obj_t size[] = {kt_obj_new_small_int(w), kt_obj_new_small_int(h), kt_obj_new_small_int(2)};
    kt_obj_t bitmap = kt_call_function_n_kw(KT_OBJ_FROM_PTR(&displayio_bitmap_type), 3, 0, size);
    kt_obj_t palette = kt_call_function_1(KT_OBJ_FROM_PTR(&displayio_palette_type), kt_obj_new_small_int(2));
    kt_obj_t args[] = {bitmap, kt_obj_new_qstr(KT_QSTR_pixel_shader), palette};
    // The counts are one positional argument and one keyword pair, which together make the three
    // array entries.
    return kt_call_function_n_kw(KT_OBJ_FROM_PTR(&displayio_tilegrid_type), 1, 1, args);
}

// Inserting at the current length puts the layer at the end of the group, and the end is the
// front: a layer appended later covers the earlier ones.
void append(kt_obj_t group, kt_obj_t layer) {
    common_hal_displayio_group_insert(displayio_group_native(group),
                                      common_hal_displayio_group_get_len(displayio_group_native(group)), layer);
}

// Fills area as a refresh piece: zeroed mask and buffer.
bool fill(kt_obj_t group, const _displayio_colorspace_t *cs, displayio_area_t area, std::vector<uint16_t> *pixels) {
    // The mask needs one bit per pixel and the buffer two bytes per pixel, both rounded up with a
    // word to spare: 32 pixels take 2 mask words and 17 buffer words. The vectors start zeroed, so
    // no pixel counts as claimed. Reading the buffer back as 16-bit values ties this helper to
    // depth 16.
    size_t n = displayio_area_size(&area);
    std::vector<uint32_t> mask(n / 32 + 1), buffer((n + 1) / 2 + 1);
    bool covered = displayio_group_fill_area(displayio_group_native(group), cs, &area, mask.data(), buffer.data());
    pixels->assign((uint16_t *)buffer.data(), (uint16_t *)buffer.data() + n);
    return covered;
}

} // namespace

TEST_F(Compositor, BackLayerIsNeverAskedOnceTheFrontCoversThePiece) {
    _displayio_colorspace_t cs = {};
    cs.depth = 16;
    kt_obj_t group = new_group();
    kt_obj_t back = new_counting_layer({0, 0, 10, 8, nullptr});
    kt_obj_t front = new_opaque_grid(8, 8);
    append(group, back);
    append(group, front);
    std::vector<uint16_t> pixels;
    EXPECT_TRUE(fill(group, &cs, {0, 0, 8, 4, nullptr}, &pixels));
    // The second piece starts away from the grid's corner, so coverage is tested for an offset
    // piece as well.
    EXPECT_TRUE(fill(group, &cs, {2, 4, 8, 8, nullptr}, &pixels));
    EXPECT_EQ(layer_of(back)->fill_calls, 0);
    // Partly beyond the front grid: the back layer is asked, and shows only where uncovered.
    EXPECT_TRUE(fill(group, &cs, {6, 0, 10, 1, nullptr}, &pixels));
    EXPECT_EQ(layer_of(back)->fill_calls, 1);
    // Columns 6 and 7 come from the front grid, columns 8 and 9 from the back layer. The back
    // layer spans all four, so the two zeros also show that it respected the mask.
    EXPECT_EQ(pixels, (std::vector<uint16_t>{0, 0, 0x1234, 0x1234}));
    // A hidden grid no longer covers anything, so the back layer shows through where the grid had
    // stopped the walk.
    common_hal_displayio_tilegrid_set_hidden(displayio_tilegrid_native(front), true);
    EXPECT_TRUE(fill(group, &cs, {0, 0, 2, 1, nullptr}, &pixels));
    EXPECT_EQ(pixels, (std::vector<uint16_t>{0x1234, 0x1234}));
}

TEST_F(Compositor, ProtocolLayerBelongsToOneGroupAndUncoversItsAreaWhenRemoved) {
    kt_obj_t first = new_group(), second = new_group();
    kt_obj_t layer = new_counting_layer({3, 4, 9, 7, nullptr});
    append(first, layer);
    // The second group must refuse the layer while the first still holds it. The result is the
    // raised exception object, or KT_OBJ_NULL if nothing was raised.
    kt_obj_t raised = kt_test_catch([&] { append(second, layer); });
    ASSERT_NE(raised, KT_OBJ_NULL);
    EXPECT_TRUE(kt_obj_is_exact_type(raised, &kt_type_ValueError));
    displayio_group_t *g = displayio_group_native(first);
    common_hal_displayio_group_pop(g, 0);
    EXPECT_FALSE(layer_of(layer)->in_group);
    // The layer is gone by now, so the group itself must remember the uncovered area until
    // finish_refresh drops it.
    const displayio_area_t *areas = displayio_group_get_refresh_areas(g, nullptr);
    ASSERT_NE(areas, nullptr);
    EXPECT_EQ(areas->next, nullptr);
    EXPECT_TRUE(displayio_area_equal(areas, &layer_of(layer)->area));
    displayio_group_finish_refresh(g);
    EXPECT_EQ(displayio_group_get_refresh_areas(g, nullptr), nullptr);
    // There is no catch here: if the pop had left the layer marked as a member, this append would
    // raise as the earlier one did.
    append(second, layer);
}

// Three pixel values packed into bytes, for every sub-byte arrangement.
TEST(PixelStore, PacksAlongRowsOrDownColumnsInEitherBitOrder) {
    struct {
        uint8_t depth;
        bool share_row, reverse;
        std::vector<uint8_t> bytes;
    } cases[] = {
        // A 4-pixel-wide area: value 1 at (0, 0), 2 at (1, 0) and 3 at (0, 1), cut to the depth.
        {1, true, false, {0x11, 0, 0, 0}},
        {1, true, true, {0x88, 0, 0, 0}},
        {1, false, false, {0x03, 0, 0, 0}},
        {1, false, true, {0xC0, 0, 0, 0}},
        {2, true, false, {0x09, 0x03, 0, 0}},
        {2, false, true, {0x70, 0x80, 0, 0}},
        {4, true, true, {0x12, 0x00, 0x30, 0x00}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << (int)c.depth << " share_row " << c.share_row << " reverse "
                                        << c.reverse);
        _displayio_colorspace_t cs = {};
        cs.depth = c.depth;
        cs.pixels_in_byte_share_row = c.share_row;
        cs.reverse_pixels_in_byte = c.reverse;
        uint32_t buffer[4] = {};
        // The last value is the width of the area, which turns a linear offset into a row and
        // column. With width 4, offset 4 is pixel (0, 1). At depth 2 along rows, values 1 and 2
        // share byte 0 as 1 | 2 << 2 = 0x09, and value 3 goes to byte 1.
        pixel_store_t store = {&cs, buffer, 4};
        store(0, 1);
        store(1, 2);
        store(4, 3);
        std::vector<uint8_t> got((uint8_t *)buffer, (uint8_t *)buffer + c.bytes.size());
        EXPECT_EQ(got, c.bytes);
    }
}

TEST_F(Compositor, FillKeepsAllBitsOfWideValuesAndSetsRowPadding) {
    displayio_bitmap_t wide = {};
    // The type is set by hand because the record lives on the stack and was not allocated as an
    // object.
    wide.base.type = &displayio_bitmap_type;
    uint32_t words[6] = {};
    common_hal_displayio_bitmap_construct_from_buffer(&wide, 3, 2, 32, words, false);
    common_hal_displayio_bitmap_fill(&wide, 0xDEADBEEF);
    EXPECT_EQ(common_hal_displayio_bitmap_get_pixel(&wide, 2, 1), 0xDEADBEEFu);
    // At 32 bits a pixel takes one word, so pixel (2, 1) of a three-wide bitmap is word 1 * 3 + 2
    // = 5 of the caller's own buffer.
    EXPECT_EQ(words[5], 0xDEADBEEFu);

    displayio_bitmap_t narrow = {};
    narrow.base.type = &displayio_bitmap_type;
    uint32_t packed[4] = {};
    common_hal_displayio_bitmap_construct_from_buffer(&narrow, 33, 2, 1, packed, false);
    // Rows are whole words: 33 one-bit pixels need two, which leaves 31 bits of padding in each
    // row. The loop below expects the fill to set those bits too.
    EXPECT_EQ(narrow.stride, 2);
    common_hal_displayio_bitmap_fill(&narrow, 1);
    for (uint32_t w : packed) {
        EXPECT_EQ(w, 0xFFFFFFFFu);
    }
    // The first pixel of a byte is its most significant bit.
    common_hal_displayio_bitmap_fill(&narrow, 0);
    common_hal_displayio_bitmap_set_pixel(&narrow, 0, 0, 1);
    common_hal_displayio_bitmap_set_pixel(&narrow, 15, 0, 1);
    // Pixel 0 is bit 7 of byte 0 (0x80) and pixel 15 is bit 0 of byte 1 (0x01). Read as a
    // little-endian word, the two bytes give 0x0180.
    EXPECT_EQ(packed[0], 0x00000180u);
}

namespace {

// A grid of cells over a bitmap of one-pixel tiles whose colours are the tile numbers (in
// the blue field of RGB565).
kt_obj_t numbered_grid(int cells_across, int cells_down, int tiles) {
    kt_obj_t size[] = {kt_obj_new_small_int(tiles), kt_obj_new_small_int(1), kt_obj_new_small_int(tiles)};
    kt_obj_t bitmap = kt_call_function_n_kw(KT_OBJ_FROM_PTR(&displayio_bitmap_type), 3, 0, size);
    kt_obj_t palette = kt_call_function_1(KT_OBJ_FROM_PTR(&displayio_palette_type), kt_obj_new_small_int(tiles));
    for (int i = 0; i < tiles; ++i) {
        common_hal_displayio_bitmap_set_pixel((displayio_bitmap_t *)KT_OBJ_TO_PTR(bitmap), (int16_t)i, 0, (uint32_t)i);
        // Blue keeps its top five bits in RGB565, so the shift by 3 makes tile i come out as pixel
        // value i. This holds up to tile 31; larger grids are good for reading tile numbers, not
        // colours.
        common_hal_displayio_palette_set_color((displayio_palette_t *)KT_OBJ_TO_PTR(palette), (uint32_t)i,
                                               (uint32_t)(i << 3)); // blue i in RGB565
    }
    kt_obj_t args[] = {bitmap,
                       kt_obj_new_qstr(KT_QSTR_pixel_shader), palette,
                       kt_obj_new_qstr(KT_QSTR_width), kt_obj_new_small_int(cells_across),
                       kt_obj_new_qstr(KT_QSTR_height), kt_obj_new_small_int(cells_down),
                       kt_obj_new_qstr(KT_QSTR_tile_width), kt_obj_new_small_int(1)};
    kt_obj_t grid = kt_call_function_n_kw(KT_OBJ_FROM_PTR(&displayio_tilegrid_type), 1, 4, args);
    // Cells are numbered along rows and the tile numbers repeat: five cells over three tiles hold
    // 0, 1, 2, 0, 1.
    for (int i = 0; i < cells_across * cells_down; ++i) {
        common_hal_displayio_tilegrid_set_tile(displayio_tilegrid_native(grid), (uint16_t)(i % cells_across),
                                               (uint16_t)(i / cells_across), (uint16_t)(i % tiles));
    }
    return grid;
}

} // namespace

TEST_F(Compositor, TopLeftTileWrapsRoundTheMap) {
    _displayio_colorspace_t cs = {};
    cs.depth = 16;
    kt_obj_t group = new_group();
    kt_obj_t grid = numbered_grid(3, 1, 3);
    append(group, grid);
    // The map holds tiles 0, 1, 2. Starting at cell 1, the third column would be cell 3, which
    // wraps to cell 0.
    common_hal_displayio_tilegrid_set_top_left(displayio_tilegrid_native(grid), 1, 0);
    std::vector<uint16_t> pixels;
    fill(group, &cs, {0, 0, 3, 1, nullptr}, &pixels);
    EXPECT_EQ(pixels, (std::vector<uint16_t>{1, 2, 0}));
}

// The cases fit a limit of four bytes. Up to 256 tiles a cell needs one byte, so four cells fit
// and five do not; with 300 tiles it needs two, so two cells fit and three do not.
TEST_F(Compositor, SmallTileMapsLiveInTheGridRecord) {
    struct {
        int across, down, tiles;
        bool inline_map;
    } cases[] = {{4, 1, 3, true}, {5, 1, 3, false}, {2, 1, 300, true}, {3, 1, 300, false}};
    for (const auto &c : cases) {
        displayio_tilegrid_t *grid = displayio_tilegrid_native(numbered_grid(c.across, c.down, c.tiles));
        EXPECT_EQ(grid->inline_tiles, c.inline_map) << c.across << " cells of " << c.tiles << " tiles";
        // Reading the last cell checks the far end of either kind of storage: for five cells of
        // three tiles it holds 4 % 3 = 1.
        EXPECT_EQ(common_hal_displayio_tilegrid_get_tile(grid, (uint16_t)(c.across - 1), 0),
                  (uint16_t)((c.across - 1) % c.tiles));
    }
}
