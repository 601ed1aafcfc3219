# Closures: creating and calling functions that capture variables, nonlocal updates.


def make_accumulator():
    total = 0

    def add(x):
        nonlocal total
        total += x
        return total

    return add


def compose(f, g):
    return lambda x: f(g(x))


def run(n):
    acc = make_accumulator()
    inc = lambda x: x + 1
    dbl = lambda x: x * 2
    both = compose(inc, dbl)
    last = 0
    for i in range(n):
        last = acc(both(i) & 15)
    made = 0
    for i in range(n // 10):
        made = (made + make_accumulator()(i)) & 0xFFFFF
    return last, made


print(run(800000))
