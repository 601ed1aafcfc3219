# enum: members, lookups, aliases, auto values, IntEnum/StrEnum/Flag/IntFlag and the
# functional form, as CPython prints them.
from enum import Enum, IntEnum, Flag, IntFlag, StrEnum, auto, unique


class Color(Enum):
    RED = 1
    GREEN = 2
    BLUE = auto()
    CRIMSON = 1  # an alias of RED

    def describe(self):
        return self.name.lower()

    @classmethod
    def default(cls):
        return cls.GREEN


print(Color.RED, repr(Color.GREEN), Color(3), Color['GREEN'], list(Color), len(Color))
print(Color.CRIMSON is Color.RED, list(Color.__members__), Color.RED in Color)
print(Color.RED.describe(), Color.default(), Color.RED.value, isinstance(Color.RED, Color))
print({Color.RED: 'r'}[Color.CRIMSON], Color.RED == 1, Color.RED != Color.GREEN)
print(list(reversed(Color)), f'{Color.BLUE}', format(Color.RED, '>12'))
for bad in (7, 'RED'):
    try:
        Color(bad)
    except ValueError as e:
        print('ValueError', e)
try:
    Color['PURPLE']
except KeyError as e:
    print('KeyError', e)
for change in (lambda: setattr(Color, 'RED', 5), lambda: delattr(Color, 'GREEN')):
    try:
        change()
    except AttributeError as e:
        print('AttributeError', e)


class Number(IntEnum):
    ONE = 1
    TWO = 2


print(Number.ONE + 1, Number.TWO == 2, str(Number.ONE), repr(Number.TWO), f'{Number.ONE:03d}')
print(sorted([Number.TWO, Number.ONE]), int(Number.TWO), [1, 2, 3][Number.ONE])


class Perm(Flag):
    R = 4
    W = 2
    X = 1


rw = Perm.R | Perm.W
print(rw, repr(rw), Perm.R in rw, Perm.X in rw, list(rw), len(rw), ~Perm.R, bool(Perm(0)))
print(repr(Perm(0)), rw & Perm.W, rw ^ Perm.R, Perm(7))
try:
    Perm(8)
except ValueError:
    print('8 is not a Perm')


class Bits(IntFlag):
    A = auto()
    B = auto()
    C = auto()


print(Bits.A | Bits.B, repr(Bits.A | Bits.C), Bits.A | 8, repr(Bits(0)), Bits.C + 0, Bits(3) == 3)


class Mode(StrEnum):
    FAST = auto()
    SLOW = 'slowly'


print(Mode.FAST, repr(Mode.SLOW), Mode.SLOW == 'slowly', Mode.FAST.upper(), Mode('fast'))

Shape = Enum('Shape', 'CIRCLE SQUARE')
Pair = Enum('Pair', [('LEFT', 'l'), ('RIGHT', 'r')])
print(list(Shape), Shape.SQUARE.value, Pair('r'), Pair.LEFT.value)

try:
    @unique
    class Dup(Enum):
        A = 1
        B = 1
except ValueError as e:
    print('ValueError', e)

try:
    class Twice(Enum):
        A = 1
        A = 2
except TypeError as e:
    print('TypeError', e)


class Planet(Enum):
    EARTH = (5, 6)
    MARS = (1, 3)

    def __init__(self, mass, radius):
        self.mass = mass
        self.radius = radius


print(Planet.EARTH.mass, Planet.MARS.radius, Planet.EARTH.value, Planet((1, 3)))


class Lenient(Enum):
    A = 'a'

    @classmethod
    def _missing_(cls, value):
        return cls.A if str(value).lower() == 'a' else None


print(Lenient('A'), Lenient.A)
match Color.GREEN:
    case Color.RED:
        print('red')
    case Color.GREEN:
        print('green')
