# Shared by the display programs (run by ketch): each check prints a FAIL line when it does
# not hold; the driver wants no FAIL line and a final "ok".
failures = 0


def fail(what):
    global failures
    failures += 1
    print("FAIL", what)


def equal(got, expected, what):
    if got != expected:
        fail("%s: got %r, expected %r" % (what, got, expected))


def raises(exception, words, fn, *args, **kwargs):
    """fn(*args) raises exception with a message holding words (in any case)."""
    try:
        fn(*args, **kwargs)
    except exception as e:
        if words.lower() not in str(e).lower():
            fail("%s: message %r lacks %r" % (fn, str(e), words))
        return
    except Exception as e:
        fail("%s%r raised %s(%s), expected %s" % (getattr(fn, "__name__", fn), args, type(e).__name__, e,
                                                   exception.__name__))
        return
    fail("%s%r raised nothing, expected %s" % (getattr(fn, "__name__", fn), args, exception.__name__))


def store(container, index, value):
    container[index] = value


def delete(container, index):
    del container[index]


def done():
    print("ok" if failures == 0 else "%d failures" % failures)
