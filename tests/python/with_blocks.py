# with blocks: __enter__/__exit__ on normal exit, exceptions, suppression, return, break and
# continue through them, and nesting.


class Manager:
    def __init__(self, name, suppress=False, log=None):
        self.name = name
        self.suppress = suppress
        self.log = log if log is not None else []

    def __enter__(self):
        self.log.append("enter " + self.name)
        return self

    def __exit__(self, exc_type, exc, tb):
        self.log.append("exit %s %s" % (self.name, exc_type.__name__ if exc_type else None))
        return self.suppress


def normal():
    m = Manager("a")
    with m as entered:
        m.log.append("body")
    return m.log, entered is m


print(normal())


def suppressed():
    m = Manager("s", suppress=True)
    with m:
        raise ValueError("hidden")
    m.log.append("after")
    return m.log


print(suppressed())


def propagated():
    m = Manager("p")
    try:
        with m:
            raise KeyError("shown")
    except KeyError:
        m.log.append("caught")
    return m.log


print(propagated())


def return_inside():
    m = Manager("r")
    with m:
        return m.log


print(return_inside())


def loop_exits():
    log = []
    for i in range(4):
        with Manager(str(i), log=log):
            if i == 1:
                continue
            if i == 2:
                break
            log.append("body %d" % i)
    return log


print(loop_exits())


def nested():
    log = []
    with Manager("outer", log=log), Manager("inner", log=log):
        log.append("body")
    return log


print(nested())


class Failing:
    def __enter__(self):
        raise RuntimeError("enter failed")

    def __exit__(self, *args):
        print("exit must not run")


try:
    with Failing():
        print("body must not run")
except RuntimeError as e:
    print(type(e).__name__)
