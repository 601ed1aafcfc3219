# collections.namedtuple: field names and defaults, _fields, _field_defaults, _asdict,
# _replace and _make, the tuple methods, keyword arguments, subclasses with methods, and the
# errors.
from collections import namedtuple


def check(label, f):
    try:
        print(label, repr(f()))
    except Exception as e:
        print(label, type(e).__name__)


P = namedtuple('P', 'x y')
Q = namedtuple('Q', ['a', 'b', 'c'], defaults=[10, 20])
R = namedtuple('R', 'u, v', defaults=(1,))
p = P(1, 2)
print(P._fields, Q._fields, p._fields, p._asdict(), p._replace(y=5), p._replace(), P._make([3, 4]), P._make(iter('ab')))
print(Q(1), Q(1, 2, 3), Q(1, c=3), Q(b=0, a=1), Q._field_defaults, P._field_defaults, R(5), R._field_defaults)
print(P(1, 1).count(1), p.index(2), p + (3,), p[::-1], p == (1, 2), len(p), list(namedtuple('Z', 'z a m')(1, 2, 3)._asdict()))
print(namedtuple(typename='T', field_names='a b')(1, 2), namedtuple('N', 'a', defaults=None)(0))
check("missing field", lambda: Q())
check("too many", lambda: P(1, 2, 3))
check("unknown field to replace", lambda: p._replace(z=1))
check("too few to make", lambda: P._make([1]))
check("too many defaults", lambda: namedtuple('S', 'a', defaults=(1, 2)))
check("positional replace", lambda: p._replace(1))


class Point(P):
    def norm(self):
        return abs(self.x) + abs(self.y)


print(Point(3, -4).norm(), Point._fields, Point._make([5, 6]).norm(), Point(1, 2)._replace(x=9).norm(),
      type(Point(1, 2)._replace(x=9)).__name__, Point(1, 2)._asdict())

# Field and type names must be identifiers that are not keywords; with rename=True a bad or
# repeated field name becomes _<its index> instead.
for typename, fields in [('P', ['a', '_b']), ('P', 'a a'), ('P', ['a', 'def']), ('P', ['a', '1x']), ('1P', 'a'),
                         ('class', 'a'), ('P', [1])]:
    try:
        namedtuple(typename, fields)
    except ValueError as e:
        print(e)
print(namedtuple('P', ['a', '_b', 'a', 'class', '', 'ok', '__debug__'], rename=True)._fields,
      namedtuple('__debug__', 'x_')._fields)
