# Method calls and attribute access on instances of user classes.


class Vector:
    def __init__(self, x, y):
        self.x = x
        self.y = y

    def add(self, other):
        return Vector(self.x + other.x, self.y + other.y)

    def dot(self, other):
        return self.x * other.x + self.y * other.y

    def scaled(self, k):
        return Vector(self.x * k, self.y * k)


class Counter:
    def __init__(self):
        self.count = 0

    def bump(self, step):
        self.count += step
        return self


def run(n):
    acc = Vector(0, 0)
    unit = Vector(1, 2)
    c = Counter()
    total = 0
    for i in range(n):
        acc = acc.add(unit.scaled(i & 7))
        total += acc.dot(unit) & 0xFFFF
        c.bump(1).bump(2)
    return total, acc.x, acc.y, c.count


print(run(250000))
