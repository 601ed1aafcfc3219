#!/usr/bin/env python3
"""Random display trees composed by the firmware (through the ketch runner's hostframe module)
against ImageMagick composing the same layers.

Every scene mixes tile grids with palettes (some entries transparent), colour converters (one
value transparent), tile palette mappers and BMP files read by OnDiskBitmap; flips,
transposition, group scales 1-3, nested and hidden groups, layers partly or wholly off the
frame, and the four rotations. Pillow lays out each grid's tiles in the grid's own orientation
(and ImageMagick decodes the BMP layers); ImageMagick then flips, transposes, scales,
composites in order and rotates. Both pictures are compared as RGB565, exactly.

    scene_vs_imagemagick.py KETCH [--scenes N] [--seed S] [--keep DIR]
"""
import argparse
import json
import os
import random
import shutil
import sys
import tempfile

from display_oracle import SKIP, convert, quantised, require_tools, run_ketch

HERE = os.path.dirname(os.path.abspath(__file__))


def random_palette(rng, count):
    colors = [rng.randrange(0x1000000) for _ in range(count)]
    transparent = sorted(rng.sample(range(count), rng.randrange(0, max(1, count // 3) + 1)))
    return {"colors": colors, "transparent": transparent}


def random_grid(rng, folder, index):
    tile_w, tile_h = rng.randint(1, 7), rng.randint(1, 7)
    across, down = rng.randint(1, 3), rng.randint(1, 3)
    bw, bh = tile_w * across, tile_h * down
    kind = rng.choice(["palette", "palette", "converter", "mapper", "file"])
    shader = {"kind": kind}
    if kind == "file":
        # A BMP written by ImageMagick from random colours: the grid is its one tile.
        across = down = 1
        bw, bh = rng.randint(1, 16), rng.randint(1, 16)
        tile_w, tile_h = bw, bh
        name = "layer%d.bmp" % index
        pixels = bytes(rng.randrange(256) for _ in range(bw * bh * 3))
        raw = os.path.join(folder, "layer%d.raw" % index)
        with open(raw, "wb") as f:
            f.write(pixels)
        convert("-size", "%dx%d" % (bw, bh), "-depth", "8", "rgb:" + raw,
                "-type", rng.choice(["truecolor", "palette"]), "-compress", "none",
                "BMP3:" + os.path.join(folder, name))
        bitmap = {"file": name, "width": bw, "height": bh}
    elif kind == "converter":
        values = [rng.randrange(65536) for _ in range(bw * bh)]
        shader["transparent"] = rng.choice(values) if rng.random() < 0.5 else None
        bitmap = {"width": bw, "height": bh, "value_count": 65536, "values": values}
    else:
        count = rng.randint(2, 16)
        values = [rng.randrange(count) for _ in range(bw * bh)]
        bitmap = {"width": bw, "height": bh, "value_count": count, "values": values}
        shader["palette"] = random_palette(rng, count)
        if kind == "mapper":
            shader["input_color_count"] = rng.randint(1, count)
    width, height = rng.randint(1, 5), rng.randint(1, 5)
    tiles = [rng.randrange(across * down) for _ in range(width * height)]
    if kind == "mapper":
        mappings = {}
        for cell in rng.sample(range(width * height), rng.randint(0, width * height)):
            n = rng.randint(0, shader["input_color_count"])
            mappings[str(cell)] = [rng.randrange(len(shader["palette"]["colors"])) for _ in range(n)]
        shader["mappings"] = mappings
    return {"bitmap": bitmap, "shader": shader, "width": width, "height": height, "tile_width": tile_w,
            "tile_height": tile_h, "tiles": tiles, "x": rng.randint(-10, 30), "y": rng.randint(-10, 26),
            "flip_x": rng.random() < 0.4, "flip_y": rng.random() < 0.4, "transpose_xy": rng.random() < 0.4,
            "hidden": rng.random() < 0.08}


def random_group(rng, folder, depth, counter):
    members = []
    for _ in range(rng.randint(2, 6) if depth == 0 else rng.randint(1, 3)):
        if depth < 2 and rng.random() < 0.3:
            members.append(random_group(rng, folder, depth + 1, counter))
        else:
            counter[0] += 1
            members.append(random_grid(rng, folder, counter[0]))
    top = depth == 0
    return {"members": members, "scale": 1 if top else rng.randint(1, 3), "x": 0 if top else rng.randint(-8, 16),
            "y": 0 if top else rng.randint(-8, 16), "hidden": not top and rng.random() < 0.1}


# ---- The oracle --------------------------------------------------------------------------------

def decode_565(value):
    return ((value >> 11) & 0x1F) << 3, ((value >> 5) & 0x3F) << 2, (value & 0x1F) << 3


def grid_image(grid, folder, index):
    """The grid in its own orientation, one pixel per bitmap pixel, as an RGBA PNG file."""
    from PIL import Image
    bitmap, shader = grid["bitmap"], grid["shader"]
    tw, th = grid["tile_width"], grid["tile_height"]
    across = bitmap["width"] // tw
    image = Image.new("RGBA", (grid["width"] * tw, grid["height"] * th))
    if shader["kind"] == "file":
        decoded = convert(os.path.join(folder, bitmap["file"]), "-depth", "8", "rgb:-")
        colours = [tuple(decoded[i:i + 3]) + (255,) for i in range(0, len(decoded), 3)]
    for row in range(grid["height"]):
        for column in range(grid["width"]):
            cell = row * grid["width"] + column
            tile = grid["tiles"][cell]
            for y in range(th):
                for x in range(tw):
                    sx, sy = (tile % across) * tw + x, (tile // across) * th + y
                    if shader["kind"] == "file":
                        colour = colours[sy * bitmap["width"] + sx]
                    else:
                        colour = pixel_colour(shader, bitmap["values"][sy * bitmap["width"] + sx], cell)
                    image.putpixel((column * tw + x, row * th + y), colour)
    path = os.path.join(folder, "grid%d.png" % index)
    image.save(path)
    return path


def pixel_colour(shader, value, cell):
    if shader["kind"] == "converter":
        if value == shader.get("transparent"):
            return (0, 0, 0, 0)
        return decode_565(value) + (255,)
    if shader["kind"] == "mapper":
        mapping = shader.get("mappings", {}).get(str(cell), [])
        if value < shader["input_color_count"]:
            value = mapping[value] if value < len(mapping) else value  # identity until set
    palette = shader["palette"]
    if value in palette["transparent"]:
        return (0, 0, 0, 0)
    c = palette["colors"][value]
    return (c >> 16, (c >> 8) & 0xFF, c & 0xFF, 255)


def placed_grids(group, origin=(0, 0), scale=1, hidden=False):
    """(grid, display x, display y, scale) of every visible grid, back to front."""
    hidden = hidden or group["hidden"]
    for member in group["members"]:
        if "members" in member:
            inner = (origin[0] + member["x"] * scale, origin[1] + member["y"] * scale)
            yield from placed_grids(member, inner, scale * member["scale"], hidden)
        elif not hidden and not member["hidden"]:
            yield member, origin[0] + member["x"] * scale, origin[1] + member["y"] * scale, scale


def expected_frame(scene, folder):
    commands = ["-size", "%dx%d" % (scene["width"], scene["height"]), "xc:black"]
    for index, (grid, x, y, scale) in enumerate(placed_grids(scene["root"])):
        source = grid_image(grid, folder, index)
        steps = ["-flop"] if grid["flip_x"] else []
        steps += ["-flip"] if grid["flip_y"] else []
        steps += ["-transpose"] if grid["transpose_xy"] else []
        w, h = grid["width"] * grid["tile_width"], grid["height"] * grid["tile_height"]
        if grid["transpose_xy"]:
            w, h = h, w
        steps += ["-sample", "%dx%d!" % (w * scale, h * scale)]
        layer = os.path.join(folder, "layer%d.png" % index)
        convert(source, *steps, layer)
        commands += [layer, "-geometry", "%+d%+d" % (x, y), "-composite"]
    commands += ["-rotate", str(scene["rotation"]), "-depth", "8", "rgb:-"]
    return convert(*commands)


def compare(scene, folder, ketch):
    with open(os.path.join(folder, "scene.json"), "w") as f:
        json.dump(scene, f)
    shutil.copy(os.path.join(HERE, "build_scene.py"), folder)
    output, status = run_ketch(ketch, "build_scene.py", folder)
    if status != 0:
        return "ketch failed:\n" + output
    with open(os.path.join(folder, "out.rgb"), "rb") as f:
        ours = quantised(f.read())
    theirs = quantised(expected_frame(scene, folder))
    if len(ours) != len(theirs):
        return "sizes differ: %d pixels against %d" % (len(ours), len(theirs))
    native_width = scene["height"] if scene["rotation"] in (90, 270) else scene["width"]
    for i, (a, b) in enumerate(zip(ours, theirs)):
        if a != b:
            return "first difference at native (%d, %d): ours %s, ImageMagick %s" % (
                i % native_width, i // native_width, a, b)
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("ketch")
    parser.add_argument("--scenes", type=int, default=16)
    parser.add_argument("--seed", type=int, default=20260)
    parser.add_argument("--keep", help="keep each scene's files in this directory")
    args = parser.parse_args()
    require_tools(pillow=True)
    failures = []
    for n in range(args.scenes):
        rng = random.Random(args.seed + n)
        folder = tempfile.mkdtemp(prefix="scene%d-" % n, dir=args.keep)
        scene = {"width": rng.randint(24, 56), "height": rng.randint(20, 48),
                 "rotation": (0, 90, 180, 270)[n % 4]}
        scene["root"] = random_group(rng, folder, 0, [0])
        problem = compare(scene, folder, args.ketch)
        if problem:
            failures.append("scene %d (seed %d, files in %s): %s" % (n, args.seed + n, folder, problem))
        elif not args.keep:
            shutil.rmtree(folder)
    for line in failures:
        print(line)
    print("%d of %d scenes differ" % (len(failures), args.scenes) if failures else "all %d scenes agree" % args.scenes)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
