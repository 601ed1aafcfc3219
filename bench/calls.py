# Function calls: recursion, calls with defaults and keyword arguments.


def fib(n):
    if n < 2:
        return n
    return fib(n - 1) + fib(n - 2)


def scale(x, factor=2, offset=0):
    return x * factor + offset


def keywords(n):
    total = 0
    for i in range(n):
        total = (total + scale(i, offset=1) + scale(x=i, factor=3)) & 0xFFFFFF
    return total


print(fib(27), keywords(400000))
