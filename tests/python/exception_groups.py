# Exception groups and except*: construction, split and subgroup, derive in subclasses, which
# clause gets which part, what is raised again, and how a group is reported.
import sys
import traceback


def show(e):
    if e is None:
        return "None"
    if isinstance(e, BaseExceptionGroup):
        return "%s(%r, [%s])" % (type(e).__name__, e.message, ", ".join(show(x) for x in e.exceptions))
    return "%s(%s)" % (type(e).__name__, ", ".join(repr(a) for a in e.args))


eg = ExceptionGroup("eg", [ValueError(1), TypeError(2), ExceptionGroup("inner", [KeyError(3), ValueError(4)])])
print(str(eg), show(eg), type(eg.exceptions).__name__, len(eg.args))
print(issubclass(ExceptionGroup, BaseExceptionGroup), issubclass(ExceptionGroup, Exception),
      issubclass(BaseExceptionGroup, Exception))
for cond in (ValueError, (KeyError, TypeError), lambda e: isinstance(e, KeyError), Exception):
    match, rest = eg.split(cond)
    print(show(match), show(rest), show(eg.subgroup(cond)))
print(eg.split(Exception)[0] is eg, eg.split(ValueError)[0] is eg)
print(type(BaseExceptionGroup("b", [ValueError()])).__name__, type(BaseExceptionGroup("b", [KeyboardInterrupt()])).__name__)
for bad in [lambda: ExceptionGroup("x", []), lambda: ExceptionGroup(1, [ValueError()]),
            lambda: ExceptionGroup("x", [1]), lambda: ExceptionGroup("x", [KeyboardInterrupt()]),
            lambda: ExceptionGroup("x", ValueError()), lambda: eg.split(5)]:
    try:
        bad()
    except (TypeError, ValueError) as e:
        print(type(e).__name__, e)

# Parts keep the group's history and notes; subclasses derive their own kind.
try:
    raise eg
except ExceptionGroup as caught:
    caught.add_note("a note")
    part = caught.subgroup(TypeError)
    print(part.__traceback__ is caught.__traceback__, part.__notes__)


class Tagged(ExceptionGroup):
    def derive(self, excs):
        return Tagged(self.message + "!", excs)


tagged = Tagged("tagged", [ValueError(1), KeyError(2)])
print(show(tagged.split(ValueError)[0]), show(tagged.subgroup(KeyError)))
print(show(ExceptionGroup("d", [ValueError(1)]).derive([KeyError(3)])))


# except*: each clause takes its part; the rest and what handlers raise go on.
def handle(exc):
    try:
        raise exc
    except* ValueError as e:
        print("  ValueError part:", show(e), sys.exc_info()[1] is e)
    except* TypeError as e:
        print("  TypeError part:", show(e))
        raise RuntimeError("from handler")
    except* (KeyError, IndexError):
        print("  lookup part")


for exc in [ExceptionGroup("g", [ValueError(1), TypeError(2), KeyError(3)]),
            ExceptionGroup("g", [ValueError(1), ExceptionGroup("n", [IndexError(5), OSError(6)])]),
            ValueError("naked"), KeyError("naked"), OSError("naked"), ExceptionGroup("g", [TypeError(1)])]:
    print("raise", show(exc))
    try:
        handle(exc)
        print("  all handled")
    except BaseException as e:
        print("  out:", show(e), "context:", show(e.__context__) if not isinstance(e, OSError) else "")


def reraise(exc):
    try:
        raise exc
    except* ValueError:
        raise


for exc in [ExceptionGroup("g", [ValueError(1), KeyError(2)]), ValueError("naked")]:
    try:
        reraise(exc)
    except BaseException as e:
        print("bare raise:", show(e), e is exc)

try:
    try:
        raise ExceptionGroup("g", [ValueError(1)])
    except* ExceptionGroup:
        pass
except TypeError as e:
    print(e)
for source in ["try:\n    pass\nexcept* ValueError:\n    pass\nexcept KeyError:\n    pass\n",
               "try:\n    pass\nexcept*:\n    pass\n",
               "for x in y:\n    try:\n        pass\n    except* ValueError:\n        break\n",
               "def f():\n    try:\n        pass\n    except* ValueError:\n        return 1\n",
               "def f():\n    try:\n        pass\n    except* ValueError:\n        for x in y:\n            continue\n"]:
    try:
        compile(source, "<try>", "exec")
        print("compiles")
    except SyntaxError as e:
        print(type(e).__name__)


# With else and finally.
def with_finally(exc):
    try:
        if exc:
            raise exc
    except* ValueError:
        print("  handled")
    else:
        print("  else")
    finally:
        print("  finally")


with_finally(None)
with_finally(ExceptionGroup("g", [ValueError(1)]))

# Reports of groups, nested ones and wide ones.
for e in [ExceptionGroup("wide", [ValueError(i) for i in range(17)]),
          ExceptionGroup("outer", [TypeError("t"), ExceptionGroup("inner", [KeyError("k")])])]:
    for piece in traceback.format_exception(e):
        print(repr(piece))
deep = ValueError("leaf")
for i in range(12):
    deep = ExceptionGroup("level %d" % i, [deep])
print("".join(traceback.format_exception(deep)))
try:
    handle(ExceptionGroup("g", [TypeError(2), KeyError(3), OSError("os")]))
except ExceptionGroup as e:
    traceback.print_exception(e, file=sys.stdout)
