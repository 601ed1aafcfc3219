# The str methods beyond searching and splitting: padding, case, character tests, prefixes,
# translation, tab expansion, line splitting, keyword arguments, and the same methods on bytes
# and bytearray. Cases beyond ASCII are left out: case conversion knows ASCII only.


def check(label, f):
    try:
        print(label, repr(f()))
    except Exception as e:
        print(label, type(e).__name__)


texts = ['', 'a', 'hello world', 'Hello World', "they're bill's", '1st place', 'a1b2 c3', 'ABC def',
         '  lead', 'MiXeD cAsE', 'snake_case9', 'tab\there', 'x-y']
for s in texts:
    print(repr(s), s.title(), s.capitalize(), s.swapcase(), s.casefold(), s.istitle(), s.isalnum(),
          s.isascii(), s.isdecimal(), s.isnumeric(), s.isidentifier(), s.isprintable())
for s in ['', '-', '+', '12', '-12', '+1.5', 'abc', 'ééé', '12345678']:
    print(repr(s), s.zfill(6), s.ljust(5, '.'), s.rjust(5), s.ljust(2), s.zfill(-1))
print('ab'.ljust(5, 'é'), 'é'.rjust(3, '€'), 'ab'.center(6, '*'), 'abc'.center(6), 'x'.center(1))
check("fill of two", lambda: 'ab'.ljust(5, 'ab'))
check("empty fill", lambda: 'ab'.rjust(5, ''))
check("fill not text", lambda: 'ab'.center(5, 1))

# Character tests on what repr() escapes and what names may hold
print([c.isprintable() for c in '\x7f\xa0é \t\u2028😀\xad\u200b'])
print([s.isidentifier() for s in ['é', 'aé', '_', '9a', 'a-b', 'class', 'a b', '']])

# Prefixes and suffixes
print('abc'.removeprefix('ab'), 'abc'.removeprefix(''), 'abc'.removesuffix('abc'), 'abc'.removesuffix('x'),
      'aé'.removesuffix('é'), b'abc'.removeprefix(b'a'), bytearray(b'abc').removesuffix(b'c'))
check("prefix of another class", lambda: 'abc'.removeprefix(b'a'))

# Translation tables
print(str.maketrans('abc', 'xyz'), str.maketrans({'a': 'b', 98: None}), str.maketrans('ab', 'cd', 'e'))
print('abcde'.translate(str.maketrans('abc', 'xyz', 'e')), 'abc'.translate({97: 'AA', 98: None, 99: 100}),
      'abc'.translate([None] * 98 + ['B']), 'héllo'.translate({ord('é'): 'e'}))
check("mapping to a float", lambda: 'a'.translate({97: 1.5}))
check("mapping out of range", lambda: 'a'.translate({97: -1}))
check("maketrans lengths", lambda: str.maketrans('ab', 'c'))
check("maketrans not a dict", lambda: str.maketrans([1]))
check("maketrans long key", lambda: str.maketrans({'ab': 1}))
check("maketrans float key", lambda: str.maketrans({1.5: 1}))

# Tabs and lines
print(['a\tb'.expandtabs(), 'a\tb'.expandtabs(0), 'ab\tc\r\td'.expandtabs(3), 'é\tx'.expandtabs(4),
       '\t'.expandtabs(tabsize=2), 'x\ty'.expandtabs(-1), '12345678\t9\n\tx'.expandtabs()])
print('a\x0bb\x0cc\x1cd\x1de\x1ef\x85g\u2028h\u2029i\r\nj\rk\n'.splitlines(), 'a\nb\n\n'.splitlines(True),
      ''.splitlines(), '\n'.splitlines(keepends=True), 'no end'.splitlines())
print(b'a\x0bb\r\nc\x1cd'.splitlines(), bytearray(b'x\ny\r').splitlines(keepends=True))

# split and rsplit by position and keyword, rsplit on whitespace with a limit
print('  a b  c  '.rsplit(None, 1), ' a b c '.rsplit(maxsplit=0), 'a b c'.rsplit(None, 5), ''.rsplit(None, 1),
      '   '.rsplit(None, 1), 'a,b,c'.rsplit(',', maxsplit=1), b' x y '.rsplit(None, 1),
      ' a b c '.split(maxsplit=1), 'a,b'.split(sep=','), '  a b  '.split(None, 0))
check("unknown keyword", lambda: 'a'.split(x=1))
print('{a}-{b!r}'.format_map({'a': 1, 'b': 'x'}))
check("format_map missing", lambda: '{z}'.format_map({}))
print('é'.encode(encoding='utf-8'), 'a'.encode('ascii', errors='strict'), b'\xc3\xa9'.decode(encoding='utf8'),
      bytearray(b'a').decode(errors='strict'))

# The same methods on bytes and bytearray
print(b'ab'.ljust(4, b'*'), b'ab'.rjust(3), b'-5'.zfill(4), b'hello world'.title(), b'hELLO'.capitalize(),
      b'aB'.swapcase(), b'a1'.isalnum(), b'\xff'.isascii(), b'Ab Cd'.istitle(), b'\xe9a'.title(),
      b'a\tb'.expandtabs(4), b'ab'.center(6, b'-'), bytearray(b'ab').ljust(4), bytearray(b'x').zfill(3),
      bytearray(b'ab cd').title())
check("bytes fill of text", lambda: b'ab'.ljust(4, '*'))

# hex() of bytes-like objects groups by bytes_per_sep, counted from the right unless negative.
for data in (b'\x01\x02\x03\x04\x05', bytearray(b'\xab\xcd\xef'), memoryview(b'\x00\xff')):
    print(data.hex(), data.hex('-'), data.hex(':', 2), data.hex(sep=b' ', bytes_per_sep=-2), data.hex('.', 0))
print(b''.hex('-'), repr(b'\x01'.hex(sep='-')))
check("separator of two characters", lambda: b'ab'.hex('--'))
check("separator beyond ASCII", lambda: b'ab'.hex('\xe9'))

# bytes and bytearray translate through 256-byte tables that maketrans builds.
table = bytes.maketrans(b'lo', b'01')
print(b'hello'.translate(table), bytearray(b'hello').translate(table, delete=b'h'), b'abc'.translate(None, b'b'),
      bytearray.maketrans(b'ab', b'xy')[97:99], len(bytes.maketrans(b'', b'')), type(bytearray(b'a').translate(None)))
check("table of the wrong size", lambda: b'a'.translate(b'x'))
check("maketrans of unequal lengths", lambda: bytes.maketrans(b'a', b'bc'))
check("text as the table", lambda: b'a'.translate('x' * 256))
