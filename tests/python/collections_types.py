# collections: deque, namedtuple and OrderedDict; OrderedDicts are shown through lists, since
# they print differently here.
from collections import OrderedDict, deque, namedtuple


def check(label, f):
    try:
        print(label, f())
    except Exception as e:
        print(label, "raises", type(e).__name__)


d = deque([], 2)
for i in (1, 2, 3):
    d.append(i)
print(list(d), len(d), bool(d), d[0], d[-1])
d.appendleft(0)
print(list(d), d.pop(), d.popleft(), list(d), bool(d))
d.extend(range(5))
d[0] = 30
print(list(d), d[1], [x * 2 for x in d])
check("pop empty", lambda: deque([], 3).pop())
check("popleft empty", lambda: deque([], 3).popleft())
check("index out of range", lambda: deque([1], 3)[1])
check("negative out of range", lambda: deque([1], 3)[-2])
print(list(deque(range(10), 3)), list(deque("abc", 5)), len(deque([], 0)))

Point = namedtuple("Point", "x y")
p = Point(1, y=2)
print(p, p.x, p.y, p[0], p[-1], len(p), p == (1, 2), (1, 2) == p, p + (3,), tuple(p), list(p))
x, y = p
print(x, y, hash(p) == hash((1, 2)), Point(3, 4) > p, type(p).__name__, isinstance(p, tuple))
print(Point(*[5, 6]), Point(y=1, x=0), namedtuple("Pair", ["a", "b"])(1, 2), namedtuple("One", "a, b")(1, 2))
check("too few", lambda: Point(1))
check("too many", lambda: Point(1, 2, 3))
check("unknown field", lambda: Point(1, z=2))
check("twice", lambda: Point(1, x=2))


def set_field():
    p.x = 5


check("store field", set_field)

od = OrderedDict()
od["b"] = 1
od["a"] = 2
od["c"] = 3
del od["a"]
od["a"] = 4
print(list(od.items()), list(od), od.popitem(), list(od.keys()))
od.move_to_end("b")
print(list(od))
od["z"] = 0
od.move_to_end("z", last=False)
print(list(od.items()), od == {"z": 0, "c": 3, "b": 1}, {"z": 0, "c": 3, "b": 1} == od)
print(od == OrderedDict([("z", 0), ("c", 3), ("b", 1)]), od == OrderedDict([("c", 3), ("z", 0), ("b", 1)]))
print(list(OrderedDict.fromkeys("cab").keys()), isinstance(od, dict), list(od.copy().items()) == list(od.items()))
check("move missing", lambda: od.move_to_end("q"))
check("popitem empty", lambda: OrderedDict().popitem())
