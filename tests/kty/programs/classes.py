# Classes: super() through the hidden __class__ cell, and a class attribute named __class__.


class Base:
    def who(self):
        return "Base"


class Child(Base):
    __class__ = "a class attribute"

    def who(self):
        return "Child>" + super().who()


print(Child().who(), Child.__dict__["__class__"])


class Counter:
    count = 0

    def __init__(self, start=0, *, step=1):
        self.value, self.step = start, step
        Counter.count += 1

    def __iter__(self):
        v = self.value
        while v < self.value + 3 * self.step:
            yield v
            v += self.step


print(list(Counter(5, step=2)), [list(Counter()) for _ in range(2)], Counter.count)
