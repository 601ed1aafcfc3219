# Generator features of this dialect that CPython lacks or words differently, so the expected
# output is recorded (generators_dialect.expected): pend_throw, the class of generator and
# async functions, and throw with a separate value.


def gen():
    try:
        yield 1
        yield 2
    except ValueError as e:
        print("caught", e.args)
        yield "after"


g = gen()
print(next(g))
print(g.pend_throw(ValueError("pending")))  # the previous pending value: None
print(next(g))  # the pending exception is thrown at the yield
g = gen()
next(g)
g.pend_throw(KeyError("cancelled"))
print(type(g.pend_throw(None)).__name__)  # storing None cancels it and gives back the pending one
print(next(g))


def running():
    try:
        me.pend_throw(ValueError())
    except ValueError:
        yield "cannot pend_throw into a running generator"


me = running()
print(next(me))

# throw(type, value): the value is thrown when it is given
g = gen()
next(g)
print(g.throw(ValueError, ValueError("given")))


async def coro():
    return 5


c = coro()
print(type(gen).__name__, type(coro).__name__, type(c).__name__, c.__await__() is c)
try:
    c.send(None)
except StopIteration as e:
    print("returned", e.args)
