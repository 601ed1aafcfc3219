# Control flow through with, try and loops: every way out of a block runs its cleanup once.
class CM:
    def __init__(self, tag, log):
        self.tag, self.log = tag, log
    def __enter__(self):
        self.log.append("enter " + self.tag)
        return self
    def __exit__(self, t, v, tb):
        self.log.append("exit " + self.tag + (" " + t.__name__ if t else ""))
        return False

def with_exits():
    log = []
    for i in range(4):
        with CM(str(i), log):
            if i == 0:
                continue
            if i == 2:
                break
            log.append("body " + str(i))
    def ret():
        with CM("r", log):
            return "returned"
    log.append(ret())
    try:
        with CM("x", log):
            raise ValueError
    except ValueError:
        log.append("caught")
    return log
print(with_exits())

def nested_finally():
    log = []
    for i in range(3):
        try:
            try:
                if i == 1:
                    continue
                if i == 2:
                    break
                log.append(i)
            finally:
                log.append("inner")
        finally:
            log.append("outer")
    return log
print(nested_finally())

def return_through(n):
    try:
        for i in range(n):
            try:
                if i == 2:
                    return i
            finally:
                print("f", i)
    finally:
        print("done")
print(return_through(5))

def finally_overrides():
    try:
        return 1
    finally:
        return 2
print(finally_overrides())

def gen_with_finally():
    try:
        yield 1
        yield 2
    finally:
        print("gen cleanup")
g = gen_with_finally()
print(next(g))
g.close()

def chain(x):
    calls = []
    def v(n):
        calls.append(n)
        return n
    r = v(1) < v(x) < v(3)
    return r, calls
print(chain(2), chain(5))

def while_else(n):
    i = 0
    while i < n:
        if i == 3:
            break
        i += 1
    else:
        return "exhausted", i
    return "broke", i
print(while_else(2), while_else(9))

def conds(a, b, c):
    out = []
    if a and (b or c):
        out.append("x")
    if not (a or b) and not c:
        out.append("y")
    if a if b else c:
        out.append("z")
    return out
print([conds(a, b, c) for a in (0, 1) for b in (0, 1) for c in (0, 1)])

def unpack_star():
    a, *b = [1, 2, 3]
    *c, d = (4, 5)
    e, *f, g = "xyz"
    return a, b, c, d, e, f, g
print(unpack_star())

def calls():
    def f(*a, **k):
        return a, sorted(k.items())
    args = [1, 2]
    kw = {"x": 3}
    return [f(*args), f(0, *args, 9), f(**kw), f(*args, y=4, **kw), f(*args, *args), f(**kw, z=5)]
print(calls())

def slices(s):
    return s[1:], s[:2], s[::1], s[1:3:1], s[-2:], s[:]
print(slices("abcdef"), slices([1, 2, 3, 4]))

def deep(x):
    return ((((((x + 1) * 2) - 3) // 2) ** 2) % 7)
print([deep(i) for i in range(6)])

def aug_everything():
    x = 10
    x += 1; x -= 2; x *= 3; x //= 2; x %= 7; x **= 3; x <<= 2; x >>= 1; x &= 0xff; x |= 1; x ^= 3
    return x
print(aug_everything())

class Counter:
    count = 0
    def __init__(self):
        Counter.count += 1
        self.items = []
    def add(self, *xs):
        self.items += xs
        return self
print(Counter().add(1, 2).add(3).items, Counter.count)

def gen_expr_scope():
    base = 10
    return list(x + base for x in range(3))
print(gen_expr_scope())

def lambdas():
    adders = [lambda v, n=n: v + n for n in range(3)]
    return [f(10) for f in adders], (lambda *a, **k: (a, k))(1, b=2)
print(lambdas())

def dict_order():
    d = {"b": 1, "a": 2}
    d["c"] = 3
    return sorted(d), {k: v for k, v in sorted(d.items())}
print(dict_order())

def globals_and_del():
    global G
    G = 5
    loc = 1
    del loc
    try:
        loc
    except NameError:
        return "deleted", G
print(globals_and_del())
