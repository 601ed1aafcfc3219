# Generators: iteration, send, throw, close, yield from and return values.


def counter(n):
    for i in range(n):
        received = yield i
        if received is not None:
            print("received", received)
    return "finished"


print(list(counter(3)))

g = counter(5)
print(next(g), g.send("a"), next(g))
try:
    g.send(1)
    g.send(2)
    g.send(3)
except StopIteration as e:
    print("stop", e.args)

# send to a just-started generator
g = counter(2)
try:
    g.send(5)
except TypeError as e:
    print(type(e).__name__)

# throw is raised at the yield and can be caught there
def catcher():
    while True:
        try:
            yield "waiting"
        except ValueError as e:
            print("caught", e.args)
            yield "recovered"


g = catcher()
print(next(g), g.throw(ValueError("boom")), next(g))
g.close()

# close runs finally clauses; a generator ignoring GeneratorExit is an error
def with_cleanup():
    try:
        yield 1
        yield 2
    finally:
        print("cleanup")


g = with_cleanup()
next(g)
g.close()
print(g.close())


stubborn_done = False


def stubborn():
    while not stubborn_done:
        try:
            yield
        except GeneratorExit:
            pass


g = stubborn()
next(g)
try:
    g.close()
except RuntimeError as e:
    print(type(e).__name__)
stubborn_done = True
g.close()

# yield from passes values, throws and the return value through
def inner():
    total = 0
    while True:
        value = yield total
        if value is None:
            return total
        total += value


def outer():
    result = yield from inner()
    print("inner returned", result)
    yield result * 10


g = outer()
print(next(g), g.send(1), g.send(2), g.send(None))


def delegating_thrower():
    try:
        yield from catcher()
    finally:
        print("outer finally")


g = delegating_thrower()
print(next(g), g.throw(ValueError("deep")))
g.close()

# StopIteration inside a generator body becomes RuntimeError
def leaky():
    yield 1
    raise StopIteration


try:
    list(leaky())
except RuntimeError as e:
    print(type(e).__name__)

# next() after exhaustion keeps raising StopIteration
g = counter(1)
print(list(g))
for _ in range(2):
    try:
        next(g)
    except StopIteration:
        print("exhausted")

# generator expressions and yield from over other iterables
print(sum(x * x for x in range(10)))


def chain(*iterables):
    for it in iterables:
        yield from it


print(list(chain([1, 2], (3,), "ab", range(2))))

# a generator that is running cannot be resumed from inside itself
def reentrant():
    yield next(me)


me = reentrant()
try:
    next(me)
except ValueError as e:
    print(type(e).__name__)

# generators suspended inside loops and try blocks keep their state
def fib():
    a, b = 0, 1
    while True:
        try:
            yield a
        finally:
            a, b = b, a + b


f = fib()
print([next(f) for _ in range(12)])


# a yield in a branch that is never taken still makes a generator
def never_yields():
    if False:
        yield


def loop_never_runs():
    while False:
        yield 1
    return 5


def yields_after_return():
    if True:
        return 1
    else:
        yield 2


print(list(never_yields()), list(loop_never_runs()), list(yields_after_return()))
