# Loops: the counting range loop, its argument order, break and else, and the general loop.
def trace(tag, value):
    print("eval", tag)
    return value

for i in range(trace("start", 1), trace("stop", 4)):
    print(i)
for i in range(10, 0, -3):
    print(i)
for i in range(3):
    if i == 1:
        break
else:
    print("not reached")
print("after break", i)
for i in range(2):
    pass
else:
    print("else", i)
n = 0
for i in range(trace("a", 0), trace("b", 100), 7):
    if i > 30:
        break
    n += i
print(n)
for i in range(5):
    try:
        if i == 2:
            break
    finally:
        print("finally", i)
for x in [1, 2, 3]:
    for y in "ab":
        if y == "b":
            continue
        print(x, y)
    if x == 2:
        break
else:
    print("no")
k = 3
while k:
    k -= 1
    if k == 1:
        continue
    print("while", k)
else:
    print("while else")
def f(stop):
    total = 0
    for i in range(stop):
        for j in range(i):
            if j > 2:
                break
            total += j
    return total
print(f(6))
