# Methods of a native base read the value the instance holds, never the instance's own
# record; super() checks what it is given.
import io

class I(int):
    def __init__(self, v):
        pass  # int's value comes from __new__

x = I(5)
x.foo = 1
print(x.bit_length(), x == 5, x + 1, x.to_bytes(2, 'little'), int(x), I(2**40).bit_length())

class S(io.StringIO):
    pass

s = S()
s.write('abc')
print(repr(s.getvalue()), s.tell())

class B(io.BytesIO):
    def __init__(self):
        super().__init__(b'xyz')

b = B()
print(b.read(2), b.getvalue())
with S() as inside:
    print(type(inside).__name__)

class Base:
    def f(self):
        return 1

class Derived(Base):
    def f(self):
        return super().f() + 1

print(Derived().f())
try:
    class Flag(bool):
        pass
    print('bool subclassed')
except TypeError:
    print('bool refused')
for first, second in ((7, 1), (int, 'x'), (Derived, Base())):
    try:
        super(first, second)
        print('super accepted')
    except TypeError:
        print('TypeError')
