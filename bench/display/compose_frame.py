# A typical screen composed again and again into a 320x240 RGB565 frame: a full-screen
# background bitmap (16 colours), a palette-mapped sprite sheet of 16 tiles shown as a 6x4
# grid, and a 20-character text label at scale 2 with a transparent background. Run by
# instructions_per_pixel.py under callgrind; `ketch compose_frame.py [FRAMES]` on its own
# composes the frames and prints a checksum.
import random
import sys

import bitmaptools
import displayio
import hostframe
import tilepalettemapper

FRAMES = int(sys.argv[1]) if len(sys.argv) > 1 else 10
random.seed(320240)


def palette_of(count, transparent=()):
    palette = displayio.Palette(count)
    for i in range(count):
        palette[i] = random.randrange(0x1000000)
    for i in transparent:
        palette.make_transparent(i)
    return palette


def random_bitmap(width, height, count):
    bitmap = displayio.Bitmap(width, height, count)
    for i in range(width * height):
        bitmap[i] = random.randrange(count)
    return bitmap


# The background: a 16x16 pattern repeated over the screen.
background = displayio.Bitmap(320, 240, 16)
pattern = random_bitmap(16, 16, 16)
for y in range(0, 240, 16):
    for x in range(0, 320, 16):
        bitmaptools.blit(background, pattern, x, y)
screen = displayio.Group()
screen.append(displayio.TileGrid(background, pixel_shader=palette_of(16)))

# Sprites: 16 tiles of 16x16 from one sheet, each cell with its own colour mapping.
sheet = random_bitmap(64, 64, 16)
mapper = tilepalettemapper.TilePaletteMapper(palette_of(16, transparent=(0,)), 16)
sprites = displayio.TileGrid(sheet, pixel_shader=mapper, width=6, height=4, tile_width=16, tile_height=16, x=100,
                             y=80)
for i in range(24):
    sprites[i] = i % 16
    mapper[i] = [0] + [random.randrange(1, 16) for _ in range(15)]
screen.append(sprites)

# A text label: 1-bit glyphs of 6x12 from a 95-glyph strip, drawn at scale 2.
font = random_bitmap(570, 12, 2)
label = displayio.TileGrid(font, pixel_shader=palette_of(2, transparent=(0,)), width=20, height=1, tile_width=6,
                           tile_height=12)
for i in range(20):
    label[i] = random.randrange(95)
caption = displayio.Group(scale=2, x=20, y=200)
caption.append(label)
screen.append(caption)

frame = hostframe.Frame(320, 240)
frame.root_group = screen
for _ in range(FRAMES):
    frame.refresh(full=True)
pixels = frame.pixels()
print(FRAMES, "frames, checksum", sum(pixels[i] for i in range(0, len(pixels), 97)))
