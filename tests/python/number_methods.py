# The methods and number attributes of int, bool, float and complex: is_integer,
# as_integer_ratio, hex and fromhex, bit_count, real, imag, conjugate, numerator and
# denominator. Float values are chosen exactly representable in single precision; hexadecimal
# texts are shown with '#' for their 0x, which the comparison would take for an address.


def check(label, f):
    try:
        print(label, repr(f()))
    except Exception as e:
        print(label, type(e).__name__)


floats = [0.0, -0.0, 1.0, 0.5, -2.5, 3.0, 1.5 * 2 ** 33, 2.0 ** -20, -1024.75, 2.0 ** 100, 7.0 * 2 ** -30, 123456.0,
          float('inf'), float('-inf')]
for f in floats:
    print(repr(f), f.is_integer(), f.hex().replace('0x', '#'), float.fromhex(f.hex()) == f, f.real, f.imag, f.conjugate())
    check('  ratio', lambda: f.as_integer_ratio())
print(float('nan').hex(), float('nan').is_integer())
shown = lambda text: repr(text.replace('0x', '#').replace('0X', '#'))
check("ratio of nan", lambda: float('nan').as_integer_ratio())
for text in ['0x1.8p1', '-0x1p-2', 'inf', '-Infinity', ' nan ', '0x10', ' 0x1.4p+3 ', '1p4', '0X.8', 'a.Bp0',
             '0x1.000001p0', '0x1.0000008p0', '0x1.0000018p0', '0x1.fffffffffffffp0', '0x' + '1' * 30 + 'p-100',
             '-0x0p0']:
    check(shown(text), lambda: float.fromhex(text))
for text in ['', 'x', '0x', '0x1p', '0x1p+', '1.2.3', '0x1 p1', '0xg', 'infinit']:
    check(shown(text), lambda: float.fromhex(text))
check("too large", lambda: float.fromhex('0x1p1024'))

for n in [0, 1, -1, 5, -7, 255, 2 ** 30, -2 ** 30, 2 ** 100 - 1, -(2 ** 64 + 3), True, False]:
    print(repr(n), n.bit_count(), n.bit_length(), n.as_integer_ratio(), n.real, n.imag, n.conjugate(),
          n.numerator, n.denominator, type(n.real).__name__)
print((1 + 2j).conjugate(), (1 - 0j).conjugate(), (2j).real, (2j).imag, True.to_bytes(1, 'big'))

# Containers find an object they hold before asking ==, so a NaN is found; equal values that are
# different objects still need ==.
nan = float('nan')
print(nan in [nan], [nan].count(nan), [nan].index(nan), (nan,) == (nan,), [nan] == [nan], nan in (nan,),
      nan in {nan}, {1: nan} == {1: nan}, [1, nan].index(nan))
items = [nan]
items.remove(nan)
print(items)

# Subclasses hand the methods the number they hold.
class F(float):
    pass


class I(int):
    pass


class C(complex):
    pass


print(F(2.5).hex().replace('0x', '#'), F(2.5).is_integer(), F(2.5).as_integer_ratio(), F(2.5).real, I(6).bit_count(),
      I(6).as_integer_ratio(), I(6).real, C(1 + 2j).conjugate(), float.hex(F(0.5)).replace('0x', '#'))

# int() takes its base by name too.
print(int('10', base=2), int('ff', base=16), int('0o17', base=0), int('z', 36))
check("base without text", lambda: int(base=2))
check("unknown keyword", lambda: int('1', bas=2))
print(int.from_bytes(bytes=b'\x01\x00', byteorder='little'), int.from_bytes(b'\x01\x00'), (5).to_bytes(length=2, byteorder='little'))
for data in (b'\xff', b'\x80\x00', b'\x00\x80', b'\x7f', b'', b'\xff' * 9):
    print(int.from_bytes(data, 'big', signed=True), int.from_bytes(data, 'little', signed=True))
