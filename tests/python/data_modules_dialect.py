# Where the data modules differ from CPython on purpose.
import json
import re
import struct

# The native layout is the board's: 'l' and 'P' are 4 bytes, 8-byte items are 8-aligned.
print(struct.calcsize("l"), struct.calcsize("P"), struct.calcsize("bq"), struct.calcsize("hd"), struct.calcsize("@bi"))
print(struct.pack("bi", 1, 2))

# Word and space classes, \b and case folding know ASCII only.
print(re.findall(r"\w+", "café au lait"), re.match(r"(?i)é", "É"))

# A replacement function may shrink the bytearray being searched (CPython refuses the resize);
# what is left is used and nothing is read beyond it.
data = bytearray(b"a1b2c3d4")
def shrink(m):
    del data[4:]
    return b"#"
print(re.sub(rb"\d", shrink, data))

# Text is written as UTF-8, not as \u escapes; a lone surrogate escape reads as U+FFFD.
print(json.dumps(["é", "€"]), json.loads('"\\ud800"') == "\ufffd")
# inf and nan have no JSON form: refused rather than written as Infinity and NaN.
for bad in (float("inf"), [float("nan")], {"k": -float("inf")}):
    try:
        json.dumps(bad)
    except ValueError as e:
        print("ValueError", e)

# A pattern that backtracks without end raises instead of hanging the board.
try:
    re.match(r"(a+)+$", "a" * 40 + "b")
except RuntimeError as e:
    print("RuntimeError", e)

# pack_into looks at its buffer again after converting the values, which may run Python code
# that resizes it (CPython refuses the resize instead).
target = bytearray(8)
class Shrinks:
    def __bool__(self):
        del target[2:]
        return True
try:
    struct.pack_into("<I?", target, 0, 7, Shrinks())
except struct.error as e:
    print("struct.error", e, len(target))
