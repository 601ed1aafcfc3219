# TileGrid, Group and TilePaletteMapper as a program sees them: construction checks, cells,
# properties, the list operations and membership rules.
import displayio
import tilepalettemapper
from check import delete, done, equal, raises, store

bitmap = displayio.Bitmap(6, 4, 4)
palette = displayio.Palette(4)
grid = displayio.TileGrid(bitmap, pixel_shader=palette, width=3, height=2, tile_width=2, tile_height=2, x=-5, y=7)
equal((grid.width, grid.height, grid.tile_width, grid.tile_height, grid.x, grid.y), (3, 2, 2, 2, -5, 7), "sizes")
equal(displayio.TileGrid(bitmap, pixel_shader=palette).tile_width, 6, "tile size 0 is the whole bitmap")
raises(TypeError, "bitmap", displayio.TileGrid, palette, pixel_shader=palette)
raises(TypeError, "pixel_shader", displayio.TileGrid, bitmap, pixel_shader=bitmap)
raises(TypeError, "pixel_shader", lambda: displayio.TileGrid(bitmap))
raises(ValueError, "width", displayio.TileGrid, bitmap, pixel_shader=palette, tile_width=4)
raises(ValueError, "height", displayio.TileGrid, bitmap, pixel_shader=palette, tile_height=3)
raises(ValueError, "width", displayio.TileGrid, bitmap, pixel_shader=palette, width=0)
raises(ValueError, "height", displayio.TileGrid, bitmap, pixel_shader=palette, height=0)
raises(ValueError, "default_tile", displayio.TileGrid, bitmap, pixel_shader=palette, tile_width=2, default_tile=3)
raises(ValueError, "x", displayio.TileGrid, bitmap, pixel_shader=palette, x=40000)

equal([grid[i] for i in range(6)], [0] * 6, "cells start with the default tile")
grid[1, 1] = 2
grid[2] = 1
equal((grid[4], grid[(2, 0)]), (2, 1), "index row by row, pair as (x, y)")
raises(ValueError, "tile", store, grid, 0, 6)
raises(IndexError, "tile index", lambda: grid[6])
raises(IndexError, "tile index", lambda: grid[3, 0])
raises(NotImplementedError, "", lambda: grid[0:2])
raises(TypeError, "", delete, grid, 0)
raises(TypeError, "", store, grid, 0, None)

equal((grid.contains((-5, 7, 0)), grid.contains((0, 10, 0)), grid.contains((1, 7, 0)), grid.contains((-6, 7, 0))),
      (True, True, False, False), "contains")
grid.bitmap = displayio.Bitmap(6, 4, 2)
raises(ValueError, "", setattr, grid, "bitmap", displayio.Bitmap(6, 5, 2))
raises(TypeError, "pixel_shader", setattr, grid, "pixel_shader", 5)
grid.pixel_shader = displayio.ColorConverter()
for name in ("flip_x", "flip_y", "transpose_xy", "hidden"):
    setattr(grid, name, True)
    equal(getattr(grid, name), True, name)

# Groups.
group = displayio.Group(scale=2, x=3, y=-4)
equal((group.scale, group.x, group.y, len(group), bool(group)), (2, 3, -4, 0, False), "a new group")
raises(ValueError, "scale", displayio.Group, scale=0)
raises(ValueError, "scale", setattr, group, "scale", 0)
raises(TypeError, "", lambda: displayio.Group(2))
layers = [displayio.TileGrid(bitmap, pixel_shader=palette) for _ in range(4)]
group.append(layers[0])
group.insert(1, layers[1])
group.insert(0, layers[2])
group.insert(-1, layers[3])
equal(list(group), [layers[2], layers[0], layers[3], layers[1]], "insert like a list")
equal((group.index(layers[3]), group[-1] is layers[1], len(group)), (2, True, 4), "index, negative index, len")
equal(group.pop() is layers[1], True, "pop takes the last")
equal(group.pop(0) is layers[2], True, "pop by index")
group.remove(layers[0])
equal(list(group), [layers[3]], "remove")
raises(ValueError, "", group.remove, layers[0])
raises(ValueError, "", group.index, layers[0])
raises(IndexError, "", group.pop, 5)
group[0] = layers[0]
equal(list(group), [layers[0]], "replace by index")
layers[3].x = 1
group.append(layers[3])  # it left the group when replaced
del group[0]
equal(list(group), [layers[3]], "delete by index")
raises(NotImplementedError, "", lambda: group[0:1])

other = displayio.Group()
raises(ValueError, "group", other.append, layers[3])
raises(ValueError, "", group.append, "a layer")
raises(ValueError, "", group.append, group)
other.append(group)
raises(ValueError, "", group.append, other)


class Sprite(displayio.TileGrid):
    def __init__(self):
        super().__init__(bitmap, pixel_shader=palette, x=9)


sprite = Sprite()
other.append(sprite)
equal((other[1] is sprite, sprite.x, other.index(sprite)), (True, 9, 1), "a subclass of TileGrid is a layer")


class Layer(displayio.Group):
    pass


nested = Layer(scale=3)
other.append(nested)
nested.append(displayio.TileGrid(bitmap, pixel_shader=palette))
sprite.flip_x = True
equal((nested.scale, len(nested), nested[0].tile_width, sprite.flip_x, sprite[0]), (3, 1, 6, True, 0),
      "a subclass of Group is a layer")

# Tile palette mappers.
mapper = tilepalettemapper.TilePaletteMapper(palette, 3)
equal((mapper.width, mapper.height, mapper.tilegrid, mapper.pixel_shader is palette), (0, 0, None, True), "unbound")
raises(IndexError, "", lambda: mapper[0])
mapped = displayio.TileGrid(bitmap, pixel_shader=mapper, width=2, height=3, tile_width=3, tile_height=2)
equal((mapper.width, mapper.height, mapper.tilegrid is mapped), (2, 3, True), "bound to the grid")
equal(mapper[5], (0, 1, 2), "a palette mapping starts as the identity")
mapper[1, 2] = [3]
equal(mapper[5], (3, 1, 2), "only the given entries change")
raises(ValueError, "mapping_length", store, mapper, 0, [0, 0, 0, 0])
raises(ValueError, "mapping_value", store, mapper, 0, [4])
raises(TypeError, "mapping_value", store, mapper, 0, ["0"])
raises(TypeError, "", store, mapper, 0, (1,))
raises(TypeError, "", delete, mapper, 0)
raises(RuntimeError, "", displayio.TileGrid, bitmap, pixel_shader=mapper)
raises(TypeError, "pixel_shader", tilepalettemapper.TilePaletteMapper, bitmap, 2)
converted = tilepalettemapper.TilePaletteMapper(displayio.ColorConverter(), 2)
displayio.TileGrid(bitmap, pixel_shader=converted)
equal(converted[0], (0, 0), "a converter mapping starts at 0")
converted[0] = [0xFFFFFF]
raises(ValueError, "mapping_value", store, converted, 0, [0x1000000])

done()
