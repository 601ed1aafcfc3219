# Random changes to a random tree: after each one, what an incremental refresh leaves in the
# frame must equal a full redraw of the same tree. A change that is not reported (or reported
# in the wrong place) leaves stale pixels behind.
import random

import displayio
import hostframe
import tilepalettemapper
from check import done, fail

W, H = 48, 40


def new_grid():
    tw, th = random.randint(1, 6), random.randint(1, 6)
    across, down = random.randint(1, 3), random.randint(1, 3)
    count = random.randint(2, 8)
    bitmap = displayio.Bitmap(tw * across, th * down, count)
    for i in range(bitmap.width * bitmap.height):
        bitmap[i] = random.randrange(count)
    palette = displayio.Palette(count)
    for i in range(count):
        palette[i] = random.randrange(0x1000000)
        if random.random() < 0.2:
            palette.make_transparent(i)
    shader = palette
    if random.random() < 0.25:
        shader = tilepalettemapper.TilePaletteMapper(palette, count)
    grid = displayio.TileGrid(bitmap, pixel_shader=shader, width=random.randint(1, 4), height=random.randint(1, 4),
                              tile_width=tw, tile_height=th, x=random.randint(-8, W), y=random.randint(-8, H))
    for i in range(grid.width * grid.height):
        grid[i] = random.randrange(across * down)
    return grid


def new_group(depth):
    group = displayio.Group(scale=random.randint(1, 2), x=random.randint(-6, 20), y=random.randint(-6, 20))
    for _ in range(random.randint(1, 3)):
        group.append(new_group(depth + 1) if depth < 2 and random.random() < 0.3 else new_grid())
    return group


def walk(group, grids, groups):
    groups.append(group)
    for layer in group:
        if isinstance(layer, displayio.Group):
            walk(layer, grids, groups)
        else:
            grids.append(layer)


def change(root):
    grids, groups = [], []
    walk(root, grids, groups)
    if not grids:
        root.append(new_grid())
        return "append"
    grid = random.choice(grids)
    group = random.choice(groups)
    bitmap = grid.bitmap
    shader = grid.pixel_shader
    palette = shader.pixel_shader if isinstance(shader, tilepalettemapper.TilePaletteMapper) else shader
    what = random.randrange(16)
    if what == 0:
        bitmap[random.randrange(bitmap.width * bitmap.height)] = random.randrange(len(palette))
    elif what == 1:
        bitmap.fill(random.randrange(len(palette)))
    elif what == 2:
        grid[random.randrange(grid.width * grid.height)] = random.randrange(
            (bitmap.width // grid.tile_width) * (bitmap.height // grid.tile_height))
    elif what == 3:
        grid.x += random.randint(-9, 9)
    elif what == 4:
        grid.y += random.randint(-9, 9)
    elif what == 5:
        setattr(grid, random.choice(("flip_x", "flip_y", "transpose_xy")), random.random() < 0.5)
    elif what == 6:
        grid.hidden = not grid.hidden
    elif what == 7:
        group.x += random.randint(-7, 7)
    elif what == 8:
        group.y += random.randint(-7, 7)
    elif what == 9:
        group.scale = random.randint(1, 3)
    elif what == 10 and group is not root:
        group.hidden = not group.hidden
    elif what == 11:
        palette[random.randrange(len(palette))] = random.randrange(0x1000000)
    elif what == 12:
        index = random.randrange(len(palette))
        if palette.is_transparent(index):
            palette.make_opaque(index)
        else:
            palette.make_transparent(index)
    elif what == 13 and isinstance(shader, tilepalettemapper.TilePaletteMapper):
        shader[random.randrange(grid.width * grid.height)] = [random.randrange(len(palette))]
    elif what == 14:
        if len(group) > 0 and random.random() < 0.5:
            group.pop(random.randrange(len(group)))
        else:
            group.insert(random.randint(0, len(group)), new_grid())
    elif what == 15 and len(group) > 1:
        group.sort(key=lambda layer: random.random())
    return what


for scene in range(24):
    random.seed(scene)
    frame = hostframe.Frame(W, H, rotation=(0, 90, 180, 270)[scene % 4])
    root = new_group(0)
    frame.root_group = root
    frame.refresh()
    for step in range(80):
        what = change(root)
        frame.refresh()
        incremental = frame.pixels()
        frame.refresh(full=True)
        if frame.pixels() != incremental:
            fail("scene %d step %d: change %d left stale pixels" % (scene, step, what))
            break

done()
