# Built-in functions where this Python differs from CPython on purpose (DIALECT.md, "Built-in
# functions and system modules"); the expected output is this system's:
# - iter() takes no sentinel; pow() takes no modulus;
# - sum() adds strings too; max() and min() ignore keywords other than key and default;
# - round() of a float works in single precision;
# - docstrings are not kept (__doc__ is None); locals() in a function is a new dict each call;
# - dir() lists what answers as an attribute, in the order of the interned names (sorted here);
# - a name stored into builtins is seen everywhere until it is deleted again;
# - input() at the end of input is EOFError;
# - __repl_print__ (the prompt's echo of an expression) shows a value and keeps it as _.
import builtins


def show(label, thunk):
    try:
        print(label, repr(thunk()))
    except Exception as e:
        print(label, type(e).__name__)


show("iter sentinel", lambda: iter(lambda: 1, 1))
show("pow modulus", lambda: pow(2, 3, 5))
show("sum strings", lambda: sum(["a", "b"], ""))
show("max other keyword", lambda: max([1, 2], other=1))
show("round single precision", lambda: (round(0.125, 2), round(2.675, 2), round(1e30, 2) == 1e30))


def documented():
    "Text that is not kept."
    return locals() is locals()


show("docstring and locals", lambda: (documented.__doc__, documented()))


class Thing:
    kind = "k"

    def __init__(self):
        self.size = 2

    def act(self):
        pass


class Listed:
    def __dir__(self):
        return ["chosen"]


print(sorted(dir(Thing())))
print(sorted(n for n in dir(Thing) if not n.startswith("__")))
print(sorted(n for n in dir("") if not n.startswith("__")))
print(sorted(n for n in dir([]) if not n.startswith("__")))
print(dir(Listed()))
visible = 1
print(sorted(dir()))

builtins.extra = 42
print(extra, "extra" in dir(builtins))
del builtins.extra
show("after delete", lambda: extra)

show("input at end of input", lambda: input("prompt> "))
__repl_print__(None)
__repl_print__([1, "a"])
print(_, builtins._ is _)
