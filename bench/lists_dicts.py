# List and dict work: building, indexing, sorting, counting with dicts, comprehensions.


def run(n):
    data = [(i * 7919) % 10007 for i in range(n)]
    data.sort()
    counts = {}
    for x in data:
        key = x % 97
        counts[key] = counts.get(key, 0) + 1
    pairs = [(k, v) for k, v in counts.items() if v > n // 200]
    squares = {i: i * i for i in range(1000)}
    total = 0
    for i in range(n):
        total += squares[i % 1000] + data[i % len(data)]
    stack = []
    for i in range(n // 2):
        stack.append(i)
        if i % 3 == 0:
            stack.pop()
    return data[n // 2], len(pairs), total, len(stack)


print(run(200000))
