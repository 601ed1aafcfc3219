# Where classes differ from CPython on purpose (the expected output is this system's):
# - lookup is depth first, left to right, not C3, so in a diamond Base comes before Right,
#   for methods and for super() alike;
# - a class that already has subclasses cannot gain a property or other special accessor;
# - instances print with the bare class name;
# - the list of a list subclass exists only once __init__ has made it (or returned): until
#   then it cannot be used.


class Base:
    def who(self):
        return "base"

    def chain(self):
        return ["Base"]


class Left(Base):
    def chain(self):
        return ["Left"] + super().chain()


class Right(Base):
    def who(self):
        return "right"

    def chain(self):
        return ["Right"] + super().chain()


class Join(Left, Right):
    def chain(self):
        return ["Join"] + super().chain()


print(Join().who(), Join().chain())


class Bag:
    def __init__(self):
        self.x = 1


class Ten:
    def __get__(self, obj, cls):
        return 10


class Holder:
    ten = Ten()


print(Holder().ten, type(Holder.ten).__name__)


class Early:
    pass


class Late(Early):
    pass


try:
    Early.prop = property(lambda self: 1)
except AttributeError:
    print("no property after subclassing")
print(repr(Bag())[:14], type(Bag()))


class EarlyList(list):
    def __init__(self):
        for use in (lambda: self.append(1), lambda: len(self), lambda: self[0], lambda: repr(self)):
            try:
                use()
            except NotImplementedError:
                print("not made yet")
        super().__init__([5])
        self.append(6)


print(EarlyList(), len(EarlyList()))
