# Jumps that leave finally bodies: break, continue and return while the body runs after an
# unwinding jump or a return (its marker takes two slots), returns out of loops inside a finally
# body, and defaults that are functions with defaults of their own. Each function is small, so
# the unwinding decides the size of its frame.


def continue_after_break():
    c = 0
    while c < 2:
        c += 1
        try:
            break
        finally:
            continue
    return c


def continue_after_continue_range():
    for i in range(3):
        try:
            continue
        finally:
            continue
    return i


def continue_after_continue_list():
    for i in [4, 5, 6]:
        try:
            continue
        finally:
            continue
    return i


def break_after_return():
    for i in range(5):
        try:
            return i
        finally:
            break
    return "broke"


def continue_after_return_twice():
    n = 0
    while n < 3:
        n += 1
        try:
            try:
                return n
            finally:
                continue
        finally:
            pass
    return n


def break_through_with_in_finally():
    seen = []

    class Manager:
        def __enter__(self):
            seen.append("enter")

        def __exit__(self, *args):
            seen.append("exit")

    for i in range(3):
        try:
            continue
        finally:
            with Manager():
                break
    return i, seen


def return_from_range_loop_in_finally():
    try:
        pass
    finally:
        for i in range(3):
            return i


def return_from_counted_range_loop_in_finally(n):
    try:
        pass
    finally:
        for i in range(n, n + 3):
            if i > n:
                return i


def return_from_iteration_in_finally():
    try:
        raise KeyError
    except KeyError:
        pass
    finally:
        for i in "abc":
            for j in [1, 2]:
                return i * j


def return_from_loop_in_nested_finally():
    try:
        return "try"
    finally:
        try:
            pass
        finally:
            for k in range(2):
                return "inner", k


def return_out_of_generator_finally():
    try:
        yield 1
    finally:
        for i in [7, 8]:
            yield i
            return


for case in (continue_after_break, continue_after_continue_range, continue_after_continue_list,
             break_after_return, continue_after_return_twice, break_through_with_in_finally,
             return_from_range_loop_in_finally, return_from_iteration_in_finally,
             return_from_loop_in_nested_finally):
    print(case.__name__, case())
print(return_from_counted_range_loop_in_finally(10))
print(list(return_out_of_generator_finally()))

# Defaults that define functions with defaults of their own.
print((lambda x=lambda y=1: y: x())())
print((lambda x=lambda y=1, *, z=2: y + z, *, w=lambda v=3: v: x() + w())())


def outer(a=lambda b=2, *, c=3: b * c, *, d=lambda e=4, f=lambda: 5: e + f()):
    return a(), d(), a(10), d(f=lambda: 1)


print(outer())
