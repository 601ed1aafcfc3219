# zlib.decompress: the first byte picks the window bits (valid and invalid) and a buffer size,
# the rest is the compressed stream.
import zlib

choices = (15, -15, 31, 47, 9, -9, 8, 0, 25, 40, -8, 16, 100, -100)
head = data[0] if data else 0
stream = data[1:]
for args in ((stream, choices[head % len(choices)]), (stream, choices[head % len(choices)], 1 + head), (stream,)):
    try:
        zlib.decompress(*args)
    except Exception:
        pass
