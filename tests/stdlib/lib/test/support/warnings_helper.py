import unittest


def check_warnings(*filters, quiet=True):
    raise unittest.SkipTest('warnings cannot be recorded')


def check_no_resource_warning(testcase):
    raise unittest.SkipTest('no resource warnings')


def import_deprecated(name):
    try:
        return __import__(name)
    except ImportError:
        import absent
        return absent.Absent(name)


def ignore_warnings(*, category):
    def decorator(test):
        return test
    return decorator
