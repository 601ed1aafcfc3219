#!/usr/bin/env python3
"""BMP files written by ImageMagick, read by displayio.OnDiskBitmap (through the ketch
runner), against ImageMagick's own decoding of the same files and Pillow's palette indexes.

Good files: the 12-, 40-, 108- and 124-byte headers; 24 and 32 bits; 16 bits with 5-6-5 and
5-5-5 masks (compared as 5-6-5 or 5-5-5 fields, which is what the file holds); palettes at 1, 4
and 8 bits, of 2 to 256 colours; widths that need row padding; rows stored top-down. Bad
files: run-length compression, cut-off files, and headers whose fields lie; each must raise a
clear error.

    bmp_vs_imagemagick.py KETCH
"""
import json
import os
import random
import shutil
import struct
import sys
import tempfile

from display_oracle import SKIP, convert, require_tools, run_ketch

HERE = os.path.dirname(os.path.abspath(__file__))
SIZES = [(13, 7), (33, 3), (1, 1), (4, 5)]


def write_source(folder, name, rng, width, height, colours=None):
    """Raw RGB pixels: random, or drawn from that many random colours."""
    if colours is None:
        data = bytes(rng.randrange(256) for _ in range(width * height * 3))
    else:
        palette = [bytes(rng.randrange(256) for _ in range(3)) for _ in range(colours)]
        data = b"".join(rng.choice(palette) for _ in range(width * height))
    path = os.path.join(folder, name + ".raw")
    with open(path, "wb") as f:
        f.write(data)
    return path


def make(folder, name, raw, width, height, *options):
    target = options[-1]
    convert("-size", "%dx%d" % (width, height), "-depth", "8", "rgb:" + raw, *options[:-1],
            target.split(":")[0] + ":" + os.path.join(folder, name))
    return name


def good_files(folder, rng):
    """(file name, how to compare) of every good fixture."""
    files = []
    for width, height in SIZES:
        tag = "%dx%d" % (width, height)
        truecolor = write_source(folder, "true" + tag, rng, width, height)
        grey = write_source(folder, "grey" + tag, rng, width, height)
        files += [
            (make(folder, "bmp3_24_%s.bmp" % tag, truecolor, width, height, "-type", "truecolor", "BMP3:"), "exact"),
            (make(folder, "bmp2_24_%s.bmp" % tag, truecolor, width, height, "-type", "truecolor", "BMP2:"), "exact"),
            (make(folder, "bmp5_24_%s.bmp" % tag, truecolor, width, height, "-type", "truecolor", "BMP:"), "exact"),
            (make(folder, "bmp4_24_%s.bmp" % tag, grey, width, height, "-colorspace", "gray", "-type", "grayscale",
                  "BMP:"), "exact"),
            (make(folder, "bmp3_32_%s.bmp" % tag, truecolor, width, height, "-define", "bmp3:alpha=true", "-alpha",
                  "on", "BMP3:"), "exact"),
            (make(folder, "bmp5_32_%s.bmp" % tag, truecolor, width, height, "-alpha", "on", "-type",
                  "truecolormatte", "BMP:"), "exact"),
            (make(folder, "rgb565_%s.bmp" % tag, truecolor, width, height, "-alpha", "off", "-type", "truecolor",
                  "-define", "bmp:subtype=RGB565", "BMP:"), "565"),
            (make(folder, "rgb555_%s.bmp" % tag, truecolor, width, height, "-alpha", "off", "-type", "truecolor",
                  "-define", "bmp:subtype=RGB555", "BMP:"), "555"),
        ]
        for colours in (2, 3, 16, 17, 200):
            indexed = write_source(folder, "p%d_%s" % (colours, tag), rng, width, height, colours)
            for header in ("BMP3", "BMP2", "BMP"):
                name = "%s_p%d_%s.bmp" % (header.lower(), colours, tag)
                files.append((make(folder, name, indexed, width, height, "-type", "palette", "-compress", "none",
                                   header + ":"), "palette"))
        files.append((make(folder, "bilevel_%s.bmp" % tag, grey, width, height, "-type", "bilevel", "BMP:"),
                      "palette"))
    # Rows stored from the top: the same pixels with the rows turned round and the height negated.
    for name in ("bmp3_24_13x7.bmp", "bmp3_p17_13x7.bmp", "bmp_p2_33x3.bmp"):
        files.append((top_down_copy(folder, name), "exact" if "_24_" in name else "palette"))
    return files


def top_down_copy(folder, name):
    with open(os.path.join(folder, name), "rb") as f:
        data = bytearray(f.read())
    offset, = struct.unpack_from("<I", data, 10)
    width, height = struct.unpack_from("<ii", data, 18)
    bpp, = struct.unpack_from("<H", data, 28)
    stride = (width * bpp + 31) // 32 * 4
    rows = [data[offset + r * stride: offset + (r + 1) * stride] for r in range(height)]
    data[offset:offset + stride * height] = b"".join(reversed(rows))
    struct.pack_into("<i", data, 22, -height)
    top_down = "topdown_" + name
    with open(os.path.join(folder, top_down), "wb") as f:
        f.write(data)
    return top_down


def patched(folder, source, name, edits=(), cut=None):
    """A copy of source with (offset, struct format, values...) edits, or cut to `cut` bytes."""
    with open(os.path.join(folder, source), "rb") as f:
        data = bytearray(f.read())
    for offset, fmt, *values in edits:
        struct.pack_into(fmt, data, offset, *values)
    if cut is not None:
        data = data[:cut]
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)
    return name


def bad_files(folder, rng):
    """(file name, exception name, words its message must hold)."""
    raw = write_source(folder, "bad", rng, 13, 7, 16)
    rle = make(folder, "rle8.bmp", raw, 13, 7, "-type", "palette", "-colors", "200", "-compress", "RLE", "BMP3:")
    base = "bmp3_24_13x7.bmp"
    pal = "bmp3_p16_13x7.bmp"
    v5 = "rgb565_13x7.bmp"
    size = os.path.getsize(os.path.join(folder, base))
    return [
        (rle, "ValueError", "run-length"),
        (patched(folder, base, "cut_pixels.bmp", cut=size - 20), "ValueError", "truncated"),
        (patched(folder, base, "cut_header.bmp", cut=40), "ValueError", "file"),
        (patched(folder, base, "cut_start.bmp", cut=20), "ValueError", "file"),
        (patched(folder, pal, "cut_palette.bmp", cut=60), "ValueError", "truncated"),
        (patched(folder, base, "not_bm.bmp", [(0, "<2s", b"MB")]), "ValueError", "file"),
        (patched(folder, base, "header64.bmp", [(14, "<I", 64)]), "ValueError", "64"),
        (patched(folder, base, "bpp0.bmp", [(28, "<H", 0)]), "ValueError", "bits per pixel"),
        (patched(folder, base, "bpp3.bmp", [(28, "<H", 3)]), "ValueError", "bits per pixel"),
        (patched(folder, base, "bpp64.bmp", [(28, "<H", 64)]), "ValueError", "bits per pixel"),
        (patched(folder, pal, "colors17.bmp", [(46, "<I", 17)]), "ValueError", "colors"),
        (patched(folder, pal, "colors_huge.bmp", [(46, "<I", 0x40000001)]), "ValueError", "colors"),
        (patched(folder, base, "jpeg.bmp", [(30, "<I", 4)]), "ValueError", "compressed"),
        (patched(folder, base, "fields24.bmp", [(30, "<I", 3)]), "ValueError", "compressed"),
        (patched(folder, base, "width0.bmp", [(18, "<i", 0)]), "ValueError", "width"),
        (patched(folder, base, "width_huge.bmp", [(18, "<i", 40000)]), "ValueError", "width"),
        (patched(folder, base, "height_huge.bmp", [(22, "<i", -70000)]), "ValueError", "height"),
        (patched(folder, base, "offset_beyond.bmp", [(10, "<I", 0xFFFFFF00)]), "ValueError", "truncated"),
        (patched(folder, v5, "masks444.bmp", [(54, "<III", 0xF00, 0xF0, 0xF)]), "ValueError", "masks"),
        ("missing.bmp", "FileNotFoundError", ""),
    ]


def rgb_of(data):
    return [tuple(data[i:i + 3]) for i in range(0, len(data), 3)]


def check_good(name, how, got, folder):
    if "error" in got:
        return "%s raised %s: %s" % (name, got["error"], got["message"])
    path = os.path.join(folder, name)
    theirs = rgb_of(convert(path, "-depth", "8", "rgb:-"))
    ours = rgb_of(got["rgb"])
    if how == "565":
        field = lambda c: (c[0] >> 3, c[1] >> 2, c[2] >> 3)
    elif how == "555":
        field = lambda c: (c[0] >> 3, c[1] >> 3, c[2] >> 3)
    else:
        field = lambda c: c
    if [field(c) for c in ours] != [field(c) for c in theirs]:
        first = next(i for i, (a, b) in enumerate(zip(ours, theirs)) if field(a) != field(b)) if len(ours) == len(
            theirs) else -1
        return "%s: pixels differ from ImageMagick's (first at %d: %s vs %s)" % (
            name, first, ours[first] if first >= 0 else "", theirs[first] if first >= 0 else "")
    if how == "palette":
        from PIL import Image
        with Image.open(path) as image:
            if image.mode == "P" and list(image.getdata()) != got["indexes"]:
                return "%s: indexes differ from Pillow's" % name
            if image.mode not in ("P", "1", "L"):
                return "%s: Pillow reads mode %s" % (name, image.mode)
    return None


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    ketch = sys.argv[1]
    require_tools(pillow=True)
    rng = random.Random(2026)
    folder = tempfile.mkdtemp(prefix="bmp-")
    good = good_files(folder, rng)
    bad = bad_files(folder, rng)
    with open(os.path.join(folder, "files.json"), "w") as f:
        json.dump([name for name, _ in good] + [entry[0] for entry in bad], f)
    shutil.copy(os.path.join(HERE, "read_bmps.py"), folder)
    output, status = run_ketch(ketch, "read_bmps.py", folder)
    if status != 0:
        print("ketch failed:\n" + output)
        return 1
    with open(os.path.join(folder, "read.json")) as f:
        results = json.load(f)
    failures = [p for p in (check_good(name, how, results[name], folder) for name, how in good) if p]
    for name, error, words in bad:
        got = results[name]
        if got.get("error") != error or words.lower() not in got.get("message", "").lower():
            failures.append("%s: expected %s mentioning %r, got %s" % (name, error, words, got.get("error", "a bitmap")
                                                                        + ": " + got.get("message", "")))
    for line in failures:
        print(line)
    if failures:
        print("%d of %d files went wrong (files kept in %s)" % (len(failures), len(good) + len(bad), folder))
        return 1
    shutil.rmtree(folder)
    print("all %d good files agree with ImageMagick, all %d bad files are refused" % (len(good), len(bad)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
