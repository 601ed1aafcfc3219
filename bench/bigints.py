# Arbitrary-precision integers: factorials, powers, digit sums and modular arithmetic.


def factorial(n):
    r = 1
    for i in range(2, n + 1):
        r *= i
    return r


def digit_sum(x):
    s = 0
    while x:
        x, d = divmod(x, 10)
        s += d
    return s


def fib_big(n):
    a, b = 0, 1
    for _ in range(n):
        a, b = b, a + b
    return a


def run():
    f = factorial(2500)
    p = 3 ** 8000
    return digit_sum(f), digit_sum(p) % 1000, fib_big(20000) % 1000000007, (f // p) % 9973


print(run())
