# str and bytes methods over text with multi-byte characters, slicing, membership, repr and the
# constructors. Case conversion and the is... tests stay with ASCII text (they know ASCII only).

def error_name(e):
    # Only UnicodeError itself exists here, not its subclasses.
    return "UnicodeError" if isinstance(e, UnicodeError) else type(e).__name__


texts = ["", "a", "héllo wörld", " a,b ,,c ", "€uro€", "😀x😀", "a\nb\r\nc\r", "  é  "]
for s in texts:
    print(repr(s), len(s), s.split(), s.split(","), s.split(",", 1), s.rsplit(",", 1), s.splitlines(),
          s.splitlines(True))
    print(s.strip(), "|", s.lstrip(" a"), "|", s.rstrip("€ "), "|", s.strip("😀"), "|", s.replace("€", "E"))
    print(s.find("é"), s.rfind("o"), s.count("€"), s.count(""), s.startswith("a"), s.endswith(("€", "r")))
    print(s.partition(","), s.rpartition("€"), s[1:3], s[-2:], s[:-1], s[3:1], list(s[:4]))
    print("-".join(s), s.replace("", "|"), s.replace("", "|", 2), s * 2, "é" in s, s + "ü")
    print(s.encode(), s.encode("utf-8").decode(), str(s.encode("utf8"), "utf-8") == s)

for s in ["hello", "Hello World", "ABC", "abc1", "   ", "", "12", "a b"]:
    print(s.upper(), s.lower(), s.isspace(), s.isalpha(), s.isdigit(), s.isupper(), s.islower())

s = "aé€😀"
print([s[i] for i in range(-4, 4)], s[1:], s[:2], s.index("€"), s.rindex("😀"))
for bad in [lambda: s[4], lambda: s[-5], lambda: s["1"], lambda: s.index("z"), lambda: "".rindex("a"),
            lambda: s.split(""), lambda: s.partition(""), lambda: s + b"x", lambda: b"x" in s,
            lambda: ",".join(["a", 1]), lambda: s.find(1), lambda: "é".encode("ascii")]:
    try:
        bad()
    except Exception as e:
        print(error_name(e))

for s in ["it's", 'say "hi"', "a'b\"c", "tab\there", "back\\slash", "\x00\x1f\x7f", "é€😀"]:
    print(repr(s), repr(s.encode()), str(s.encode()))

b = b"\x00ab,c\xff"
print(b, len(b), b[0], b[-1], b[1:3], list(b[:3]), b.hex(), b.hex(":"), bytes.fromhex("00 61 ff"))
print(b.split(b","), b.find(b"c"), b.find(99), b.count(b"a"), b.replace(b"a", b"AA"), b.upper(), b.strip(b"\x00\xff"))
print(b + b"!", b * 2, b"ab" in b, 97 in b"abc", b < b"\x00b", b == bytearray(b"\x00ab,c\xff"))
print(bytes(3), bytes([1, 2, 255]), bytes("é", "utf-8"), bytes(b"xy"), bytes(range(4)), bytes())
for bad in [lambda: bytes([256]), lambda: bytes(-1), lambda: bytes("a"), lambda: bytes("é", "ascii"),
            lambda: bytes.fromhex("0g"), lambda: b"ab".decode("latin-9"), lambda: b"\xff".decode()]:
    try:
        bad()
    except Exception as e:
        print(error_name(e))

print(str(), str(12), str(b"ab"), str(b"ab", "utf-8"), str(None), str([1, "a"]), int.__name__)
print("a" < "b", "é" > "z", "abc" >= "abd", "" < "a", sorted(["é", "e", "z", "€", "a"]))

# Characters by name: any case, the names made from a code point, Hangul syllables, braces by
# name in f-strings, and the messages of names that name nothing.
print("\N{EM DASH}\N{latin small letter e with acute}\N{GRINNING FACE}", "\N{CJK UNIFIED IDEOGRAPH-4E00}",
      "\N{HANGUL SYLLABLE GAG}", "\N{KHITAN SMALL SCRIPT CHARACTER-18B00}", b"\N{EM DASH}", r"\N{EM DASH}")
print(f"\N{LEFT CURLY BRACKET}{1 + 1}\N{RIGHT CURLY BRACKET}", f"{2}\N{NO-BREAK SPACE}!", rf"\N{len('ab')}")
for src in ["'\\N{NO SUCH NAME}'", "'ab\\N{em  dash}'", "'\\N'", "'\\N{}'", "'\\N{EM DASH'", "'é\\N{X}'",
            "f'{1}x\\N{X}'", "'\\N{CJK UNIFIED IDEOGRAPH-4e00}'", "'\\N{hangul syllable gag}'"]:
    try:
        compile(src, "<names>", "eval")
    except SyntaxError as e:
        print(e.msg)
