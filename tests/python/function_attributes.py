# What functions tell about themselves: the attributes of bytecode functions (names, qualified
# names, defaults, module, an attribute dict a program and decorators write), the names of
# built-in functions and methods, bound methods, and locals() inside a function.
import functools
import math


def show(label, thunk):
    try:
        print(label, repr(thunk()))
    except Exception as e:
        print(label, type(e).__name__)


def plain(a, b=2, *rest, k=3, **kw):
    return a


def no_defaults(x, *, y):
    return x


def outer():
    def inner():
        return [lambda: 0 for _ in range(1)][0]

    class Local:
        def meth(self):
            pass

    return inner, Local


class Shape:
    class Corner:
        def at(self):
            pass

    def area(self):
        return lambda: 1


inner, Local = outer()
cases = [
    ("names", lambda: (plain.__name__, plain.__qualname__, plain.__module__)),
    ("qualified", lambda: (inner.__qualname__, inner().__qualname__, Local.__qualname__, Local.meth.__qualname__)),
    ("methods", lambda: (Shape.area.__qualname__, Shape().area().__qualname__, Shape.Corner.at.__qualname__)),
    ("class qualname", lambda: (Shape.Corner.__qualname__, Shape.__qualname__)),
    ("defaults", lambda: (plain.__defaults__, plain.__kwdefaults__, no_defaults.__defaults__, no_defaults.__kwdefaults__)),
    ("globals", lambda: plain.__globals__ is globals()),
    ("repr", lambda: (repr(inner).split(" at ")[0], repr(Shape.area).split(" at ")[0])),
    ("builtin names", lambda: (len.__name__, print.__qualname__, math.sqrt.__name__, len.__module__, math.sqrt.__module__)),
    ("builtin repr", lambda: (repr(len), repr(math.floor), repr(list.append), repr(str.join))),
    ("builtin methods", lambda: (list.append.__name__, list.append.__qualname__, [].append.__name__, {}.get.__qualname__)),
    ("bound native repr", lambda: repr([].append).split(" at ")[0]),
    ("builtin store", lambda: setattr(len, "x", 1)),
    ("call slot", lambda: (len.__call__([1, 2]), plain.__call__(7))),
]
for label, thunk in cases:
    show(label, thunk)


# Attributes a program adds live in the function's __dict__, both ways.
def tagged():
    pass


tagged.kind = "probe"
tagged.__dict__["extra"] = 2
show("added", lambda: (tagged.kind, tagged.extra, sorted(tagged.__dict__)))
del tagged.kind
show("deleted", lambda: (hasattr(tagged, "kind"), tagged.__dict__))
show("delete missing", lambda: delattr(tagged, "kind"))
show("missing", lambda: tagged.nothing)
tagged.__name__ = "renamed"
show("renamed", lambda: tagged.__name__)


# A closure's attributes are its own: each closure made by the same def has its own dict.
def make(n):
    def step():
        return n

    step.n = n
    return step


one, two = make(1), make(2)
show("closures", lambda: (one.n, two.n, one.__name__, one.__qualname__))


# functools.wraps copies the wrapped function's names and dict onto the wrapper.
def logged(fn):
    @functools.wraps(fn)
    def wrapper(*args):
        return fn(*args) + 1

    return wrapper


@logged
def double(x):
    return 2 * x


double.__dict__["marked"] = True
show("wraps", lambda: (double(3), double.__name__, double.__qualname__, double.__module__, double.__wrapped__(3)))


class Counter:
    def bump(self, by=1):
        return by


c = Counter()
show("bound", lambda: (c.bump.__self__ is c, c.bump.__func__ is Counter.bump, c.bump.__name__, c.bump.__defaults__))
show("bound repr", lambda: repr(c.bump).split(" of ")[0])
show("bound native", lambda: ([].append.__self__, "x".upper.__name__))


# locals() holds the function's bound variables, parameters first; captured ones are read
# through their cells.
def snapshot(a, b=2, *more, key=None, **opts):
    x = 1
    if a > 10:
        unbound = 0
    captured = "cell"

    def reader():
        return captured + str(a)

    return locals()


def listed(a):
    b = a
    return sorted(vars())


show("locals", lambda: snapshot(1, 5, 6, z=7))
show("vars", lambda: listed(1))


def enclosing():
    seen = "outer"

    def nested():
        mine = 1
        return locals(), seen

    return nested()


show("locals free", enclosing)


def counting():
    n = 0
    for i in range(2):
        n += i
        yield dict(locals())


show("locals generator", lambda: list(counting()))
show("locals empty", lambda: (lambda: locals())())

# Attributes given to a function stay through collections that reuse the free memory.
import gc


def tagged():
    pass


tagged.tag = ["kept", "across", "collections"]
for _ in range(3):
    gc.collect()
    junk = [[j] * 8 for j in range(300)]
print(tagged.tag, tagged.__dict__)
