# Names: locals, globals, closures over several levels, nonlocal, class bodies, super().
g = 1
def read_global():
    return g
def write_global():
    global g
    g = 2
print(read_global()); write_global(); print(g)
def counter():
    n = 0
    def inc():
        nonlocal n
        n += 1
        return n
    return inc
c = counter()
print(c(), c(), c())
def outer(a):
    def mid():
        def inner():
            return a * 2
        return inner
    return mid()()
print(outer(21))
def defaults(a, b=2, *args, c, d=4, **kw):
    return (a, b, args, c, d, sorted(kw.items()))
print(defaults(1, c=3))
print(defaults(1, 5, 6, 7, c=3, d=8, e=9))
class Base:
    def hello(self):
        return "base"
class Derived(Base):
    def hello(self):
        return "derived+" + super().hello()
print(Derived().hello())
class WithAttr:
    x = 10
    def get(self):
        return self.x
print(WithAttr().get())
fs = [lambda i=i: i for i in range(3)]
print([f() for f in fs])
print([y := 5, y * 2])
print([(z := v) for v in range(3)], z)
squares = {k: k * k for k in range(4)}
print(sorted(squares.items()))
print(sorted({v % 3 for v in range(10)}))
print(list(x * 2 for x in range(3)))
print([(a, b) for a in range(3) for b in range(a) if b])
