# Sequence unpacking: tuples and lists taken apart into names in every common shape (swaps,
# fixed widths, starred targets, nested targets, loop targets, multiple return values) inside
# tight loops. The sums are checked.
import sys


def min_max(values):
    lo = hi = values[0]
    for v in values:
        if v < lo:
            lo = v
        elif v > hi:
            hi = v
    return lo, hi


def swaps(n):
    a, b, c, d = 1, 2, 3, 4
    for _ in range(n):
        a, b = b, a
        b, c, d = d, b, c
        a, b, c, d = d, c, b, a
        c, a = a + 1 & 1023, c
    return a + b + c + d


def fixed_widths(n):
    t2 = (1, 2)
    t4 = (3, 4, 5, 6)
    l3 = [7, 8, 9]
    t8 = tuple(range(8))
    total = 0
    for i in range(n):
        a, b = t2
        c, d, e, f = t4
        g, h, k = l3
        p0, p1, p2, p3, p4, p5, p6, p7 = t8
        total += a + b + c + d + e + f + g + h + k + p0 + p7 + (i & 3)
    return total


def starred(n):
    data = list(range(10))
    total = 0
    for i in range(n):
        first, *middle, last = data
        head, *tail = middle
        *init, end = tail
        total += first + last + head + end + len(init)
    return total


def nested(n):
    rows = [((i, i + 1), (i * 2, [i, i * 3])) for i in range(16)]
    total = 0
    for j in range(n):
        (a, b), (c, (d, e)) = rows[j & 15]
        total += a + b + c + d + e
    return total


def loop_targets(n):
    pairs = [(i, i * i) for i in range(32)]
    triples = [(i, str(i), [i]) for i in range(32)]
    total = 0
    for _ in range(n // 32):
        for k, v in pairs:
            total += k ^ v
        for number, text, (single,) in triples:
            total += number + len(text) - single
        for index, (k, v) in enumerate(pairs):
            total += index - k
    return total


def returns(n):
    values = [(i * 37) % 101 for i in range(12)]
    total = 0
    for i in range(n):
        lo, hi = min_max(values)
        q, r = divmod(i, 7)
        total += hi - lo + q - r
        values[i % 12] = (values[i % 12] + q) % 101
    return total


def main(n):
    print("swaps", swaps(n))
    print("fixed widths", fixed_widths(n))
    print("starred", starred(n))
    print("nested", nested(n))
    print("loop targets", loop_targets(n))
    print("returns", returns(n // 2))


SIZES = {"full": 600000, "small": 20000, "board": 2000}
main(SIZES[sys.argv[1] if len(sys.argv) > 1 else "full"])
