# f-strings: fields, conversions, format_spec parts, and plain literals joined to them.
x = 42
name = "ab"
print(f"{x}")
print(f"a{x!r:>5}b")
print(f"{name!s}-{name!r}")
print(f"{x=}")
print(f"{{}}")
print(f"plain")
print(f"{x}" "{y}")
print("a{" f"{x}")
print("}" f"" "{")
print(f"{x}" "{" f"{name}" "}")
print(rf"\n{x}")
print(f"{[1, 2][1]}{ {'k': 3}['k'] }")
print(f"{x:{3}}|")
print(f"""{
x
}""")
print(f'{"q"}')
