# Built-in functions that speak a protocol: next with a default, the __format__ protocol as
# format(), f-strings and str.format reach it, ascii, and zip's strict mode.


def show(label, thunk):
    try:
        print(label, repr(thunk()))
    except Exception as e:
        print(label, type(e).__name__, e)


# ---- next(iterator, default) ----


class Countdown:
    def __init__(self, n):
        self.n = n

    def __iter__(self):
        return self

    def __next__(self):
        if self.n == 0:
            raise StopIteration
        self.n -= 1
        return self.n


class Broken:
    def __iter__(self):
        return self

    def __next__(self):
        raise ValueError("broken")


def gen():
    yield 1
    return "done"


it = Countdown(1)
show("next user", lambda: (next(it, "end"), next(it, "end"), next(it, "end")))
g = gen()
show("next generator", lambda: (next(g, None), next(g, None)))
show("next default None", lambda: next(iter(()), None))
show("next other error", lambda: next(Broken(), 0))
show("next not iterator", lambda: next([1], 0))
show("next no default", lambda: next(iter([])))

# ---- format() and __format__ ----


class Money:
    def __init__(self, cents):
        self.cents = cents

    def __format__(self, fmt):
        if fmt == "":
            return "%d.%02d" % divmod(self.cents, 100)
        return format(self.cents / 100, fmt) + " EUR"


class Plain:
    def __str__(self):
        return "plain"


class BadFormat:
    def __format__(self, fmt):
        return 42


class Named:
    def __repr__(self):
        return "Named(n)"


class Accented:
    def __repr__(self):
        return "Accented(ñ)"


class Meters(float):
    pass


class Code(int):
    def __str__(self):
        return "code-%d" % int(self)


class Tag(str):
    pass


m = Money(1234)
cases = [
    ("money empty", lambda: format(m)),
    ("money fmt", lambda: format(m, ".1f")),
    ("money fstring", lambda: f"{m} / {m:.3f} / {Named()!r:>10} / {Named()!s:.3}"),
    ("money str.format", lambda: "{0:>8.2f}|{0}|{1:^5}".format(m, 3)),
    ("nested fmt", lambda: "{:{w}.{p}f}".format(m, w=9, p=1)),
    ("plain empty", lambda: (format(Plain()), f"{Plain()}", "{}".format(Plain()))),
    ("plain fmt", lambda: format(Plain(), ">8")),
    ("plain fstring fmt", lambda: f"{Plain():>8}"),
    ("plain converted", lambda: f"{Plain()!s:>8}"),
    ("bad result", lambda: format(BadFormat())),
    ("float subclass", lambda: format(Meters(2.5), ">6.2f")),
    ("int subclass empty", lambda: (format(Code(7)), f"{Code(7)}", f"{Code(7):03d}")),
    ("str subclass", lambda: format(Tag("ab"), "*^6")),
    ("bool", lambda: (format(True), format(True, "d"), format(False, ">5"))),
    ("list empty", lambda: format([1, 2])),
    ("list fmt", lambda: format([1, 2], ">10")),
    ("none fmt", lambda: "{:>5}".format(None)),
    ("fmt not str", lambda: format(1, 5)),
    ("int codes", lambda: [format(255, c) for c in ("x", "#b", "08o", "+d", ",", "_x")]),
    ("float codes", lambda: [format(0.5, c) for c in ("%", ".1e", "8.3f", "g")]),
    ("str codes", lambda: [format("abc", c) for c in ("", ">5", ".2", "s")]),
    ("complex", lambda: [format(1.5 - 2j, c) for c in ("", ">12", ".2f", "+.1e", "g")]),
    ("complex imaginary", lambda: (format(2j, ""), format(2j, "f"), format(-0.0 - 1j, ""))),
    ("complex zero pad", lambda: format(1 + 1j, "010")),
    ("complex percent", lambda: format(1 + 1j, "%")),
]
for label, thunk in cases:
    show(label, thunk)

# ---- ascii() ----

show("ascii text", lambda: ascii("é€😀 plain\n"))
show("ascii containers", lambda: ascii(["é", ("ü",), {"ß": 1}]))
show("ascii numbers", lambda: (ascii(1), ascii(2.5), ascii(None)))
show("ascii repr", lambda: ascii(Accented()))

# ---- zip(strict=) ----

zip_cases = [
    ("equal", ([1, 2], "ab")),
    ("first shorter", ([1], "ab")),
    ("second shorter", ([1, 2], "a")),
    ("third longer", ([1], "a", (5, 6))),
    ("third shorter", ([1, 2], "ab", (5,))),
    ("none", ()),
]
for label, iterables in zip_cases:
    show("zip strict " + label, lambda: list(zip(*iterables, strict=True)))
    show("zip loose " + label, lambda: list(zip(*iterables, strict=False)))
show("zip strict generator", lambda: list(zip(Countdown(2), iter("xyz"), strict=True)))
try:
    zip([1], fill=0)
except TypeError:
    print("zip bad keyword TypeError")
