# Fannkuch: for every permutation of 1..n, flip the prefix whose length is the first element
# until a 1 comes first; report the largest flip count and an alternating checksum of counts.
import sys


def fannkuch(n):
    perm1 = list(range(n))
    count = [0] * n
    max_flips = 0
    checksum = 0
    sign = 1
    r = n
    while True:
        while r != 1:
            count[r - 1] = r
            r -= 1
        if perm1[0] != 0:
            perm = perm1[:]
            flips = 0
            k = perm[0]
            while k:
                perm[:k + 1] = perm[k::-1]
                flips += 1
                k = perm[0]
            if flips > max_flips:
                max_flips = flips
            checksum += flips if sign > 0 else -flips
        sign = -sign
        # Next permutation in the counting order: rotate the first r + 1 elements left.
        while True:
            if r == n:
                return max_flips, checksum
            first = perm1[0]
            perm1[:r] = perm1[1:r + 1]
            perm1[r] = first
            count[r] -= 1
            if count[r] > 0:
                break
            r += 1


def main(n, rounds):
    for _ in range(rounds):
        max_flips, checksum = fannkuch(n)
    print("checksum %d" % checksum)
    print("Pfannkuchen(%d) = %d" % (n, max_flips))


SIZES = {"full": (9, 3), "small": (8, 1), "board": (7, 1)}
main(*SIZES[sys.argv[1] if len(sys.argv) > 1 else "full"])
