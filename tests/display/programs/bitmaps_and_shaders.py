# Bitmap, Palette, ColorConverter and Colorspace as a program sees them: construction rules,
# pixel access, errors, dirty marking and the buffer protocol.
import displayio
from check import delete, done, equal, fail, raises, store

# Bits per value: the first of 1, 2, 4, 8, 16 that holds value_count values.
for count, bits in ((1, 1), (2, 1), (3, 2), (5, 4), (16, 4), (17, 8), (256, 8), (257, 16), (65536, 16)):
    equal(displayio.Bitmap(3, 3, count).bits_per_value, bits, "bits for %d values" % count)
raises(ValueError, "value_count", displayio.Bitmap, 1, 1, 0)
raises(ValueError, "value_count", displayio.Bitmap, 1, 1, 65537)
raises(ValueError, "width", displayio.Bitmap, 32768, 1, 2)
raises(ValueError, "height", displayio.Bitmap, 1, -1, 2)
raises(TypeError, "", displayio.Bitmap, 1, 1)
raises(TypeError, "keyword", lambda: displayio.Bitmap(1, 1, value_count=2))

b = displayio.Bitmap(10, 1, 2)
b[0] = 1
b[7] = 1
equal(bytes(memoryview(b)), b"\x81\x00\x00\x00", "first pixel in the most significant bit")
equal(len(bytes(memoryview(displayio.Bitmap(33, 1, 2)))), 8, "33 one-bit pixels take two words")
b = displayio.Bitmap(4, 3, 16)
b[2, 1] = 9
equal(b[6], 9, "index counts row by row")
equal(b[(2, 1)], 9, "a pair is (x, y)")
raises(IndexError, "index", lambda: b[12])
raises(IndexError, "index", lambda: b[-1])
raises(IndexError, "x", lambda: b[(4, 0)])
raises(IndexError, "y", lambda: b[(0, 3)])
raises(ValueError, "value", store, b, 0, 16)
raises(ValueError, "value", store, b, 0, -1)
raises(NotImplementedError, "", lambda: b[slice(0, 2)])
raises(AttributeError, "", store, b, 0, None)
raises(TypeError, "", delete, b, 0)
b.fill(5)
equal([b[i] for i in range(12)], [5] * 12, "fill sets every pixel")
raises(ValueError, "value", b.fill, 16)

# The buffer protocol: the whole storage, in elements of the bitmap's size.
wide = displayio.Bitmap(3, 2, 300)
view = memoryview(wide)
equal(len(view), 8, "16-bit storage seen as 'H' elements, rows padded to a word")
wide[1, 1] = 500
equal(view[5], 500, "the view shares the storage")
equal(len(memoryview(displayio.Bitmap(3, 2, 17))), 8, "8-bit storage as bytes, a word per row")

# Deinitialised, and empty bitmaps, raise the same error on every use.
for gone in (displayio.Bitmap(0, 0, 2), displayio.Bitmap(2, 2, 2)):
    gone.deinit()
    for use in (lambda: gone.width, lambda: gone[0], lambda: gone.fill(0), lambda: gone.dirty()):
        raises(ValueError, "deinit", use)

# Palettes.
p = displayio.Palette(4)
equal(list(p), [0, 0, 0, 0], "slots start black")
p[0] = (255, 0, 0)
p[1] = bytes((255, 0, 0, 0))
p[2] = 0xFF0000
p[-1] = bytearray((1, 2, 3))
equal(list(p), [0xFF0000, 0xFF0000, 0xFF0000, 0x010203], "tuples, 4 bytes, ints and bytearrays")
equal((len(p), bool(displayio.Palette(1)), p[-1]), (4, True, 0x010203), "len, truth, negative index")
raises(TypeError, "", store, p, 0, 0x1000000)
raises(TypeError, "", store, p, 0, -1)
raises(TypeError, "", store, p, 0, 1.5)
raises(ValueError, "", store, p, 0, bytes(2))
raises(ValueError, "", store, p, 0, (1, 2, 3, 4, 5))
import array
raises(ValueError, "", store, p, 0, array.array("H", (1, 2, 3)))
raises(IndexError, "", lambda: p[4])
raises(ValueError, "color_count", displayio.Palette, 0)
raises(ValueError, "color_count", displayio.Palette, 32768)
p.make_transparent(2)
equal((p.is_transparent(2), p.is_transparent(1)), (True, False), "transparency per slot")
p.make_opaque(2)
equal(p.is_transparent(2), False, "opaque again")
raises(ValueError, "palette_index", p.make_transparent, 4)
raises(TypeError, "palette_index", p.is_transparent, "0")
equal(displayio.Palette(2, dither=True).dither, True, "dither keyword")

# Colour converters.
c = displayio.ColorConverter()
equal(c.convert(0xFF8040), (31 << 11) | (32 << 5) | 8, "RGB888 to RGB565")
equal(displayio.ColorConverter(input_colorspace=displayio.Colorspace.L8).convert(0x80), 0x8410, "grey level")
equal(displayio.ColorConverter(input_colorspace=displayio.Colorspace.RGB555).convert(0x7FFF), 0xFFFF, "555 white")
c.make_transparent(0x123456)
equal(c.convert(0x123456), 0, "the transparent colour converts to 0")
raises(RuntimeError, "transparent", c.make_transparent, 0x654321)
c.make_opaque(0)
c.make_transparent(0x654321)
raises(TypeError, "input_colorspace", displayio.ColorConverter, input_colorspace=1)
raises(TypeError, "", lambda: displayio.ColorConverter(True))
raises(TypeError, "color", c.convert, "red")
equal(repr(displayio.Colorspace.RGB565_SWAPPED), "displayio.ColorSpace.RGB565_SWAPPED", "members print as ColorSpace")

done()
