# Instances of int and float subclasses as operands: a built-in number on the other side, or
# another instance, works with the value the instance holds; the subclass's own reflected
# methods still come first. Checked against CPython.


class I(int):
    pass


class F(float):
    pass


class Radd(int):
    def __radd__(self, other):
        return "Radd.__radd__"


a, b = I(3), I(4)
print(1 + a, a + 1, 2**40 + a, a + b, 10 - a, a - 10, 2 * a, 7 // a, 7 % a, 2**a, 1 << a, 6 & a)
print(1.5 + a, a + 1.5, 1 + F(0.5), F(0.5) + F(0.25), 1.0 - F(0.5), 3 / F(2.0), divmod(7, a))
print(3 < b, 5 > b, 4 <= b, 4 >= b, 4 == b, 4 != b, a < b, b > a, a == I(3), 2.0 < F(2.5), F(2.5) < 3)
print(1 + 2j == I(1) + 2j, (1 + 0j) == I(1), 2**40 < I(5), sorted([I(5), 3, I(1), 4.5, F(2.5)]))
print(max(I(2), 1), min(F(0.5), 1, I(0)), sum([I(1), I(2), 3]), abs(I(-3)) + 1, -a)
x = 5
x += a
y = 1.0
y -= F(0.5)
print(x, y, type(1 + a).__name__, type(1.5 + a).__name__)
print(1 + Radd(2), Radd(2) + 1)
for op in (lambda: "x" + a, lambda: [1] + a, lambda: None < a):
    try:
        print(op())
    except TypeError:
        print("TypeError")
