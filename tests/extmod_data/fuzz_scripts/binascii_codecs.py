# binascii: every codec on the input, and on the input's text; the first byte is also a
# separator and a starting CRC.
import binascii

sep = data[:1]
tries = [
    lambda: binascii.hexlify(data),
    lambda: binascii.hexlify(data[1:], sep),
    lambda: binascii.hexlify(data[1:], sep, -3),
    lambda: binascii.unhexlify(data),
    lambda: binascii.a2b_base64(data),
    lambda: binascii.a2b_base64(data.decode()),
    lambda: binascii.b2a_base64(data),
    lambda: binascii.b2a_base64(data, newline=False),
    lambda: binascii.crc32(data),
    lambda: binascii.crc32(data[1:], data[0] << 24 if data else 0),
    lambda: binascii.unhexlify(binascii.hexlify(data)) == data or 1 / 0,
    lambda: binascii.a2b_base64(binascii.b2a_base64(data)) == data or 1 / 0,
]
for t in tries:
    try:
        t()
    except ZeroDivisionError:
        raise AssertionError("a round trip changed the bytes")
    except Exception:
        pass
