# Running out on the board: a deep recursion and a heap that cannot hold a request are both
# caught as exceptions, and the program carries on with what it has.
def down(n):
    return down(n + 1) + 1


try:
    down(0)
except RuntimeError as e:
    print("recursion caught:", e)

# Printing nests native calls only: on the board the machine-stack guard stops it (a host's
# larger stack may print it all).
nested = []
for i in range(1000):
    nested = [nested]
try:
    repr(nested)
except RuntimeError as e:
    assert "recursion" in str(e)
print("native recursion survived")
nested = None

hoard = []
try:
    while True:
        hoard.append(bytearray(4096))
except MemoryError:
    kept = len(hoard)
    hoard = None
    print("memory caught:", kept > 10)

try:
    bytearray(1 << 30)
except MemoryError:
    print("huge request caught")

print(sum(range(1000)), [str(i) * 3 for i in range(4)])
