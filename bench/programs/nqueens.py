# N queens by brute force: every permutation of the columns (from a recursive generator) is a
# placement with one queen per row and column; it is a solution when the queens' diagonals,
# collected in sets, are all distinct. The solutions are counted and fingerprinted.
import sys


def permutations(items):
    """Every ordering of the tuple items, by choosing each item first in turn."""
    if len(items) <= 1:
        yield items
        return
    for i in range(len(items)):
        head = items[i:i + 1]
        for rest in permutations(items[:i] + items[i + 1:]):
            yield head + rest


def queens(n):
    rows = range(n)
    return [p for p in permutations(tuple(rows))
            if n == len({p[r] + r for r in rows}) == len({p[r] - r for r in rows})]


def main(n, rounds):
    for _ in range(rounds):
        solutions = queens(n)
    first = solutions[0]
    print("%d queens: %d solutions, first %s, last %s" % (n, len(solutions), first, solutions[-1]))


SIZES = {"full": (8, 15), "small": (7, 2), "board": (5, 1)}
main(*SIZES[sys.argv[1] if len(sys.argv) > 1 else "full"])
