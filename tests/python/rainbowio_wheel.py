# rainbowio.colorwheel against the colour wheel written out in Python (CPython has no
# rainbowio, so it runs the reference).
try:
    from rainbowio import colorwheel
except ImportError:
    def colorwheel(pos):
        pos = pos - 256 * (pos // 256)
        if pos < 85:
            return int(255 - pos * 3) << 16 | int(pos * 3) << 8
        if pos < 170:
            pos -= 85
            return int(255 - pos * 3) << 8 | int(pos * 3)
        pos -= 170
        return int(pos * 3) << 16 | int(255 - pos * 3)

print([colorwheel(p) for p in range(0, 256, 5)])
print([colorwheel(p) for p in (84, 85, 169, 170, 255, 256, 257, -1, -85, -256, 1000, 12.5, 100.25, 254.5, -1.5)])
