# Generators: pipelines of generator functions and generator expressions, send.


def numbers(n):
    i = 0
    while i < n:
        yield i
        i += 1


def evens(source):
    for x in source:
        if x % 2 == 0:
            yield x


def squares(source):
    for x in source:
        yield (x & 1023) * (x & 1023)


def averager():
    total = 0
    count = 0
    average = None
    while True:
        value = yield average
        total = (total + value) & 0xFFFFFF
        count += 1
        average = total // count


def run(n):
    pipeline = sum(squares(evens(numbers(n)))) % 1000003
    expr = sum((x + 1) & 255 for x in range(n) if x % 3)
    avg = averager()
    next(avg)
    last = 0
    for i in range(n // 4):
        last = avg.send(i)
    return pipeline, expr, last


print(run(600000))
