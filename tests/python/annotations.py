# Annotated names in module and class bodies are recorded in the body's __annotations__, in
# order, with the annotation evaluated after the value is stored; a function body evaluates and
# records none of its annotations.

order = []


def note(label, value):
    order.append(label)
    return value


top: note("annotation", int) = note("value", 1)
bare: "forward"
print(__annotations__, top, order)


class Point:
    x: int
    y: int = 0
    label: "str | None" = None
    if True:
        inside_if: float
    for i in range(1):
        inside_loop: list
    del i

    def method(self):
        local: undefined_at_call = 3
        return local


print(Point.__annotations__)
print(Point.y, Point.label, Point().method(), "x" in Point.__dict__)


class Empty:
    count = 0


print("__annotations__" in Empty.__dict__)


class Prefilled:
    __annotations__ = {"given": bool}
    added: bytes


print(Prefilled.__annotations__)

try:
    class Broken:
        name: missing_name
except NameError:
    print("NameError in the class body")


class Target:
    pass


Target.attr: int = 5  # an attribute target is not recorded
print(Target.attr, "attr" in __annotations__)


def local_types():
    # names only an annotation uses are the enclosing function's variables too
    Kind = str

    class Holder:
        field: Kind = 'x'
    return Holder.__annotations__


print(local_types())
