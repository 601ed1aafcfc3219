# Arithmetic and comparison operators, small integers at the edges of their range and beyond.

two30 = 2 ** 30
values = [0, 1, -1, 7, -7, 2, -2, two30 - 1, -two30, two30, 2 ** 31, -(2 ** 31) - 1, 123456789]
for a in values:
    print(a, -a, abs(a), ~a, a + 1, a - 1, a * 2, a * a, a // 3, a % 3, a // -3, a % -3, a >> 1, a << 1,
          a == two30, a < 0)

print(-(-two30), abs(-two30), two30 - 1 + 1, (2 ** 15) * (2 ** 15))
print(1 << 31, 1 << 100, -1 >> 100, 5 >> 40, -5 >> 1)
print(7 // -2, 7 % -2, divmod(7, -2), divmod(-7, 2), divmod(0, 5))
print(2 ** -1, 3 ** 0, 3 ** 40, (-3) ** 5, 0 ** 0)
print(2 ** 62 + 2 ** 62 - 1 == 2 ** 63 - 1, 10 ** 18 // 7, (10 ** 18) % 97)
print(12345 * 54321, -99999 * 99999, 46341 * 46341)

for a, b in [(1, 0), (1.0, 0), (5, 0.0)]:
    for op in [lambda: a // b, lambda: a % b, lambda: a / b, lambda: divmod(a, b)]:
        try:
            op()
        except ZeroDivisionError as e:
            print(type(e).__name__)

for bad in [lambda: 1 << -1, lambda: 1 >> -1]:
    try:
        bad()
    except ValueError as e:
        print(type(e).__name__)

# mixed int and float
print(1 + 0.5, 3 * 1.5, 7 / 2, 7 // 2.0, -7 % 2.5, 2 ** 0.5, 1 < 1.5, 2.0 == 2)
print(0.1 + 0.2, 1e10, 1.5e-5, -0.0, float("inf"), 1 / 3)

# booleans are integers
print(True + True, True * 10, -True, True & False, True | False, True ^ True, ~True, 10 - False)

# comparisons, chained comparisons, identity and membership
print(1 < 2 < 3, 3 > 2 > 2, 1 == 1.0, "a" < "b", (1, 2) < (1, 3), [1, 2] == [1, 2], [1] != [1])
print(1 in [1, 2], 3 not in (1, 2), "bc" in "abcd", "x" in {"x": 1}, None is None, [] is not [])
try:
    1 in 2
except TypeError as e:
    print(type(e).__name__)

# augmented assignment
x = 5
x += 3
x -= 1
x *= 4
x //= 3
x %= 7
x **= 3
x <<= 2
x >>= 1
x |= 1
x &= 0xFF
x ^= 0x0F
print(x)

# short-circuit operators return their operands
print(0 or "default", "" and "never", [] or {} or 0, 1 and 2 and 3, not 0, not "x")

# conditional expressions
print(["neg" if n < 0 else "zero" if n == 0 else "pos" for n in (-1, 0, 1)])
