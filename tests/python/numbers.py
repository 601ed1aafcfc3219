# int, float and complex beyond the operators: constructors and their text forms, the int methods,
# big integers in mixed arithmetic, and hashing that agrees across the three types.

def error_name(f):
    try:
        f()
    except Exception as e:
        return type(e).__name__
    return "no error"

for args in [(), ("0x1F", 0), ("0b101", 0), ("0o17", 0), ("00", 0), (" 42 ",), ("1_000",), ("z", 36),
             ("-ff", 16), ("+7",), (b"19",), (2.9,), (-2.9,), (True,), ("123456789012345678901234567890",),
             ("-0x" + "f" * 30, 16), (12345678901234567890123,), (2.0 ** 70,)]:
    print(args, int(*args))
for args in [("012", 0), ("8", 8), ("1", 37), ("", 10), ("-",), ("1.5",), (None,), ("1", 1), (5, 10),
             (float("inf"),), (float("nan"),)]:
    print(args, error_name(lambda: int(*args)))

for v in [0, 1, -1, 255, 256, -256, 2 ** 30, -(2 ** 30), 2 ** 100, -(2 ** 100) + 1]:
    print(v, v.bit_length(), "%x" % v, v.to_bytes(16, "little", signed=True))
    if v >= 0:
        print(v.to_bytes(16, "big"), int.from_bytes(v.to_bytes(16, "big"), "big"), int.from_bytes(v.to_bytes(16, "little"), "little"))
print((255).to_bytes(1, "little"), int.from_bytes(b"\x01\x00", "little"), int.from_bytes(b"\x01\x00", "big"))
print(error_name(lambda: (256).to_bytes(1, "little")), error_name(lambda: (-1).to_bytes(1, "little")),
      error_name(lambda: (1).to_bytes(-1, "big")), error_name(lambda: int.from_bytes(b"\x01", "middle")))

# Long literals with digit separators.
print(1_000_000_000_000_000_000_000, 0x_dead_beef_dead_beef_dead, 0b1111_0000_1111_0000_1111_0000_1111_0000_1)

big = 3 ** 100
print(big, -big, big // 7, big % 7, -big // 7, -big % 7, divmod(big, -13), big >> 60, big << 3, big & 0xffff)
print(big | 1, big ^ -1, ~big, big * big - big, big ** 2 == big * big, pow(big, 2), abs(-big), +big)
print(big == 3 ** 100, big != big + 1, big < big + 1, -big < 0 < big, big > 2 ** 158, big < 2 ** 159)
print(big / 3 ** 99, 2 ** 70 / 2 ** 69, big + 0.5 > big - 1, 10 ** 20 * 1.5, 7 * 2 ** 40 // 2 ** 40)
print("x" * (2 ** 1), (1, 2) * 2, [0] * 3, 2 * "ab")
# Shifts across the edges of the small-integer range, folded and at run time.
print(-1 << 31, 1 << 30, -1 << 30, 0 << 31, -1 << 32, [(n << s) >> s == n for n in (-1, 1, -3) for s in (29, 30, 31, 33)])
shifted = -1
shifted <<= 31
print(shifted, [x << y for x in (-1, 1, -2**30, 2**30 - 1) for y in (0, 1, 30, 31)])
print(error_name(lambda: big // 0), error_name(lambda: big % 0), error_name(lambda: big << -1),
      error_name(lambda: big + "a"), error_name(lambda: big / 0))

for x in [0.0, -0.0, 1.0, 0.5, 100.0, 1e16, 1e15, 2.5e-3, float("inf"), -float("inf"), float("nan")]:
    print(repr(x), str(x), int(x) if abs(x) < 1e6 else "", x == x, bool(x))
for text in ["1e", ".", "e5", "-", "1e5x", "", "1.5j", "infinity ", "1_0.5", " -Infinity ", "NaN", "+.5", "5."]:
    print(repr(text), error_name(lambda: float(text)) if error_name(lambda: float(text)) != "no error" else float(text))
print(-7.0 % 2, 7.0 % -2, -7.0 // 2, 7.5 // 2, divmod(-7.5, 2), 2.0 ** 10, 2 ** -2, (-8) ** 2.0)
print(error_name(lambda: 0.0 ** -1), error_name(lambda: 1.0 / 0), error_name(lambda: 1.0 // 0.0),
      error_name(lambda: 1.0 % 0))

complex_ = type(1j)
print((1 + 2j) * (3 - 4j), complex_("1+2j"), complex_("j"), 0j ** 0, complex_(2), complex_(1, 2), complex_(1, 2j))
print((4 + 2j) / 2, (4 + 2j) / 2j, (1 + 1j) - 1, 1.5 * 1j, -(1 - 1j), abs(3 + 4j), (3 + 4j).real, (3 + 4j).imag)
print(1j == 1j, (1 + 0j) == 1, 2.0 == 2 + 0j, bool(0j), bool(1j))
print(error_name(lambda: (1 + 1j) // 2), error_name(lambda: (1 + 1j) / 0), error_name(lambda: 1j < 2j),
      error_name(lambda: complex_("1+")), error_name(lambda: 0j ** -1))

# Equal numbers are one key.
print(hash(2 ** 40) == hash(2.0 ** 40), hash(-(2 ** 31)) == hash(-(2.0 ** 31)), hash(3) == hash(3.0) == hash(3 + 0j))
d = {2 ** 40: "int", 1: "one"}
d[2.0 ** 40] = "float"
d[1 + 0j] = "complex"
d[True] = "bool"
print(sorted(d.items(), key=lambda kv: kv[1]), len({1, 1.0, True, 2 ** 64, 2.0 ** 64}))
# a point after the exponent or after another point starts an attribute
print(1.5e3.hex(), 1..__class__.__name__, 2.5.hex(), 1e3.is_integer(), .5.as_integer_ratio())
