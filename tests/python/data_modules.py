# Everyday use of the data modules: settings read from JSON, a log line parsed with re, a
# sensor record packed with struct, a compressed asset unpacked with zlib and checked with
# binascii.
import binascii
import json
import re
import struct
import zlib

settings = json.loads('{"name": "porch", "interval": 2.5, "pins": [3, 4], "debug": false, "note": null}')
print(settings["name"], settings["interval"] * 2, settings["pins"], settings["debug"], settings["note"])
settings["pins"].append(5)
print(json.dumps(settings["pins"]), json.dumps({"ok": True}, separators=(",", ":")))
try:
    json.dumps({(1, 2): "a tuple key"})
except TypeError:
    print("tuple keys refused")
try:
    json.loads('{"name": "porch",}')
except ValueError as e:
    print("bad settings:", e)
# A settings file saved by an editor that writes a byte-order mark reads as bytes; text that
# still carries the mark is refused.
print(json.loads(b'\xef\xbb\xbf{"name": "porch"}'))
try:
    json.loads('\ufeff{"name": "porch"}')
except ValueError as e:
    print("bad settings:", e)

line = "2026-12-20 05:16:20 WARN temp=41.5C fan=off"
m = re.match(r"(?P<date>[\d-]+) (?P<time>[\d:]+) (?P<level>\w+) (.*)", line)
print(m.group("level"), m.group(4), m.span("time"), m.lastindex)
print(dict(re.findall(r"(\w+)=([\w.]+)", line)) == {"temp": "41.5C", "fan": "off"})
print(re.sub(r"(\d+)\.(\d+)C", r"\1,\2 C", line), re.split(r"\s*[:-]\s*", "a - b:c"))
print([m.group() for m in re.finditer(r"\b\w{3}\b", "the fan was off and on")])
try:
    re.compile("(unclosed")
except re.error as e:
    print("bad pattern:", e)

record = struct.pack("<HhfB3s", 513, -40, 21.5, 7, b"ab")
print(record.hex(), struct.unpack("<HhfB3s", record), struct.calcsize(">iq"))
frame = bytearray(12)
struct.pack_into(">HI", frame, 2, 0xBEEF, 123456)
print(frame.hex(), struct.unpack_from(">HI", frame, 2), [v for (v,) in struct.iter_unpack("<h", b"\x01\x00\xff\xff")])
try:
    struct.unpack("<I", b"\x00\x01")
except struct.error as e:
    print("short record:", e)

asset = bytes.fromhex("789c4b4c4a4e4442002df505bf")
data = zlib.decompress(asset)
print(data, binascii.crc32(data), binascii.hexlify(data[:4], "-"), binascii.b2a_base64(data[:5]))
try:
    zlib.decompress(asset[:-6])
except zlib.error as e:
    print("cut asset:", e)
