# String building: concatenation, join, formatting, splitting and searching.


def build(n):
    parts = []
    for i in range(n):
        parts.append("item%d" % i)
    text = ",".join(parts)
    words = text.split(",")
    s = ""
    for w in words[:2000]:
        s += w[:3]
    found = 0
    for i in range(0, n, 7):
        if text.find("item%d," % i) >= 0:
            found += 1
    formatted = ["{}:{}".format(i, i * i) for i in range(n // 2)]
    return len(text), len(words), len(s), found, sum(len(f) for f in formatted)


print(build(20000))
