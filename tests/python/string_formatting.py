# The % operator and str.format over ints, texts and floats that single precision holds exactly
# (and that no precision here cuts at an exact tie: ties round half up, see DIALECT.md).

values = [0, 7, -7, 255, -4096, 123456789, 2 ** 40, -(2 ** 70) + 1]
for v in values:
    print("%d|%5d|%-5d|%05d|%+d|% d|%x|%#X|%o|%#o|%.3d|%*d" % (v, v, v, v, v, v, v, v, v, v, v, 6, v))
    print("{}|{:8}|{:<8}|{:^9}|{:08}|{:+}|{:,}|{:_}|{:x}|{:#x}|{:#b}|{:o}|{:=+10}".format(*[v] * 13))
    print("{:>12_d}|{:012,}|{:*^15,}|{:09_x}|{:n}|{:e}".format(v, v, v, v, v, v))

for f in [0.0, -0.0, 1.5, -2.75, 0.375, 1024.0, 1e-3, 6.5e-5, 12345.5, float("inf"), float("nan")]:
    print("%f|%.2f|%8.3f|%-9.1f|%e|%.3e|%g|%G|%08.2f|%+.1f" % (f, f, f, f, f, f, f, f, f, f))
    print("{}|{:f}|{:.3f}|{:10.2e}|{:g}|{:%}|{:.1%}|{:+08.2f}|{:^12g}|{:<10g}".format(*[f] * 10))

for s in ["", "a", "abc", "hello world"]:
    print("[%s|%5s|%-5s|%.2s|%r|%5.1s]" % (s, s, s, s, s, s))
    print("[{}|{:5}|{:>5}|{:^7}|{:.2}|{!r}|{:*<6}|{!r:>8}]".format(*[s] * 8))
print("%.1s|%.2r|{:.1}|{:.2}".format("é€😀", "😀€") % ("é€😀", "é"))

print("%(a)s-%(b)05.1f-%(a)r" % {"a": "x", "b": 2.5}, "%s" % {"k": 1}, "%s" % [1, 2], "%s" % (1,))
print("%c%c%c" % (65, "é", 0x20ac), "%%", "%5c|%-3c|" % ("a", 98), "%s %s" % (True, None))
print("{0}{1}{0}".format("a", "b"), "{x}{y!r}".format(x=1, y="z"), "{}{{}}".format(5), "{:{}}".format(3, 4))
print("{:{}{}}|{:{w}.{p}f}".format(7, ">", 5, 3.375, w=8, p=2), "{!s:>4}".format([1]), "{:d}".format(True))
print(b"%s|%d|%5.1f" % (b"ab", 3, 2.5))

for fmt, args in [("%", ()), ("%(a", {"a": 1}), ("%(a)s", 5), ("%s %s", (1,)), ("%s", (1, 2)), ("%y", 1),
                  ("%c", "ab"), ("%c", 0x110000), ("%d", "1"), ("%*d", (1,)), ("%(x)s", {})]:
    try:
        fmt % args
    except Exception as e:
        print(type(e).__name__)
for fmt, args, kwargs in [("}", (), {}), ("{", (), {}), ("{!x}", (1,), {}), ("{0}{}", (1, 2), {}),
                          ("{}{0}", (1, 2), {}), ("{1}", (1,), {}), ("{a}", (), {}), ("{:q}", (1,), {}),
                          ("{:5d}", ("a",), {}), ("{:+s}", ("a",), {}), ("{:=5}", ("a",), {}),
                          ("{:s}", (1,), {}), ("{:5}", ([1],), {}), ("{:c}", (0x110000,), {})]:
    try:
        fmt.format(*args, **kwargs)
    except Exception as e:
        print(type(e).__name__)

# f-string fields: colons inside brackets or string literals, walrus, lambdas, self-documenting
# fields and raw f-strings.
x, name = 5, "hi"
print(f"{(y := 3)} {y}", f"{(lambda a: a * 2)(4)}", f"{[1, 2, 3][0:2]}", f"{'a:b'}", f"{ {'k': 1}['k'] }")
print(f"{x=} {x = } {x=:>3} {x=!s} {name=} {name=!s}")
print(fr"\{x}", rf"\{x}\n", fr"a\{{b", f"\{x}")
