# User-defined classes: lookup order, instance attributes and __getattr__, properties and
# descriptors, special methods, creation with __new__ and __init__, native bases, super
# chains, isinstance and issubclass. Errors are printed by class.


def check(label, f):
    try:
        print(label, f())
    except Exception as e:
        print(label, "raises", type(e).__name__)


# Lookup order along the bases.
class P:
    f = lambda self: 1


class Q:
    f = lambda self: 2


class R(P, Q):
    pass


class S(Q, P):
    pass


print(R().f(), S().f())


class Base:
    def chain(self):
        return ["Base"]


class Middle(Base):
    def chain(self):
        return ["Middle"] + super().chain()


class Top(Middle):
    def chain(self):
        return ["Top"] + super().chain()


class Left(Base):
    pass


class Right(Base):
    pass


class Join(Left, Right):
    pass


print(Top().chain(), Join.__bases__ == (Left, Right), Left.__bases__ == (Base,), Base.__bases__ == (object,))


# Instance attributes, __dict__, __getattr__ and the names it never sees.
class Bag:
    kind = "bag"

    def __init__(self):
        self.x = 1

    def __getattr__(self, name):
        return "no " + name


b = Bag()
b.y = 2
print(b.x, b.y, b.kind, b.missing, sorted(b.__dict__.items()), Bag.kind)
del b.y
print(b.y)
print(getattr(b, "other"), hasattr(b, "anything"))


class Plain:
    pass


check("missing attribute", lambda: Plain().nothing)


def delete_nothing():
    del Plain().nothing


check("delete missing", delete_nothing)


# Properties with setters and deleters, and descriptors.
class Temperature:
    def __init__(self):
        self._c = 0

    @property
    def celsius(self):
        return self._c

    @celsius.setter
    def celsius(self, value):
        self._c = value

    @celsius.deleter
    def celsius(self):
        self._c = None

    @property
    def kelvin(self):
        return self._c + 273


t = Temperature()
t.celsius = 25
print(t.celsius, t.kelvin)
del t.celsius
print(t.celsius)


def set_kelvin():
    t.kelvin = 5


check("read-only property", set_kelvin)


class Ten:
    def __get__(self, obj, cls):
        return 10


class Recorder:
    def __init__(self):
        self.seen = []

    def __set__(self, obj, value):
        self.seen.append(value)


class Holder:
    ten = Ten()
    rec = Recorder()


h = Holder()
h.rec = 5
print(h.ten, Holder.rec.seen)


# Special methods.
class Vec:
    def __init__(self, x, y):
        self.x, self.y = x, y

    def __repr__(self):
        return "Vec(%d, %d)" % (self.x, self.y)

    def __add__(self, other):
        return Vec(self.x + other.x, self.y + other.y)

    def __radd__(self, other):
        return Vec(self.x + other, self.y + other)

    def __eq__(self, other):
        return isinstance(other, Vec) and (self.x, self.y) == (other.x, other.y)

    def __lt__(self, other):
        return (self.x, self.y) < (other.x, other.y)

    def __len__(self):
        return 2

    def __getitem__(self, i):
        return (self.x, self.y)[i]

    def __contains__(self, v):
        return v in (self.x, self.y)

    def __call__(self, k):
        return self.x * k

    def __neg__(self):
        return Vec(-self.x, -self.y)

    def __bool__(self):
        return self.x != 0 or self.y != 0


v = Vec(1, 2)
print(v, str(v), v + Vec(3, 4), 5 + v, -v, v == Vec(1, 2), v != Vec(1, 2), v < Vec(2, 0), len(v), v[1], list(v))
print(2 in v, 7 in v, v(3), bool(Vec(0, 0)), bool(v), sorted([Vec(2, 1), Vec(1, 5)]), callable(v), callable(b))
check("unhashable with __eq__", lambda: hash(v))
print(hash(b) == hash(b), b == b, b != Bag())


class Counter:
    def __init__(self, n):
        self.n = n

    def __iter__(self):
        self.i = 0
        return self

    def __next__(self):
        if self.i >= self.n:
            raise StopIteration
        self.i += 1
        return self.i


print(list(Counter(3)), [x * 2 for x in Counter(2)])


class Acc:
    def __init__(self):
        self.total = 0

    def __iadd__(self, n):
        self.total += n
        return self


a = Acc()
a += 5
a += 6
print(a.total)


# Creation: __new__, __init__.
class Other:
    pass


class Odd:
    def __new__(cls, flag):
        if flag:
            return Other()
        return super().__new__(cls)

    def __init__(self, flag):
        print("init ran")


print(type(Odd(True)).__name__, type(Odd(False)).__name__)


class BadInit:
    def __init__(self):
        return 5


check("init returns a value", BadInit)
X = type("X", (), {"n": 7})
print(X.__name__, X().n, X.__bases__ == (object,), type(X()) is X)
check("type two args", lambda: type("Y", ()))
check("bad base", lambda: type("Y", (5,), {}))


# Native bases.
class MyList(list):
    def __init__(self, items):
        super().__init__(items)
        self.tag = "mine"

    def total(self):
        return sum(self)


ml = MyList([1, 2, 3])
ml.append(4)
print(ml, len(ml), ml.total(), ml + [5], ml[1:3], ml.tag, isinstance(ml, list), ml == [1, 2, 3, 4])
ml += [9]
print(type(ml).__name__, ml, 9 in ml, sorted(ml, reverse=True))


class Plainlist(list):
    pass


print(Plainlist([1, 2]), len(Plainlist([1, 2])), Plainlist("ab") + [1])


class DefaultDict(dict):
    def __getitem__(self, key):
        if key not in self:
            return "default"
        return super().__getitem__(key)


dd = DefaultDict(a=1)
dd["b"] = 2
print(dd["a"], dd["zz"], sorted(dd.items()), len(dd), isinstance(dd, dict), dd.get("b"))


class Point(tuple):
    pass


p = Point((1, 2))
print(p, p[0], p + (3,), len(p), hash(p) == hash((1, 2)))


class MyError(ValueError):
    def __init__(self, code):
        super().__init__("code %d" % code)
        self.code = code


try:
    raise MyError(42)
except ValueError as e:
    print(type(e).__name__, e, e.code, e.args, isinstance(e, Exception))


class Multi(KeyError, object):
    pass


try:
    raise Multi("k")
except LookupError as e:
    print("multi", type(e).__name__)


# __set_name__, __setattr__ and __delattr__ hooks that defer to object's.
class Named:
    def __set_name__(self, owner, name):
        self.where = (owner.__name__, name)


class Owner:
    first = Named()
    second = Named()


print(Owner.first.where, Owner.second.where)


class Logged:
    def __init__(self):
        self.log = []

    def __setattr__(self, name, value):
        if name != "log":
            self.log.append(name)
        object.__setattr__(self, name, value)

    def __delattr__(self, name):
        self.log.append("del " + name)
        object.__delattr__(self, name)


lg = Logged()
lg.a = 1
lg.b = 2
del lg.a
print(lg.log, lg.b, hasattr(lg, "a"))
check("object.__delattr__ missing", lambda: object.__delattr__(lg, "zz"))


# Static and class methods, class attributes.
class Tools:
    count = 0

    @staticmethod
    def double(x):
        return 2 * x

    @classmethod
    def make(cls):
        cls.count += 1
        return cls


class MoreTools(Tools):
    @classmethod
    def make(cls):
        return "more " + super().make().__name__


print(Tools.double(4), Tools().double(5), Tools.make().__name__, MoreTools.make(), Tools.count,
      MoreTools.count)
Tools.extra = lambda self: "added"
print(Tools().extra(), MoreTools().extra())


class Fresh:
    pass


Fresh.prop = property(lambda self: "now a property")
print(Fresh().prop)


# isinstance and issubclass.
print(isinstance(5, int), isinstance(5, (str, int)), isinstance(5, object), issubclass(int, object),
      issubclass(Join, Base), issubclass(Join, (str, Right)), isinstance(ml, MyList), issubclass(bool, int))
check("isinstance bad classinfo", lambda: isinstance(5, 5))
check("issubclass bad class", lambda: issubclass(5, int))
check("super bad type", lambda: super(5, 5))
