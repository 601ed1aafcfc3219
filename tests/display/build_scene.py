# Run by ketch: builds the display tree that scene.json describes, composes it into a
# hostframe.Frame and writes the frame's RGB888 pixels to out.rgb. Each layer describes its
# bitmap, shader and grid; groups nest.
import json

import displayio
import hostframe
import tilepalettemapper


def make_palette(plan):
    palette = displayio.Palette(len(plan["colors"]))
    for i, color in enumerate(plan["colors"]):
        palette[i] = color
    for i in plan["transparent"]:
        palette.make_transparent(i)
    return palette


def make_bitmap(plan):
    if "file" in plan:
        return displayio.OnDiskBitmap(plan["file"])
    bitmap = displayio.Bitmap(plan["width"], plan["height"], plan["value_count"])
    for i, value in enumerate(plan["values"]):
        bitmap[i] = value
    return bitmap


def make_shader(plan, bitmap):
    kind = plan["kind"]
    if kind == "file":
        return bitmap.pixel_shader
    if kind == "converter":
        converter = displayio.ColorConverter(input_colorspace=displayio.Colorspace.RGB565)
        if plan.get("transparent") is not None:
            converter.make_transparent(plan["transparent"])
        return converter
    palette = make_palette(plan["palette"])
    if kind == "palette":
        return palette
    return tilepalettemapper.TilePaletteMapper(palette, plan["input_color_count"])


def make_grid(plan):
    bitmap = make_bitmap(plan["bitmap"])
    shader = make_shader(plan["shader"], bitmap)
    grid = displayio.TileGrid(bitmap, pixel_shader=shader, width=plan["width"], height=plan["height"],
                              tile_width=plan["tile_width"], tile_height=plan["tile_height"], x=plan["x"], y=plan["y"])
    for i, tile in enumerate(plan["tiles"]):
        grid[i] = tile
    for cell, mapping in plan["shader"].get("mappings", {}).items():
        shader[int(cell)] = mapping
    grid.flip_x = plan["flip_x"]
    grid.flip_y = plan["flip_y"]
    grid.transpose_xy = plan["transpose_xy"]
    grid.hidden = plan["hidden"]
    return grid


def make_group(plan):
    group = displayio.Group(scale=plan["scale"], x=plan["x"], y=plan["y"])
    for member in plan["members"]:
        group.append(make_group(member) if "members" in member else make_grid(member))
    group.hidden = plan["hidden"]
    return group


with open("scene.json") as f:
    scene = json.load(f)
frame = hostframe.Frame(scene["width"], scene["height"], rotation=scene["rotation"], depth=scene.get("depth", 16))
frame.root_group = make_group(scene["root"])
frame.refresh()
with open("out.rgb", "wb") as f:
    f.write(frame.pixels())
print("composed")
