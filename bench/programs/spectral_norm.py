# Spectral norm: the largest singular value of the infinite matrix a(i, j) = 1 / ((i + j)(i + j + 1) / 2 + i + 1),
# estimated by power iteration on its n x n corner.
# check: rel 1e-4
import sys


def entry(i, j):
    s = i + j
    return 1.0 / (s * (s + 1) // 2 + i + 1)


def times(v):
    n = len(v)
    return [sum(entry(i, j) * v[j] for j in range(n)) for i in range(n)]


def times_transposed(v):
    n = len(v)
    return [sum(entry(j, i) * v[j] for j in range(n)) for i in range(n)]


def times_at_a(v):
    return times_transposed(times(v))


def main(n):
    u = [1.0] * n
    for _ in range(10):
        v = times_at_a(u)
        u = times_at_a(v)
    vbv = vv = 0.0
    for ue, ve in zip(u, v):
        vbv += ue * ve
        vv += ve * ve
    print("norm %.6f" % (vbv / vv) ** 0.5)


SIZES = {"full": 350, "small": 60, "board": 40}
main(SIZES[sys.argv[1] if len(sys.argv) > 1 else "full"])
