# Slices with any step on str (by code point), bytes, tuple, list, bytearray and array; extended
# slice assignment and deletion on lists, bytearrays and arrays; deleting items of bytearrays and
# arrays; bounds and indices beyond the machine range.
import array


def check(label, f):
    try:
        print(label, repr(f()))
    except Exception as e:
        print(label, type(e).__name__)


steps = [None, 1, 2, 3, -1, -2, -3, 5, -7]
starts = [None, -3, 0, 3, 2 ** 40]
stops = [-8, -1, 1, 8, -2 ** 40]
for seq in ['abcdef', 'aé€😀bc', b'abcdef', (1, 2, 3, 4, 5), [1, 2, 3, 4, 5, 6], bytearray(b'xyzw'), '',
            array.array('h', [1, 2, 3, 4, 5])]:
    print(repr(seq), [seq[a:b:c] for c in steps for a in starts for b in stops])


def stored(seq, where, value):
    seq[where] = value
    return seq


def deleted(seq, where):
    del seq[where]
    return seq


for where in [slice(None, None, 2), slice(1, None, 3), slice(None, None, -1), slice(8, 1, -3), slice(5, 5, 2),
              slice(-2 ** 40, 2 ** 40, 4), 0, -1]:
    n = len(range(10)[where]) if isinstance(where, slice) else 1
    print(where,
          stored(list(range(10)), where, list('x' * n) if isinstance(where, slice) else 'x'),
          deleted(list(range(10)), where),
          stored(bytearray(range(10)), where, bytes(n) if isinstance(where, slice) else 0),
          deleted(bytearray(range(10)), where),
          stored(array.array('i', range(10)), where, array.array('i', [7] * n) if isinstance(where, slice) else 7),
          deleted(array.array('i', range(10)), where))
print(stored(list(range(6)), slice(2, 4), iter('abc')), stored(list(range(10)), slice(None, None, 3), range(4)))
itself = list(range(5))
itself[::-1] = itself
print(itself)
check("extended store of the wrong size", lambda: stored(list(range(10)), slice(None, None, 2), [1]))
check("bytearray store of the wrong size", lambda: stored(bytearray(5), slice(None, None, 2), b'ab'))
check("delete past the end", lambda: deleted(bytearray(b'ab'), 5))
check("index beyond a word", lambda: [1, 2, 3][2 ** 40])
check("negative index beyond a word", lambda: 'abc'[-2 ** 40])
check("zero step", lambda: 'abc'[::0])
print('abcdef'[::2 ** 40], [1, 2, 3][::-2 ** 40], (1, 2)[2 ** 40:], slice(-2 ** 40, 2 ** 40, 3).indices(10))

# Slices compare by their bounds and, as in CPython 3.11, cannot be hashed.
print(slice(1, 2) == slice(1, 2), slice(1, 2) == slice(1, 2, None), slice(1, 2) != slice(1, 3), slice(1, 2) < slice(1, 3),
      bool(slice(0)), slice(1) == (None, 1, None))
for unhashable in ([], {}, set(), bytearray(), slice(1)):
    for use in (hash, lambda x: {x}, lambda x: {x: 1}, lambda x: {1: x}.items() & {(1, x)}):
        try:
            use(unhashable)
        except TypeError as e:
            print(e)
check("slice as a key", lambda: {slice(1): 2})
