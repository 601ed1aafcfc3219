# What a refresh redraws: the six cases of a tile grid's areas, hiding, removal, pruning of
# contained rectangles, moves of nested scaled groups, and sorting.
import displayio
import hostframe
import tilepalettemapper
from check import done, equal

W = 40


def solid(width, height, colour=0xFFFFFF, tiles=1):
    bitmap = displayio.Bitmap(width * tiles, height, 2)
    palette = displayio.Palette(2)
    palette[0] = colour
    return bitmap, palette


def frame_with(*layers, scale=1):
    frame = hostframe.Frame(W, W)
    group = displayio.Group(scale=scale)
    for layer in layers:
        group.append(layer)
    frame.root_group = group
    equal(frame.refresh(), [(0, 0, W, W)], "the first refresh draws the whole frame")
    equal(frame.refresh(), [], "nothing changed, nothing drawn")
    return frame, group


def rgb565(c):
    return (c >> 19, (c >> 10) & 63, (c & 255) >> 3)


def rgb565_at(frame, x, y):
    p = frame.pixels()
    i = (y * W + x) * 3
    return (p[i] >> 3, p[i + 1] >> 2, p[i + 2] >> 3)


# A one-cell grid over a one-tile bitmap redraws the changed pixels only, scaled and placed.
bitmap, palette = solid(4, 4)
grid = displayio.TileGrid(bitmap, pixel_shader=palette, x=1, y=1)
inner = displayio.Group(scale=2, x=1, y=2)
inner.append(grid)
frame, root = frame_with(inner)
bitmap[1, 2] = 1
equal(frame.refresh(), [(5, 8, 7, 10)], "one pixel of a one-tile grid, at scale 2")
grid.flip_x = True
frame.refresh()
bitmap[1, 2] = 0
equal(frame.refresh(), [(7, 8, 9, 10)], "the same pixel of the flipped grid")

# Moving: the union of old and new when it is at most twice the grid's (unscaled) pixel area,
# else the new and the old area apart.
grid.x = 2
equal(frame.refresh(), [(5, 4, 13, 12), (3, 4, 11, 12)], "at scale 2 even a one-pixel move gives two")
loose_bitmap, loose_palette = solid(4, 4)
loose = displayio.TileGrid(loose_bitmap, pixel_shader=loose_palette, x=20, y=20)
root.append(loose)
frame.refresh()
loose.x = 21
equal(frame.refresh(), [(20, 20, 25, 24)], "a one-pixel move at scale 1")
root.remove(loose)
frame.refresh()
grid.x = 15
equal(frame.refresh(), [(31, 4, 39, 12), (5, 4, 13, 12)], "a far move: the new area, then the old")

# Hiding erases once; showing draws again.
grid.hidden = True
equal(frame.refresh(), [(31, 4, 39, 12)], "hiding erases what was drawn")
equal(frame.refresh(), [], "while hidden, nothing more")
grid.hidden = False
equal(frame.refresh(), [(31, 4, 39, 12)], "shown again")
inner.hidden = True
equal(frame.refresh(), [(31, 4, 39, 12)], "a hidden group erases its grids once")
equal(frame.refresh(), [], "and then stays quiet")
inner.hidden = False
frame.refresh()

# A bitmap of several tiles: any change redraws the whole grid.
tiles, palette = solid(2, 2, tiles=3)
multi = displayio.TileGrid(tiles, pixel_shader=palette, width=2, height=1, tile_width=2, tile_height=2, x=20, y=30)
root.append(multi)
frame.refresh()
tiles[5, 1] = 1
equal(frame.refresh(), [(20, 30, 24, 32)], "one pixel of a three-tile bitmap")
multi[1] = 2
equal(frame.refresh(), [(22, 30, 24, 32)], "a changed cell")
palette[0] = 0xFF0000
equal(frame.refresh(), [(20, 30, 24, 32)], "a changed palette colour")
palette[0] = 0xFF0000
equal(frame.refresh(), [], "the same colour again changes nothing")

# Removal uncovers the layer's last drawn area.
root.remove(multi)
equal(frame.refresh(), [(20, 30, 24, 32)], "removal uncovers")
equal(rgb565_at(frame, 21, 31), (0, 0, 0), "uncovered to the background")

# A rectangle inside another is not redrawn twice.
big_bitmap, big_palette = solid(16, 16, 0x00FF00)
big = displayio.TileGrid(big_bitmap, pixel_shader=big_palette)
small_bitmap, small_palette = solid(2, 2, 0x0000FF)
small = displayio.TileGrid(small_bitmap, pixel_shader=small_palette, x=3, y=3)
frame, root = frame_with(big, small)
big.flip_y = True
small_bitmap[0, 0] = 1
equal(frame.refresh(), [(0, 0, 16, 16)], "the contained rectangle is dropped")

# Moving a group inside a scaled group moves it by the outer scale (it jumped by one scale
# step before: the move was divided by the total scale).
mover_bitmap, mover_palette = solid(2, 2, 0xFF00FF)
mover = displayio.TileGrid(mover_bitmap, pixel_shader=mover_palette)
middle = displayio.Group()
middle.append(mover)
outer = displayio.Group(scale=2)
outer.append(middle)
frame, root = frame_with(outer)
middle.x = 3
equal(frame.refresh(), [(6, 0, 10, 4), (0, 0, 4, 4)], "moved by 3 at scale 2")
equal((rgb565_at(frame, 6, 0), rgb565_at(frame, 5, 0)), ((31, 0, 31), (0, 0, 0)), "drawn at 6")
middle.x = 1
middle.y = 2
frame.refresh()
equal((rgb565_at(frame, 2, 4), rgb565_at(frame, 2, 3)), ((31, 0, 31), (0, 0, 0)), "moved back and down")
outer.scale = 3
frame.refresh()
equal((rgb565_at(frame, 8, 11), rgb565_at(frame, 9, 12), rgb565_at(frame, 2, 5)), ((31, 0, 31), (0, 0, 0), (0, 0, 0)),
      "a new outer scale places the inner group anew")

# Sorting changes which layer shows where they overlap: the covered area is redrawn.
red, red_palette = solid(4, 4, 0xFF0000)
blue, blue_palette = solid(4, 4, 0x0000FF)
frame, root = frame_with(displayio.TileGrid(red, pixel_shader=red_palette),
                         displayio.TileGrid(blue, pixel_shader=blue_palette, x=2))
equal(rgb565_at(frame, 3, 0), (0, 0, 31), "blue in front")
root.sort(key=lambda layer: -layer.x)
equal(frame.refresh(), [(0, 0, 6, 4)], "sorting redraws what the layers cover")
equal(rgb565_at(frame, 3, 0), (31, 0, 0), "red in front")

# A mapper's changed cell is that cell only; a bitmap of 300 tiles is indexed in full.
values = displayio.Bitmap(300, 1, 300)
colours = displayio.Palette(300)
for i in range(300):
    values[i] = i
    colours[i] = i * 0x10101 & 0xFFFFFF
mapper = tilepalettemapper.TilePaletteMapper(colours, 300)
many = displayio.TileGrid(values, pixel_shader=mapper, width=3, height=2, tile_width=1, tile_height=1, x=5, y=5)
frame, root = frame_with(many, scale=2)
many[1] = 299
frame.refresh()
equal(rgb565_at(frame, 12, 10), rgb565(colours[299]), "tile 299 of 300")
mapper[2, 1] = [7]
equal(frame.refresh(), [(14, 12, 16, 14)], "a mapping change redraws its cell")
equal(rgb565_at(frame, 14, 12), rgb565(colours[7]), "mapped value 0 to 7")

done()
