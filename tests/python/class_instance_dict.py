# An instance's __dict__ is its own attributes: stores through either side are seen by the other,
# it can be replaced, vars() gives it; __slots__ keeps instances to the names it lists.
import json


class Record:
    def __init__(self, **fields):
        self.__dict__.update(fields)


r = Record(a=1, b=2)
print(r.a, r.b, r.__dict__, vars(r) is r.__dict__, r.__dict__ is r.__dict__)
r.c = 3
d = r.__dict__
d["e"] = 5
del d["a"]
print(r.e, hasattr(r, "a"), sorted(vars(r)), list(d))
r.__dict__ = {"z": 26}
print(r.z, hasattr(r, "b"), r.__dict__, d)
try:
    r.__dict__ = [1]
except TypeError:
    print("dict required")


class Empty:
    pass


e = Empty()
print(e.__dict__, vars(e))
e.__dict__["x"] = 1
setattr(e, "y", 2)
print(e.x, e.__dict__, json.dumps(vars(Record(k=1, v=[1, 2]))), dict(vars(Record(q=0))))
for bad in (5, "text"):
    try:
        vars(bad)
    except TypeError:
        print("no __dict__ on", type(bad).__name__)
print(vars(Empty)["__module__"], "__qualname__" in vars(Empty))


# A copy of an instance made through its __dict__, as copy.copy does.
class Point:
    def __init__(self, x, y):
        self.x, self.y = x, y

    def __eq__(self, other):
        return vars(self) == vars(other)


p = Point(1, 2)
q = Point.__new__(Point)
q.__dict__.update(p.__dict__)
print(q.x, q.y, p == q, p is q)


class Slotted:
    __slots__ = ("x", "y")

    def __init__(self):
        self.x = 1


s = Slotted()
s.y = 2
print(s.x, s.y, hasattr(s, "__dict__"))
for action in (lambda: setattr(s, "z", 3), lambda: s.__dict__, lambda: vars(s)):
    try:
        action()
    except (AttributeError, TypeError) as err:
        print(type(err).__name__)
del s.x
print(hasattr(s, "x"))


class MoreSlots(Slotted):
    __slots__ = ["w"]


m = MoreSlots()
m.w, m.x = 1, 5
try:
    m.q = 1
except AttributeError:
    print("not a slot of either")


class Open(Slotted):
    pass


o = Open()
o.anything = 1
print(o.anything, o.__dict__["anything"])


class One:
    __slots__ = "only"


one = One()
one.only = 1
print(one.only, One.__slots__)


class WithDict:
    __slots__ = ("a", "__dict__")


w = WithDict()
w.b = 2
print(w.b, w.__dict__)
try:
    class Clash:
        __slots__ = ("a",)
        a = 1
except ValueError:
    print("slot clashes with class variable")
try:
    class NotText:
        __slots__ = (1,)
except TypeError:
    print("slot names are text")
