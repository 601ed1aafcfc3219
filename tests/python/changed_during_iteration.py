# A dict or set that grows or shrinks while a loop runs over it is refused; changing values, or
# removing and putting back the same item, is not.
def attempt(label, body):
    try:
        body()
        print(label, "ok")
    except RuntimeError as e:
        print(label, "RuntimeError", e)

def grow():
    d = {1: 1, 2: 2}
    for k in d:
        d[k + 10] = 0
def shrink():
    d = {1: 1, 2: 2, 3: 3}
    for k in d:
        del d[k]
def replace_values():
    d = {1: 1, 2: 2}
    for k in d:
        d[k] = 5
    print(sorted(d.items()))
def view():
    d = {1: 1, 2: 2}
    for k, v in d.items():
        d.pop(k)
def set_grow():
    s = {1, 2}
    for x in s:
        s.add(x + 10)
def set_same():
    s = {1, 2}
    for x in s:
        s.discard(x)
        s.add(x)
for label, body in [("grow", grow), ("shrink", shrink), ("replace", replace_values), ("view", view), ("set", set_grow), ("set_same", set_same)]:
    attempt(label, body)
