# return, break and continue leaving try/finally blocks, nested loops and handlers.


def trace(log, text):
    log.append(text)


def return_in_finally():
    log = []
    try:
        trace(log, "body")
        return "body"
    finally:
        trace(log, "finally")
        print(log)


print(return_in_finally())


def finally_overrides_return():
    try:
        return 1
    finally:
        return 2


print(finally_overrides_return())


def nested_finally_order():
    log = []
    try:
        try:
            return log
        finally:
            log.append("inner")
    finally:
        log.append("outer")


print(nested_finally_order())


def break_through_finally():
    log = []
    for i in range(3):
        for j in range(3):
            try:
                if j == 1:
                    break
                log.append((i, j))
            finally:
                log.append("f%d" % j)
        log.append("after inner %d" % i)
    return log


print(break_through_finally())


def continue_through_finally():
    log = []
    for i in range(4):
        try:
            if i % 2:
                continue
            log.append(i)
        finally:
            log.append("f")
    return log


print(continue_through_finally())


def break_in_finally():
    log = []
    for i in range(5):
        try:
            log.append(i)
            if i == 2:
                raise ValueError(i)
        finally:
            if i == 2:
                break  # discards the exception in flight
    return log


def continue_in_finally():
    log = []
    for i in range(3):
        try:
            raise KeyError(i)
        finally:
            log.append(i)
            continue
    return log


print(break_in_finally(), continue_in_finally())


def return_from_loop_in_try():
    for item in ["a", "b", "c"]:
        try:
            if item == "b":
                return item
        finally:
            print("leaving", item)


print(return_from_loop_in_try())


def except_then_finally():
    log = []
    try:
        try:
            raise KeyError("k")
        except KeyError:
            log.append("caught")
            return log
        finally:
            log.append("inner finally")
    finally:
        log.append("outer finally")


print(except_then_finally())


def while_else(limit):
    n = 0
    while n < limit:
        if n == 3:
            break
        n += 1
    else:
        return "no break at %d" % n
    return "break at %d" % n


print(while_else(2), while_else(10))


def for_else(items):
    for x in items:
        if x < 0:
            print("negative", x)
            break
    else:
        print("all non-negative")


for_else([1, 2])
for_else([1, -2, 3])


def deep_unwind():
    total = 0
    for a in range(3):
        try:
            for b in range(3):
                try:
                    for c in range(3):
                        if c == 1:
                            continue
                        if b == 2:
                            break
                        total += 100 * a + 10 * b + c
                finally:
                    total += 1000
        finally:
            total += 10000
    return total


print(deep_unwind())


# the bounds of a counting loop are evaluated once, left to right
def bound(name, value, log):
    log.append(name)
    return value


order = []
for i in range(bound("start", 1, order), bound("stop", 4, order)):
    order.append(i)
print(order)
order = []
for i in range(bound("start", 10, order), bound("stop", 0, order), bound("step", -4, order)):
    order.append(i)
print(order)
