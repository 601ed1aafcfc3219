# Leaving loops from finally bodies and with blocks, plain and async.

for i in range(3):
    try:
        pass
    finally:
        break
print("break as the first statement of finally", i)

n = 0
for i in range(4):
    try:
        n += 1
    finally:
        continue
print("continue as the first statement of finally", n)


def nested():
    out = []
    for i in range(3):
        for j in range(3):
            try:
                try:
                    if j == 1:
                        break
                    out.append((i, j))
                finally:
                    out.append("inner")
            finally:
                out.append("outer")
                if i == 2:
                    return out
    return out


print(nested())


def returns_through_finally():
    try:
        try:
            return "first"
        finally:
            print("inner finally")
    finally:
        print("outer finally")


print(returns_through_finally())


class Suppress:
    def __init__(self, log):
        self.log = log

    async def __aenter__(self):
        self.log.append("enter")
        return self

    async def __aexit__(self, t, v, tb):
        self.log.append("exit " + (t.__name__ if t else "None"))
        return True


async def suppressed_in_a_loop():
    log = []
    total = 0
    for i in [1, 2, 3]:
        async with Suppress(log) as s:
            if i == 2:
                continue
            raise ValueError(i)
        total += i
    async with Suppress(log):
        return total, log


def drive(coroutine):
    try:
        coroutine.send(None)
    except StopIteration as e:
        return e.value


print(drive(suppressed_in_a_loop()))
