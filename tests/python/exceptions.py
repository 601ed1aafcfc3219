# Raising, catching, re-raising and chaining exceptions.


def describe(e):
    ctx = e.__context__
    cause = e.__cause__
    return "%s%r ctx=%s cause=%s suppress=%s" % (
        type(e).__name__, e.args,
        type(ctx).__name__ if ctx is not None else None,
        type(cause).__name__ if cause is not None else None,
        e.__suppress_context__)


def catch(fun):
    try:
        fun()
    except Exception as e:
        print(describe(e))


def implicit_context():
    try:
        raise KeyError("first")
    except KeyError:
        raise ValueError("second")


def explicit_cause():
    try:
        {}["missing"]
    except KeyError as e:
        raise RuntimeError("wrapped") from e


def cause_none():
    try:
        1 // 0
    except ZeroDivisionError:
        raise TypeError("clean") from None


def bare_reraise():
    try:
        raise IndexError(3)
    except IndexError:
        raise


def nested_handlers():
    try:
        try:
            raise KeyError(1)
        except KeyError:
            try:
                raise ValueError(2)
            except ValueError:
                pass
            raise TypeError(3)
    except TypeError as e:
        raise e


def raise_class():
    raise ValueError


def raise_non_exception():
    raise 42


def fail_in_callee():
    raise IndexError("callee")


class ExitRaises:
    def __enter__(self):
        return self

    def __exit__(self, kind, value, tb):
        {}["exit"]


def operation_in_handler():
    try:
        raise ValueError("handled")
    except ValueError:
        {}["missing"]


def operation_in_finally():
    try:
        raise ValueError("handled")
    finally:
        [][0]


def callee_in_handler():
    try:
        raise ValueError("handled")
    except ValueError:
        fail_in_callee()


def exit_raises():
    with ExitRaises():
        raise ValueError("body")


def callee_chain_kept():
    # The callee's own chain is kept when the caller is handling something else too.
    try:
        raise KeyError("outer")
    except KeyError:
        try:
            implicit_context()
        except ValueError as e:
            print("kept", type(e.__context__).__name__)
            raise


for fun in [implicit_context, explicit_cause, cause_none, bare_reraise, nested_handlers, raise_class,
            raise_non_exception, operation_in_handler, operation_in_finally, callee_in_handler,
            exit_raises, callee_chain_kept]:
    catch(fun)

# except with a tuple, and ordering of clauses
for exc in [ValueError("v"), KeyError("k"), IndexError("i"), ZeroDivisionError("z")]:
    try:
        raise exc
    except (KeyError, IndexError) as e:
        print("lookup", type(e).__name__)
    except ArithmeticError as e:
        print("arith", type(e).__name__)
    except Exception as e:
        print("other", type(e).__name__)

# else and finally clauses
for value in [0, 1]:
    try:
        r = 10 // value
    except ZeroDivisionError:
        print("division failed")
    else:
        print("result", r)
    finally:
        print("done", value)

# the exception name is unbound after its clause
try:
    raise ValueError("x")
except ValueError as err:
    pass
try:
    print(err)
except NameError as e:
    print("unbound:", type(e).__name__)

# raising inside a finally replaces the exception in flight
try:
    try:
        raise KeyError("lost")
    finally:
        raise ValueError("kept")
except Exception as e:
    print(describe(e))

# deleting a local and reading it again
def deleted_local():
    x = 1
    del x
    return x


try:
    deleted_local()
except NameError as e:
    print("NameError", isinstance(e, NameError))

# errors raised by the runtime operations
nothing = None
checks = [
    lambda: 1 + "a",
    lambda: [1][5],
    lambda: {"a": 1}["b"],
    lambda: undefined_name,
    lambda: (1).nope,
    lambda: 1 << -1,
    lambda: 7 % 0,
    lambda: 7.0 / 0,
    lambda: int("x"),
    lambda: nothing(),
    lambda: len(5),
    lambda: [x for x in 3],
    lambda: next(iter([])),
]
for check in checks:
    try:
        check()
        print("no error")
    except Exception as e:
        print(type(e).__name__)
