# Exception blocks, with statements, returns through finally, generators.
def f(x):
    try:
        if x:
            raise ValueError("v")
        return "no error"
    except ValueError as e:
        return "caught " + str(e)
    finally:
        print("finally", x)
print(f(0)); print(f(1))
def g():
    try:
        return 1
    finally:
        print("cleanup")
print(g())
class CM:
    def __init__(self, name):
        self.name = name
    def __enter__(self):
        print("enter", self.name)
        return self.name
    def __exit__(self, t, v, tb):
        print("exit", self.name, t is not None)
        return self.name == "swallow"
with CM("a") as a, CM("b") as b:
    print("body", a, b)
with CM("swallow"):
    raise KeyError("k")
print("after")
def gen(n):
    for i in range(n):
        got = yield i
        if got:
            print("got", got)
    return "done"
it = gen(3)
print(next(it), it.send("x"), next(it))
def deleg():
    r = yield from gen(2)
    print("result", r)
print(list(deleg()))
try:
    try:
        raise TypeError("inner")
    except TypeError:
        raise ValueError("outer")
except ValueError as e:
    print("outer", type(e.__context__).__name__)
try:
    e
except NameError:
    print("e deleted")
def loop_with():
    for i in range(3):
        with CM(str(i)):
            if i == 1:
                break
    return i
print(loop_with())
assert True, "never"
try:
    assert 1 == 2, "msg"
except AssertionError as ex:
    print("assert", ex)
for value in [0, 1]:
    try:
        r = 10 // value
    except ZeroDivisionError:
        print("division failed")
    else:
        print("result", r)
    finally:
        print("done", value)
def continue_in_finally():
    log = []
    for i in range(3):
        try:
            raise KeyError(i)
        finally:
            log.append(i)
            continue
    return log
print(continue_in_finally())
def break_in_except_as():
    for i in range(3):
        try:
            raise KeyError(i)
        except KeyError as e:
            if i == 1:
                break
    return i
print(break_in_except_as())
