# The kernels of the array benchmark, run under ketch:
#   kernels.py KERNEL (ulab|python) REPEATS
# sum, a*b+c and the fft of 1024 floats, with ulab or in pure Python over lists; prints a
# checksum, so that both forms are seen to compute the same, and the seconds per call.
import math
import sys
import time

from ulab import numpy as np

N = 1024


def python_fft(re, im):
    n = len(re)
    j = 0
    for i in range(1, n):
        bit = n >> 1
        while j & bit:
            j ^= bit
            bit >>= 1
        j |= bit
        if i < j:
            re[i], re[j] = re[j], re[i]
            im[i], im[j] = im[j], im[i]
    size = 2
    while size <= n:
        half = size // 2
        step = -2 * math.pi / size
        for k in range(half):
            wr, wi = math.cos(step * k), math.sin(step * k)
            for start in range(k, n, size):
                b = start + half
                tr = re[b] * wr - im[b] * wi
                ti = re[b] * wi + im[b] * wr
                re[b], im[b] = re[start] - tr, im[start] - ti
                re[start] += tr
                im[start] += ti
        size *= 2
    return re, im


def python_sum(xs):
    total = 0.0
    for x in xs:
        total += x
    return total


def main():
    kernel, form, repeats = sys.argv[1], sys.argv[2], int(sys.argv[3])
    xs = [math.sin(i * 0.01) for i in range(N)]
    ys = [math.cos(i * 0.02) for i in range(N)]
    zs = [0.5] * N
    a, b, c = np.array(xs), np.array(ys), np.array(zs)
    check = 0.0
    start = time.perf_counter()
    for _ in range(repeats):
        if kernel == "sum":
            check = np.sum(a) if form == "ulab" else python_sum(xs)
        elif kernel == "multiply_add":
            if form == "ulab":
                check = (a * b + c)[N - 1]
            else:
                check = [x * y + z for x, y, z in zip(xs, ys, zs)][N - 1]
        else:
            if form == "ulab":
                check = np.fft.fft(a)[0][1]
            else:
                check = python_fft(list(xs), [0.0] * N)[0][1]
    elapsed = time.perf_counter() - start
    print("%.2f %.9f" % (check, elapsed / max(repeats, 1)))


main()
