// The format conversion: colour measures at their boundaries, decoding of the input colour
// spaces, the e-paper rules, and the conversion caches of palettes and converters.

#include <gtest/gtest.h>

#include "shared-module/displayio/ColorConverter.h"
#include "shared-module/displayio/Palette.h"
#include "shared-module/displayio/colorspace.h"

namespace {

// The components are not masked, so a value above 255 would spill into the component above it.
uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return r << 16 | g << 8 | b; }

// Converts one colour without dithering, with every position field at zero. The output starts as
// 0xDEAD and opaque, so a conversion that stores no pixel or clears the flag can be told from one
// that succeeds.
uint32_t convert(const _displayio_colorspace_t &cs, uint32_t color, bool *opaque = nullptr) {
    displayio_input_pixel_t input = {color, 0, 0, 0, 0, 0};
    displayio_output_pixel_t output = {0xDEAD, true};
    displayio_convert_color(&cs, false, &input, &output);
    if (opaque != nullptr) {
        *opaque = output.opaque;
    }
    return output.pixel;
}

// grayscale_bit is the shift that leaves the top bits of an eight-bit luma: depth 4 gives 4, so
// luma 255 becomes 15, and depth 1 gives 7. From depth 8 upwards it is 0, because the subtraction
// would drop below zero for the deeper formats. The other fields stay zero until a test sets them.
_displayio_colorspace_t depth(uint8_t bits) {
    _displayio_colorspace_t cs = {};
    cs.depth = bits;
    cs.grayscale_bit = (uint8_t)(bits < 8 ? 8 - bits : 0);
    return cs;
}

} // namespace

// Each colour sits on one side of a boundary of the six- or seven-colour hue table.
TEST(ColorMeasures, HuesOnBothSidesOfEveryTableBoundary) {
    // The hue circle has 240 steps, 40 for each sixth. Red 255 with green 63 gives 63 * 40 / 255 =
    // 9, and green 64 gives 10, which is already the next table entry. The step from 30 to 31
    // changes only the seven-colour result.
    struct {
        uint32_t color;
        uint8_t hue, six, seven;
    } cases[] = {
        {rgb(255, 0, 0), 0, 3, 4},      {rgb(255, 63, 0), 9, 3, 4},     {rgb(255, 64, 0), 10, 2, 6},
        {rgb(255, 192, 0), 30, 2, 6},   {rgb(255, 198, 0), 31, 2, 5},   {rgb(255, 255, 0), 40, 2, 5},
        {rgb(114, 255, 0), 62, 2, 5},   {rgb(108, 255, 0), 63, 6, 2},   {rgb(0, 255, 0), 80, 6, 2},
        {rgb(0, 255, 255), 120, 6, 2},  {rgb(0, 216, 255), 126, 6, 2},  {rgb(0, 210, 255), 127, 5, 3},
        {rgb(0, 0, 255), 160, 5, 3},    {rgb(255, 0, 255), 200, 5, 3},  {rgb(255, 0, 185), 211, 5, 3},
        {rgb(255, 0, 180), 212, 3, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.color);
        EXPECT_EQ(displayio_colorconverter_compute_hue(c.color), c.hue);
        EXPECT_EQ(displayio_colorconverter_compute_sixcolor(c.color), c.six);
        EXPECT_EQ(displayio_colorconverter_compute_sevencolor(c.color), c.seven);
    }
}

// The weights can be read off the results: 19 for red, 182 for green and 54 for blue. They add up
// to 255, so white comes out at exactly 255 and a luma always fits in eight bits.
TEST(ColorMeasures, LumaWeighsBlueAboveRedAndGreyGoesByLuma) {
    EXPECT_EQ(displayio_colorconverter_compute_luma(rgb(255, 0, 0)), 19);
    EXPECT_EQ(displayio_colorconverter_compute_luma(rgb(0, 255, 0)), 182);
    EXPECT_EQ(displayio_colorconverter_compute_luma(rgb(0, 0, 255)), 54);
    EXPECT_EQ(displayio_colorconverter_compute_luma(rgb(255, 255, 255)), 255);
    // Below chroma 64 the table is not used: grey 0x808080 is white (1), red is not grey.
    EXPECT_EQ(displayio_colorconverter_compute_sevencolor(0x808080), 1);
    // The chroma is 100 - 60 = 40, so luma decides: (100 * 19 + 60 * 182 + 60 * 54) / 255 is about
    // 62, on the dark side.
    EXPECT_EQ(displayio_colorconverter_compute_sevencolor(rgb(100, 60, 60)), 0);
}

// Two hues are near when the shorter way round the 240 steps is at most 10. That way is 10 from 0
// to 230 and from 235 to 5, but 21 from 0 to 219.
TEST(ColorMeasures, NearnessWrapsRoundTheCircle) {
    EXPECT_TRUE(displayio_colorconverter_hue_is_near(0, 10));
    EXPECT_FALSE(displayio_colorconverter_hue_is_near(0, 11));
    EXPECT_TRUE(displayio_colorconverter_hue_is_near(0, 230));
    EXPECT_FALSE(displayio_colorconverter_hue_is_near(0, 219));
    EXPECT_TRUE(displayio_colorconverter_hue_is_near(235, 5));
}

// Swapped spaces exchange the two bytes before the fields are split, so 0x00F8 is read as 0xF800.
// The 565 spaces leave the low bits zero, so 31 becomes 0xF8, while the 555 spaces copy the high
// bits down, so 31 becomes 0xFF. L8 uses the low byte alone: 0x1280 gives 0x80 in each component.
TEST(InputColorspaces, DecodeWithAndWithoutBitReplication) {
    struct {
        displayio_colorspace_t space;
        uint32_t value, color;
    } cases[] = {
        {DISPLAYIO_COLORSPACE_RGB565, 0xFFFF, 0xF8FCF8},       {DISPLAYIO_COLORSPACE_RGB555, 0x7FFF, 0xFFFFFF},
        {DISPLAYIO_COLORSPACE_RGB565, 0xF800, 0xF80000},       {DISPLAYIO_COLORSPACE_BGR565, 0xF800, 0x0000F8},
        {DISPLAYIO_COLORSPACE_RGB565_SWAPPED, 0x00F8, 0xF80000}, {DISPLAYIO_COLORSPACE_RGB555, 0x0421, 0x080808},
        {DISPLAYIO_COLORSPACE_BGR555_SWAPPED, 0x007C, 0x0000FF}, {DISPLAYIO_COLORSPACE_L8, 0x1280, 0x808080},
        {DISPLAYIO_COLORSPACE_RGB888, 0x123456, 0x123456},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(displayio_colorconverter_convert_pixel(c.space, c.value), c.color) << (int)c.space;
    }
}

TEST(FormatConversion, EachDepthInTheOrderOfTheRules) {
    _displayio_colorspace_t rgb565 = depth(16);
    // Each component keeps its top bits: 255 >> 3 = 31, 128 >> 2 = 32 and 64 >> 3 = 8.
    EXPECT_EQ(convert(rgb565, rgb(255, 128, 64)), (31u << 11) | (32u << 5) | 8u);
    rgb565.reverse_bytes_in_word = true;
    EXPECT_EQ(convert(rgb565, rgb(255, 0, 0)), 0x00F8u);
    EXPECT_EQ(convert(depth(8), rgb(255, 255, 255)), 0xFFu);
    // Red and green keep three bits and blue two: 0x20 >> 5 = 1, 0x40 >> 5 = 2 and 0x80 >> 6 = 2.
    EXPECT_EQ(convert(depth(8), rgb(0x20, 0x40, 0x80)), (1u << 5) | (2u << 2) | 2u);
    EXPECT_EQ(convert(depth(4), rgb(200, 0, 200)), 0b1010u); // RGBD, bit 0 clear
    EXPECT_EQ(convert(depth(24), 0x123456), 0x123456u);
    _displayio_colorspace_t grey4 = depth(4);
    // The grey flag takes precedence over the RGBD packing that the same depth produced above.
    grey4.grayscale = true;
    EXPECT_EQ(convert(grey4, rgb(255, 255, 255)), 15u);
    EXPECT_EQ(convert(grey4, rgb(0, 0, 255)), 54u >> 4);
    bool opaque = true;
    convert(depth(2), rgb(1, 2, 3), &opaque); // two bits and no grey: nothing to produce
    EXPECT_FALSE(opaque);
}

// Chroma above 16 near the display's hue is the extra colour: 0 on the black-and-white plane
// (grey fields set), 1 on the colour plane.
TEST(FormatConversion, TricolorPlanesAtTheChromaBoundary) {
    _displayio_colorspace_t cs = depth(1);
    cs.tricolor = true;
    cs.tricolor_hue = 0;
    // Both colours have the display's hue 0, with chroma 16 and 17, so only the chroma limit
    // separates them.
    uint32_t reddish16 = rgb(144, 128, 128), reddish17 = rgb(145, 128, 128);
    cs.grayscale = true;
    EXPECT_EQ(convert(cs, reddish16), 1u); // not the colour: its luma 129, one bit deep
    cs.grayscale = false;
    EXPECT_EQ(convert(cs, reddish16), 0u);
    EXPECT_EQ(convert(cs, reddish17), 1u);
    EXPECT_EQ(convert(cs, rgb(0, 0, 255)), 0u); // a colour, but not the display's
    cs.grayscale = true;
    EXPECT_EQ(convert(cs, reddish17), 0u);
    EXPECT_EQ(convert(cs, rgb(255, 255, 255)), 1u);
}

TEST(FormatConversion, FourColorLetsTheFourthHueWin) {
    _displayio_colorspace_t cs = depth(2);
    cs.fourcolor = true;
    cs.tricolor_hue = 0;
    // Red has hue 0, so both the third hue 0 and the fourth hue 5 lie within 10 steps of it. Once
    // the fourth hue moves to 40 it matches yellow only, and red falls back to 2.
    cs.fourcolor_hue = 5;
    EXPECT_EQ(convert(cs, rgb(255, 255, 255)), 1u);
    EXPECT_EQ(convert(cs, rgb(255, 0, 0)), 3u); // near both: the fourth colour
    cs.fourcolor_hue = 40;
    EXPECT_EQ(convert(cs, rgb(255, 0, 0)), 2u);
    EXPECT_EQ(convert(cs, rgb(255, 255, 0)), 3u);
}

TEST(FormatConversion, DitherDependsOnTheSourcePositionOnly) {
    _displayio_colorspace_t cs = depth(16);
    displayio_output_pixel_t a = {0, true}, b = {0, true}, c = {0, true};
    // 0x85 is 133, between the five-bit levels 128 and 136, so noise can push it either way. The
    // last two fields are the source position: same_source differs from at_origin in the others
    // only.
    displayio_input_pixel_t at_origin = {0x858585, 0, 0, 0, 0, 0};
    displayio_input_pixel_t elsewhere = {0x858585, 5, 9, 0, 17, 3};
    displayio_input_pixel_t same_source = {0x858585, 40, 40, 7, 0, 0};
    displayio_convert_color(&cs, true, &at_origin, &a);
    displayio_convert_color(&cs, true, &elsewhere, &b);
    displayio_convert_color(&cs, true, &same_source, &c);
    EXPECT_NE(a.pixel, b.pixel);
    EXPECT_EQ(a.pixel, c.pixel);
    for (uint32_t i = 0; i < 2000; ++i) {
        EXPECT_LE(displayio_colorconverter_dither_noise_2(i * 7919, i), 254u);
    }
}

// E-paper converts the same output description twice per refresh with other grey fields: a
// cache keyed on the address alone would hand the first pass's values to the second.
TEST(ConversionCaches, KeyedOnTheGreyFieldsOfOneDescription) {
    _displayio_colorspace_t cs = depth(1);
    cs.tricolor = true;
    cs.grayscale = true;
    displayio_colorconverter_t converter = {};
    converter.transparent_color = DISPLAYIO_COLORCONVERTER_NO_TRANSPARENT_COLOR;
    _displayio_color_t slot = {rgb(255, 0, 0), nullptr, 0, 0, false, false};
    displayio_palette_t palette = {};
    palette.colors = &slot;
    palette.color_count = 1;
    displayio_input_pixel_t red = {rgb(255, 0, 0), 0, 0, 0, 0, 0};
    displayio_input_pixel_t index0 = {0, 0, 0, 0, 0, 0};
    displayio_output_pixel_t out = {0, true};
    displayio_colorconverter_convert(&converter, &cs, &red, &out);
    EXPECT_EQ(out.pixel, 0u);
    displayio_palette_get_color(&palette, &cs, &index0, &out);
    EXPECT_EQ(out.pixel, 0u);
    // The slot now holds this address, so the request after the grey field changes really does
    // meet a filled cache.
    EXPECT_EQ(slot.cached_colorspace, &cs);
    cs.grayscale = false; // the colour plane
    displayio_colorconverter_convert(&converter, &cs, &red, &out);
    EXPECT_EQ(out.pixel, 1u);
    displayio_palette_get_color(&palette, &cs, &index0, &out);
    EXPECT_EQ(out.pixel, 1u);
}

TEST(ConversionCaches, PaletteTransparencyAndRangeComeBeforeTheCache) {
    _displayio_colorspace_t cs = depth(16);
    _displayio_color_t slots[2] = {{0xFFFFFF, nullptr, 0, 0, false, false}, {0x0000FF, nullptr, 0, 0, false, true}};
    displayio_palette_t palette = {};
    palette.colors = slots;
    palette.color_count = 2;
    displayio_output_pixel_t out = {0, true};
    displayio_input_pixel_t index = {0, 0, 0, 0, 0, 0};
    displayio_palette_get_color(&palette, &cs, &index, &out);
    EXPECT_TRUE(out.opaque);
    EXPECT_EQ(out.pixel, 0xFFFFu);
    index.pixel = 1;
    displayio_palette_get_color(&palette, &cs, &index, &out);
    EXPECT_FALSE(out.opaque);
    // The flag is raised again because the previous call cleared it. Without this, the check on
    // index 2, one past the last entry, would prove nothing.
    out.opaque = true;
    index.pixel = 2;
    displayio_palette_get_color(&palette, &cs, &index, &out);
    EXPECT_FALSE(out.opaque);
}
