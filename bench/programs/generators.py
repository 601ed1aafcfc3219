# Generators and coroutines: a pipeline of generator stages over a stream of numbers, recursive
# traversals of a tree by yield from, push-style consumers driven by send(), and async functions
# awaiting one another under a small round-robin scheduler. The totals are checked.
import sys


def numbers(n):
    i = 0
    while i < n:
        yield i
        i += 1


def keep_odd_multiples(source, k):
    for x in source:
        if x % k == 0 and x & 1:
            yield x


def squares(source):
    for x in source:
        yield x * x % 1009


def windows(source, size):
    window = []
    for x in source:
        window.append(x)
        if len(window) == size:
            yield sum(window)
            del window[0]


def pipeline(n):
    total = 0
    for s in windows(squares(keep_odd_multiples(numbers(n), 3)), 4):
        total += s
    return total


class Tree:
    def __init__(self, depth, label):
        self.label = label
        self.left = Tree(depth - 1, label * 2) if depth else None
        self.right = Tree(depth - 1, label * 2 + 1) if depth else None


def in_order(tree):
    if tree is not None:
        yield from in_order(tree.left)
        yield tree.label
        yield from in_order(tree.right)


def tree_walks(depth, walks):
    tree = Tree(depth, 1)
    total = 0
    for _ in range(walks):
        for position, label in enumerate(in_order(tree)):
            total += position ^ label
    return total


def averager():
    """Receives numbers by send() and answers the running average, times 100."""
    count = total = 0
    average = None
    while True:
        x = yield average
        count += 1
        total += x
        average = total * 100 // count


def fan_out(targets):
    while True:
        x = yield
        for t in targets:
            t.send(x)


def collector(results):
    while True:
        results.append((yield))


def push(n):
    avg = averager()
    next(avg)
    last = 0
    results = []
    sink = collector(results)
    next(sink)
    fan = fan_out([sink, sink])
    next(fan)
    for i in range(n):
        last = avg.send(i * 7 % 101)
        fan.send(last & 15)
    return last + sum(results)


class Pause:
    """An awaitable that hands control back to the scheduler once."""

    def __await__(self):
        yield self


async def produce(queue, n):
    for i in range(n):
        queue.append(i)
        await Pause()


async def consume(queue, n):
    total = 0
    seen = 0
    while seen < n:
        if queue:
            total += await double(queue.pop(0))
            seen += 1
        else:
            await Pause()
    return total


async def double(x):
    await Pause()
    return x * 2


def run_tasks(n):
    queue = []
    tasks = [produce(queue, n), consume(queue, n)]
    results = []
    while tasks:
        for task in tasks[:]:
            try:
                task.send(None)
            except StopIteration as stop:
                results.append(stop.value)
                tasks.remove(task)
    return results


def main(n, depth, walks):
    print("pipeline", pipeline(n))
    print("tree walks", tree_walks(depth, walks))
    print("push", push(n))
    print("tasks", run_tasks(n // 4))


SIZES = {"full": (900000, 12, 60), "small": (30000, 10, 6), "board": (4000, 6, 4)}
main(*SIZES[sys.argv[1] if len(sys.argv) > 1 else "full"])
