# typing: subscripted aliases and their reprs, get_origin/get_args, Generic classes,
# NamedTuple, TypedDict, runtime-checkable Protocols, NewType and get_type_hints.
from typing import *


T = TypeVar('T')
K = TypeVar('K')
print(List[int], Dict[str, List[int]], Optional[int], Union[int, str], Union[int, int])
print(Callable[[int], str], Callable[..., int], Tuple[int, ...], Tuple[()], Set[bytes])
print(Optional[List[T]][int], Dict[K, T][str, int], Union[int, Union[str, None]])
print(get_origin(List[int]) is list, get_args(Dict[str, int]) == (str, int))
print(get_args(Callable[[int], str]) == ([int], str), get_origin(Union[int, str]) is Union)
print(get_origin(int), get_args(int), Union[int, str] == Union[str, int], T, List[T])
print(ClassVar[int], Final[int], Literal[1, 'a'], Annotated[int, 'meta'], Any, TYPE_CHECKING)


class Box(Generic[T]):
    def __init__(self, value: T):
        self.value = value


print(Box[int](3).value, Box.__parameters__, Box[int].__origin__ is Box, Box[int].__args__ == (int,))
try:
    Box[int, str]
except TypeError:
    print('TypeError: too many')


class Pair(NamedTuple):
    x: int
    y: float = 0.0

    def total(self):
        return self.x + self.y


print(Pair(1), Pair(1, 2).total(), Pair._fields, Pair(3)._replace(y=1.5), Pair(1) == (1, 0.0))
Coord = NamedTuple('Coord', [('lat', float), ('lon', float)])
print(Coord(1.5, 2.5), Coord._fields)


class Movie(TypedDict, total=False):
    name: str
    year: int


m = Movie(name='Alien')
print(m, type(m) is dict, sorted(Movie.__optional_keys__), Movie.__total__)


@runtime_checkable
class Closer(Protocol):
    def close(self) -> None:
        ...


class File:
    def close(self):
        pass


print(isinstance(File(), Closer), isinstance(1, Closer), issubclass(File, Closer))
print(isinstance(1, SupportsInt), isinstance('x', SupportsInt), isinstance(2.5, SupportsFloat))
try:
    Closer()
except TypeError:
    print('TypeError: protocols cannot be instantiated')

UserId = NewType('UserId', int)
print(UserId(5), cast(int, 'x'), UserId.__supertype__ is int)


class Hinted:
    x: int
    y: 'List[str]'


print(get_type_hints(Hinted))
for check in (lambda: isinstance([], List[int]), lambda: isinstance(1, Any)):
    try:
        check()
    except TypeError as e:
        print('TypeError', e)
print(isinstance([], List), issubclass(list, Sequence), isinstance({}, Mapping), Iterable[T][int])


class IntList(List[int]):
    pass


print(IntList([1, 2]) + [3], issubclass(IntList, list))


@overload
def double(x: int) -> int: ...
def double(x):
    return x * 2


print(double(2), Type[int], ContextManager[int], Deque[int], DefaultDict[str, int])

# the built-in containers are generic in annotations too
counts: dict[str, list[int]] = {}
print(list[int], dict[str, list[int]], tuple[int, ...] == tuple[int, ...], list[int]([1, 2]))
print(get_origin(list[int]) is list, get_args(dict[str, int]) == (str, int), counts)

# unions written with |
maybe: int | None = None
print(int | str, int | None, None | int, (int | str) | float, int | int, int | str == str | int)
print(isinstance(3, int | str), isinstance(3.0, int | str), list[int] | None, get_args(int | str))
print(Union[int | str, float], Optional[int] == (int | None), maybe)
