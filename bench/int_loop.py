# Integer arithmetic in tight loops: sums, modular steps and a sieve-like count.


def collatz_steps(limit):
    total = 0
    for n in range(1, limit):
        steps = 0
        while n != 1:
            if n & 1:
                n = 3 * n + 1
            else:
                n >>= 1
            steps += 1
        total += steps
    return total


def mixed(n):
    acc = 0
    i = 0
    while i < n:
        acc = (acc * 31 + i) % 1000003
        acc ^= i << 3
        i += 1
    return acc


print(collatz_steps(30000), mixed(1500000))
