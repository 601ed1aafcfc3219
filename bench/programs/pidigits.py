# Digits of pi from an unbounded spigot over big integers (Gibbons' streaming algorithm): the
# state is four ever-growing integers, and each step either emits a digit that can no longer
# change or takes in one more term of the series. The digits are checked in groups of ten.
import sys


def pi_digits():
    q, r, t, k, n, l = 1, 0, 1, 1, 3, 3
    while True:
        if 4 * q + r - t < n * t:
            yield n
            q, r, n = 10 * q, 10 * (r - n * t), 10 * (3 * q + r) // t - 10 * n
        else:
            q, r, t, k, n, l = q * k, (2 * q + r) * l, t * l, k + 1, (q * (7 * k + 2) + r * l) // (t * l), l + 2


def main(count):
    digits = []
    for d in pi_digits():
        digits.append(str(d))
        if len(digits) == count:
            break
    text = "".join(digits)
    print("%d digits, sum %d" % (count, sum(int(c) for c in text)))
    for i in range(0, count, count // 5):
        print("%6d: %s" % (i, text[i:i + 10]))
    print("%6d: %s" % (count - 10, text[-10:]))


SIZES = {"full": 5000, "small": 1000, "board": 150}
main(SIZES[sys.argv[1] if len(sys.argv) > 1 else "full"])
