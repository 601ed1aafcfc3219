# Closures: captured variables, nonlocal, late binding and nested scopes.


def make_adder(n):
    def add(x):
        return x + n

    return add


add5 = make_adder(5)
print(add5(1), make_adder(-1)(1))


def counter():
    count = 0

    def increment(step=1):
        nonlocal count
        count += step
        return count

    return increment


c = counter()
c()
c(10)
print(c())


def late_binding():
    funs = []
    for i in range(3):
        funs.append(lambda: i)
    return [f() for f in funs]


def early_binding():
    return [(lambda i=i: i)() for i in range(3)]


print(late_binding(), early_binding())


def three_levels():
    a = 1

    def middle():
        b = 2

        def inner():
            nonlocal a
            a += 10
            return a + b

        return inner

    f = middle()
    return f(), f(), a


print(three_levels())


def shared_cell():
    value = []

    def put(x):
        value.append(x)

    def get():
        return value

    return put, get


put, get = shared_cell()
put(1)
put(2)
print(get())


def captured_parameter(x):
    def show():
        return x

    x = x * 2
    return show()


print(captured_parameter(21))


def unbound_capture():
    def read():
        return later

    try:
        read()
    except NameError as e:
        print(type(e).__name__)
    later = 1
    return read()


print(unbound_capture())

# calling closures with the wrong number of arguments: the count does not include the cells
def outer():
    y = 1

    def f(a):
        return a + y

    return f


try:
    outer()(1, 2)
except TypeError as e:
    print(type(e).__name__)

# recursion through a closure
def make_factorial():
    def fact(n):
        return 1 if n <= 1 else n * fact(n - 1)

    return fact


print(make_factorial()(10))

# generators capture variables too
def gen_closure(k):
    def gen():
        for i in range(3):
            yield i * k

    return gen


print(list(gen_closure(3)()))
