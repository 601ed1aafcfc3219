# dataclasses: generated __init__/__repr__/__eq__, defaults and factories, ordering, frozen
# instances, InitVar and __post_init__, keyword-only fields, asdict/astuple/replace.
from dataclasses import (dataclass, field, asdict, astuple, replace, fields, FrozenInstanceError,
                         InitVar, make_dataclass, KW_ONLY, is_dataclass, MISSING)
from typing import ClassVar


@dataclass
class Point:
    x: int
    y: int = 0
    tags: list = field(default_factory=list)
    count: ClassVar[int] = 0


p = Point(1)
print(p, p == Point(1, 0), p != Point(2), Point.count, [f.name for f in fields(Point)])
print(asdict(p), astuple(p), replace(p, y=5), p)
print(is_dataclass(p), is_dataclass(Point), is_dataclass(1), fields(p)[1].default == 0)
print(fields(Point)[2].default is MISSING, Point(1).tags is not Point(1).tags)
print(Point.__hash__, Point.__match_args__)


@dataclass(order=True, frozen=True)
class Version:
    major: int
    minor: int = 0
    label: str = field(default='', compare=False)


print(Version(1) < Version(1, 2), sorted([Version(3), Version(1, 5), Version(1)]))
print(hash(Version(1, 2)) == hash(Version(1, 2, 'x')), Version(2) == Version(2, 0, 'rc'))
try:
    Version(1).major = 3
except FrozenInstanceError as e:
    print('FrozenInstanceError', e)
try:
    Version(1) < (1, 0)
except TypeError:
    print('TypeError comparing with a tuple')


@dataclass
class Scaled:
    base: int
    factor: InitVar[int] = 2
    value: int = field(init=False, repr=False)

    def __post_init__(self, factor):
        self.value = self.base * factor


print(Scaled(3), Scaled(3).value, Scaled(3, 5).value)


@dataclass
class Options:
    name: str
    _: KW_ONLY
    verbose: bool = False
    level: int = 1


print(Options('a', level=3), Options('b', verbose=True))
try:
    Options('a', True)
except TypeError:
    print('TypeError: keyword-only')

for make in (lambda: dataclass(type('Bad', (), {'__annotations__': {'a': list}, 'a': []})),
             lambda: Point()):
    try:
        make()
    except (TypeError, ValueError) as e:
        print(type(e).__name__)

Made = make_dataclass('Made', ['p', ('q', int, field(default=3))])
print(Made(1), Made.__match_args__)


@dataclass
class Node:
    value: int
    children: list = field(default_factory=list)


tree = Node(1, [Node(2), Node(3, [Node(4)])])
print(asdict(tree))
print(astuple(tree))


@dataclass
class Point3(Point):
    z: int = 9


print(Point3(1, 2, [], 3), Point3(1) == Point3(1), Point3(1) == Point(1))


@dataclass(eq=False)
class Identity:
    a: int


print(Identity(1) == Identity(1), Identity.__hash__ is object.__hash__)

match Point(4, 5):
    case Point(x, y):
        print('match', x, y)
