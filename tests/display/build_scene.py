# Run by ketch: builds the display tree that scene.json describes, composes it into a
# hostframe.Frame and writes the frame's RGB888 pixels to out.rgb. Each layer describes its
# bitmap, shader and grid; groups nest.
import json

import displayio
import hostframe
import tilepalettemapper


def make_palette(spec):
    palette = displayio.Palette(len(spec["colors"]))
    for i, color in enumerate(spec["colors"]):
        palette[i] = color
    for i in spec["transparent"]:
        palette.make_transparent(i)
    return palette


def make_bitmap(spec):
    if "file" in spec:
        return displayio.OnDiskBitmap(spec["file"])
    bitmap = displayio.Bitmap(spec["width"], spec["height"], spec["value_count"])
    for i, value in enumerate(spec["values"]):
        bitmap[i] = value
    return bitmap


def make_shader(spec, bitmap):
    kind = spec["kind"]
    if kind == "file":
        return bitmap.pixel_shader
    if kind == "converter":
        converter = displayio.ColorConverter(input_colorspace=displayio.Colorspace.RGB565)
        if spec.get("transparent") is not None:
            converter.make_transparent(spec["transparent"])
        return converter
    palette = make_palette(spec["palette"])
    if kind == "palette":
        return palette
    return tilepalettemapper.TilePaletteMapper(palette, spec["input_color_count"])


def make_grid(spec):
    bitmap = make_bitmap(spec["bitmap"])
    shader = make_shader(spec["shader"], bitmap)
    grid = displayio.TileGrid(bitmap, pixel_shader=shader, width=spec["width"], height=spec["height"],
                              tile_width=spec["tile_width"], tile_height=spec["tile_height"], x=spec["x"], y=spec["y"])
    for i, tile in enumerate(spec["tiles"]):
        grid[i] = tile
    for cell, mapping in spec["shader"].get("mappings", {}).items():
        shader[int(cell)] = mapping
    grid.flip_x = spec["flip_x"]
    grid.flip_y = spec["flip_y"]
    grid.transpose_xy = spec["transpose_xy"]
    grid.hidden = spec["hidden"]
    return grid


def make_group(spec):
    group = displayio.Group(scale=spec["scale"], x=spec["x"], y=spec["y"])
    for member in spec["members"]:
        group.append(make_group(member) if "members" in member else make_grid(member))
    group.hidden = spec["hidden"]
    return group


with open("scene.json") as f:
    scene = json.load(f)
frame = hostframe.Frame(scene["width"], scene["height"], rotation=scene["rotation"], depth=scene.get("depth", 16))
frame.root_group = make_group(scene["root"])
frame.refresh()
with open("out.rgb", "wb") as f:
    f.write(frame.pixels())
print("composed")
