# Exceptions: raising and catching in loops, try/finally, nested handlers.


def checked_div(a, b):
    if b == 0:
        raise ZeroDivisionError("b is zero")
    return a // b


def lookup(table, key):
    try:
        return table[key]
    except KeyError:
        return -1


def run(n):
    caught = 0
    total = 0
    table = {i: i * 2 for i in range(0, 100, 3)}
    for i in range(n):
        try:
            total += checked_div(i, i % 5)
        except ZeroDivisionError:
            caught += 1
        finally:
            total += 1
        total = (total + lookup(table, i % 100)) & 0xFFFFFF
    return caught, total


print(run(400000))
