"""What a call ends in, for programs that print outcomes where an error would stop them."""


def error(f):
    """The class name of what f() raises, or "no error"."""
    try:
        f()
    except Exception as e:
        return type(e).__name__
    return "no error"
