# The last line of a report on an exception: the class name and str() of the exception, with a
# class's own __str__ taking part, its __repr__ not, and a failing __str__ not hiding the report.
import io
import traceback


class Custom(Exception):
    def __str__(self):
        return "custom text"


class ReprOnly(Exception):
    def __repr__(self):
        return "ReprOnly-repr"


class Failing(ValueError):
    def __str__(self):
        raise RuntimeError("no text")


class Inherited(Custom):
    pass


class Plain(LookupError):
    pass


def last_line(exc):
    out = io.StringIO()
    traceback.print_exception(exc, file=out)
    return out.getvalue().splitlines()[-1]


for cls, args in ((Custom, ("x",)), (ReprOnly, ("x",)), (ReprOnly, ("a", 2)), (Inherited, ()),
                  (Failing, ("x",)), (Plain, ("k",))):
    try:
        raise cls(*args)
    except Exception as e:
        print(last_line(e))
