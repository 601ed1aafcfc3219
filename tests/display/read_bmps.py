# Run by ketch: reads every file that files.json lists with displayio.OnDiskBitmap and writes
# what it found to read.json: the size, the shader's kind and palette, and the pixels as the
# compositor reads them (a one-tile grid composed at 24 bits per pixel): in the file's own
# colours, and for palette files also as indexes (through a palette whose colour i is i + 1).
# A bad file gives the exception it raised.
import json

import displayio
import hostframe


def composed(bitmap, shader):
    frame = hostframe.Frame(bitmap.width, bitmap.height, depth=24)
    group = displayio.Group()
    group.append(displayio.TileGrid(bitmap, pixel_shader=shader))
    frame.root_group = group
    frame.refresh()
    return frame.pixels()


def read(name):
    try:
        bitmap = displayio.OnDiskBitmap(name)
    except Exception as e:
        return {"error": type(e).__name__, "message": str(e)}
    shader = bitmap.pixel_shader
    entry = {"width": bitmap.width, "height": bitmap.height, "shader": type(shader).__name__,
             "rgb": list(composed(bitmap, shader))}
    if isinstance(shader, displayio.Palette):
        entry["palette"] = list(shader)
        numbering = displayio.Palette(256)
        for i in range(256):
            numbering[i] = i + 1
        pixels = composed(bitmap, numbering)
        entry["indexes"] = [pixels[i + 2] + pixels[i + 1] * 256 - 1 for i in range(0, len(pixels), 3)]
    return entry


with open("files.json") as f:
    names = json.load(f)
with open("read.json", "w") as f:
    json.dump({name: read(name) for name in names}, f)
print("read", len(names))
