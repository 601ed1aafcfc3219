# Definitions: decorators, closures in classes, generators and coroutines, comprehension
# scopes, keyword-only parameters and the class body's own names.
def deco(tag):
    def wrap(f):
        def inner(*a, **k):
            return tag + ":" + str(f(*a, **k))
        return inner
    return wrap

@deco("outer")
@deco("inner")
def add(a, b=1):
    return a + b
print(add(1), add(1, b=5))

def register(cls):
    cls.registered = True
    return cls

@register
class Thing:
    kind = "thing"
    def __init__(self, n):
        self.n = n
    def describe(self):
        return self.kind + str(self.n)
    def make_adder(self):
        return lambda m: self.n + m
t = Thing(3)
print(t.describe(), t.make_adder()(4), Thing.registered)

class Base:
    def __init__(self, x):
        self.x = x
    def value(self):
        return self.x
class Child(Base):
    def __init__(self, x, y):
        super().__init__(x)
        self.y = y
    def value(self):
        return super().value() * 10 + self.y
print(Child(2, 3).value())

def fib():
    a, b = 0, 1
    while True:
        yield a
        a, b = b, a + b
def take(n, it):
    out = []
    for x in it:
        if len(out) == n:
            break
        out.append(x)
    return out
print(take(8, fib()))

def echo():
    received = []
    while True:
        v = yield len(received)
        if v is None:
            return received
        received.append(v)
e = echo()
next(e)
e.send("a")
e.send("b")
try:
    e.send(None)
except StopIteration as stop:
    print("returned", stop.value)

def outer_gen():
    yield 0
    r = yield from inner_gen()
    yield r
def inner_gen():
    yield 1
    yield 2
    return 3
print(list(outer_gen()))

async def coro(x):
    return x * 2
async def main():
    a = await coro(2)
    b = await coro(a)
    return a, b
c = main()
try:
    c.send(None)
except StopIteration as stop:
    print("coroutine", stop.value)

def kwonly(a, *, b, c=3):
    return a, b, c
print(kwonly(1, b=2), kwonly(1, c=4, b=5))
try:
    kwonly(1)
except TypeError:
    print("missing b")

x = "module"
def shadow():
    x = "local"
    return [x for _ in range(2)], (lambda: x)()
print(shadow(), x)

def walrus_in_comp(items):
    found = [y for v in items if (y := v * 2) > 4]
    return found, y
print(walrus_in_comp([1, 2, 3, 4]))

class Namespace:
    a = 1
    b = a + 1
    items = [a, b]
    del a
print(Namespace.b, Namespace.items, hasattr(Namespace, "a"))

def recursive(n):
    return 1 if n <= 1 else n * recursive(n - 1)
print(recursive(10))

def default_eval_time():
    seen = []
    def f(v=seen):
        v.append(1)
        return len(v)
    f(); f()
    return f()
print(default_eval_time())

def star_params(first, *rest, last="L", **extra):
    return first, rest, last, sorted(extra)
print(star_params(1), star_params(1, 2, 3, last="Z", k=1, j=2))

def nested_comps():
    return [[(i, j) for j in range(i)] for i in range(3)], {i: [j for j in range(i)] for i in range(3)}
print(nested_comps())
