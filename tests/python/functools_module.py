# functools: partial (keyword merging, flattening, attributes, repr), reduce, cmp_to_key, the
# caches (hits, misses, eviction order, typed keys, keyword keys, recursion, methods, clearing),
# cached_property, total_ordering from each root, update_wrapper and wraps, partialmethod,
# singledispatch and singledispatchmethod.
import functools
from functools import (cache, cached_property, cmp_to_key, lru_cache, partial, partialmethod, reduce, singledispatch,
                       singledispatchmethod, total_ordering, update_wrapper, wraps)
from helpers.outcome import error


def collect(*args, **kwargs):
    return args, kwargs


# ---- partial ----
p = partial(collect, 1, 2, a=1, b=2)
print("partial", p(), p(3, b=20, c=30), p.func is collect, p.args, p.keywords)
print("partial repr", repr(partial(collect, 1, "x", key=None)).replace(repr(collect), "F"))
q = partial(p, 4, c=3)
print("partial flattened", q.func is collect, q.args, q.keywords, q())
p.keywords["a"] = 100
print("partial keywords live", p(), q())
p.note = "kept"
r = partial(p, 5)
print("partial with attributes", r.func is p, r(), p.note, p.__dict__)
print("partial of builtin", partial(pow, 2)(8), partial(sorted, key=lambda x: -x)([1, 3, 2]), partial(max)(4, 9))
print("partial errors", [error(f) for f in [lambda: partial(), lambda: partial(1), lambda: partial(pow)(1),
                                            lambda: setattr(p, "func", len)]])
from helpers.outcome import error


class Holder:
    method = partial(collect, "fixed")


print("partial in class", Holder().method(1), Holder.method(2))

# ---- reduce and cmp_to_key ----
print("reduce", reduce(lambda a, b: a * b, range(1, 8)), reduce(lambda a, b: a + b, ["x"], "y"),
      reduce(lambda a, b: a + b, [], 0), reduce(max, iter([3, 9, 2])), error(lambda: reduce(max, [])),
      error(lambda: reduce(max, 1)))


def by_length_then_text(a, b):
    return (len(a) - len(b)) or ((a > b) - (a < b))


words = ["pear", "fig", "apple", "kiwi", "date", "banana"]
K = cmp_to_key(by_length_then_text)
print("cmp_to_key", sorted(words, key=K), min(words, key=K), max(words, key=K),
      K("ab") < K("abc"), K("ab") == K("ab"), K("b") >= K("a"), K("b") != K("a"), K("x").obj)
print("cmp_to_key errors", error(lambda: K("a") < "a"), error(lambda: hash(K("a"))), error(lambda: cmp_to_key()))

# ---- lru_cache and cache ----
calls = []


@lru_cache(maxsize=3)
def square(x):
    calls.append(x)
    return x * x


for x in [1, 2, 3, 1, 4, 2, 5, 1, 3]:
    square(x)
print("lru order", calls, square.cache_info(), square.cache_parameters())
square.cache_clear()
print("lru cleared", square.cache_info(), square(2), square.cache_info())


@lru_cache(maxsize=None)
def fib(n):
    return n if n < 2 else fib(n - 1) + fib(n - 2)


print("recursive", fib(80), fib.cache_info())


@lru_cache(maxsize=4)
def fib4(n):
    return n if n < 2 else fib4(n - 1) + fib4(n - 2)


print("recursive bounded", fib4(40), fib4.cache_info())


@lru_cache(typed=True)
def kind(x):
    return type(x).__name__


print("typed", kind(1), kind(1.0), kind(True), kind.cache_info())


@lru_cache
def plain(x):
    return type(x).__name__


print("untyped", plain(1), plain(1.0), plain(True), plain.cache_info())


@cache
def combine(a, b=0, *rest, **kw):
    calls.append((a, b, rest, kw))
    return a + b + sum(rest) + sum(kw.values())


calls.clear()
print("keywords", combine(1, b=2), combine(1, b=2), combine(1, 2), combine(a=1, b=2), combine(1, 2, 3, z=4),
      combine(1, 2, 3, z=4), len(calls), combine.cache_info())
print("unhashable", error(lambda: combine([1])), combine.cache_info().misses)


@lru_cache(maxsize=0)
def uncached(x):
    return x


print("maxsize 0", uncached(1), uncached(1), uncached.cache_info())
print("negative maxsize", lru_cache(maxsize=-5)(abs).cache_info())
print("lru errors", error(lambda: lru_cache("big")), error(lambda: lru_cache(maxsize=None)(5)))
print("wrapped", square.__wrapped__ is not None, square.__wrapped__(7), square.cache_info().hits)


class Point:
    created = 0

    def __init__(self, x):
        self.x = x

    @lru_cache(maxsize=None)
    def norm(self):
        Point.created += 1
        return abs(self.x)

    @cached_property
    def double(self):
        Point.created += 10
        return self.x * 2


a, b = Point(-3), Point(4)
print("method cache", a.norm(), a.norm(), b.norm(), Point.norm.cache_info(), Point.created)
print("cached_property", a.double, a.double, b.double, Point.created, "double" in a.__dict__)
a.double = 99
print("cached_property set", a.double, type(Point.double).__name__)


class Twice:
    one = cached_property(lambda self: 1)


# One property under two names: an error when the class is made (wrapped in RuntimeError by
# CPython 3.11, as it is raised by __set_name__).
print("cached_property two names", error(lambda: type("Bad", (), {"p": cached_property(len), "q": Twice.one})) != "no error")

# ---- total_ordering ----


def ordered(root):
    def compare(self, other):
        return {"__lt__": self.v < other.v, "__le__": self.v <= other.v,
                "__gt__": self.v > other.v, "__ge__": self.v >= other.v}[root]

    body = {"__init__": lambda self, v: setattr(self, "v", v),
            "__eq__": lambda self, other: self.v == other.v, root: compare}
    return total_ordering(type("O" + root.strip("_"), (), body))


for root in ["__lt__", "__le__", "__gt__", "__ge__"]:
    O = ordered(root)
    pairs = [(1, 2), (2, 2), (3, 2)]
    print("total_ordering", root, [(O(x) < O(y), O(x) <= O(y), O(x) > O(y), O(x) >= O(y)) for x, y in pairs])
print("total_ordering none", error(lambda: total_ordering(type("N", (), {}))))

# ---- update_wrapper and wraps ----


class Named:
    pass


original = Named()
original.__module__, original.__name__, original.__qualname__ = "mod", "orig", "Outer.orig"
original.__doc__, original.__annotations__, original.extra = "doc", {"x": int}, 1


class Wrapper:
    def __call__(self):
        return "called"


w = update_wrapper(Wrapper(), original)
print("update_wrapper", w.__module__, w.__name__, w.__qualname__, w.__doc__, w.__annotations__, w.extra,
      w.__wrapped__ is original, w())
w2 = update_wrapper(Wrapper(), original, assigned=("__name__",), updated=())
print("update_wrapper chosen", w2.__name__, hasattr(w2, "extra"), hasattr(w2, "__annotations__"))
w3 = wraps(original)(Wrapper())
print("wraps", w3.__name__, w3.__wrapped__ is original, functools.WRAPPER_ASSIGNMENTS, functools.WRAPPER_UPDATES)


def decorate(f):
    @wraps(f)
    def inner(*args):
        return ("decorated", f(*args))
    return inner


@decorate
def add(x, y):
    return x + y


print("wraps function", add(1, 2))

# ---- partialmethod ----


class Cell:
    def __init__(self):
        self.alive = False

    def set_state(self, state, note=""):
        self.alive = state
        return note

    set_alive = partialmethod(set_state, True, note="up")
    set_dead = partialmethod(set_state, False)


c = Cell()
print("partialmethod", c.set_alive(), c.alive, c.set_dead(note="down"), c.alive,
      repr(partialmethod(collect, 1, k=2)).replace(repr(collect), "F"), error(lambda: partialmethod(1)))

# ---- singledispatch ----


@singledispatch
def describe(x):
    return "object"


@describe.register(int)
def _(x):
    return "int %d" % x


@describe.register(list)
@describe.register(tuple)
def _(x):
    return "sequence of %d" % len(x)


def for_str(x):
    return "str " + x


describe.register(str, for_str)


class Base:
    pass


class Derived(Base):
    pass


@describe.register(Base)
def _(x):
    return "base"


print("singledispatch", describe(3), describe(True), describe([1, 2]), describe((1,)), describe("s"),
      describe(2.5), describe(Derived()), describe(None))
print("dispatch", describe.dispatch(bool) is describe.dispatch(int), describe.dispatch(float) is describe.registry[object],
      sorted(c.__name__ for c in describe.registry), describe.__wrapped__ is not None)
print("singledispatch errors", error(lambda: describe()), error(lambda: describe.register(1, for_str)))


class Shape:
    @singledispatchmethod
    def area(self, arg):
        return "unknown"

    @area.register(int)
    def _(self, arg):
        return arg * arg

    @area.register(str)
    def _(self, arg):
        return "named " + arg


print("singledispatchmethod", Shape().area(3), Shape().area("sq"), Shape().area(1.5))


# Wrapped in staticmethod or classmethod, a partialmethod or singledispatchmethod binds as the
# wrapper would; read from the class, a descriptor answers through its __get__ (so for
# subclasses too).
def capture(*args, **kwargs):
    return args, kwargs


class Holder:
    fixed = partialmethod(capture, 1)
    static = partialmethod(staticmethod(capture), 8)
    klass = partialmethod(classmethod(capture), d=9)
    nested = partialmethod(fixed, 5)

    @singledispatchmethod
    @classmethod
    def kind(cls, arg):
        return cls.__name__ + " any"

    @kind.register(int)
    @classmethod
    def _(cls, arg):
        return cls.__name__ + " int"

    @singledispatchmethod
    @staticmethod
    def plain(arg):
        return "any"

    @plain.register(str)
    @staticmethod
    def _(arg):
        return "str"


class Below(Holder):
    pass


h = Holder()
print("wrapped partialmethod", h.fixed(2)[0][1:], Holder.static(1), h.static(2), Holder.klass(2)[0][0] is Holder,
      Below.klass(3)[0][0] is Below, h.nested(6)[0][1:], Holder.klass(1)[1])
print("wrapped singledispatchmethod", Holder.kind(1), Below.kind("x"), h.kind(2.0), Holder.plain(1), Below().plain("s"))
