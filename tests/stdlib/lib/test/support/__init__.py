# What CPython's test files use from test.support, for running them under ketch: decorators
# that skip what the board cannot do, output capture, and a few comparison helpers.

import sys
import unittest

verbose = False
is_wasi = False
is_emscripten = False
is_jython = False
is_android = False
has_strftime_extensions = False
MAX_Py_ssize_t = sys.maxsize
SHORT_TIMEOUT = 30.0
LONG_TIMEOUT = 300.0
LOOPBACK_TIMEOUT = 5.0
INTERNET_TIMEOUT = 60.0
PGO = False
TEST_SUPPORT_DIR = ''
TEST_HOME_DIR = ''
use_resources = ()


class TestFailed(Exception):
    pass


class ResourceDenied(unittest.SkipTest):
    pass


def _skip(reason):
    return unittest.skip(reason)


def _keep(item):
    return item


def cpython_only(test):
    return unittest.skip('CPython only')(test)


def impl_detail(msg=None, **guards):
    return unittest.skip(msg or 'CPython implementation detail')


def check_impl_detail(**guards):
    return guards.get('cpython', False) is False and bool(guards)


def requires_docstrings(test):
    return unittest.skip('functions have no docstrings')(test)


requires_IEEE_754 = _keep


def requires_zlib(reason='requires zlib'):
    return _keep


def requires_resource(resource):
    return unittest.skip('resource %r is not enabled' % resource)


def requires(resource, msg=None):
    raise ResourceDenied(msg or 'resource %r is not enabled' % resource)


def is_resource_enabled(resource):
    return False


_1M = 1024 * 1024
_1G = 1024 * _1M
_2G = 2 * _1G
_4G = 4 * _1G


def bigmemtest(size, memuse, dry_run=True):
    return unittest.skip('needs much memory')


def skip_if_buggy_ucrt_strfptime(test):
    return test


def check_sanitizer(*, address=False, memory=False, ub=False):
    return False


def bigaddrspacetest(test):
    return unittest.skip('needs a large address space')(test)


def requires_fork():
    return unittest.skip('no fork on the board')


def requires_subprocess():
    return unittest.skip('no subprocesses on the board')


def requires_working_socket(*, module=False):
    if module:
        raise unittest.SkipTest('no sockets on the board')
    return unittest.skip('no sockets on the board')


def skip_if_pgo_task(test):
    return test


def skip_if_broken_multiprocessing_synchronize():
    return unittest.skip('no multiprocessing on the board')


def no_tracing(test):
    return test


def refcount_test(test):
    return unittest.skip('no reference counts')(test)


def run_with_locale(category, *locales):
    return _keep


def run_with_tz(tz):
    return unittest.skip('the board has no time zone database')


def gc_collect():
    import gc
    gc.collect()


def disable_gc():
    import contextlib
    import gc

    @contextlib.contextmanager
    def manager():
        was = gc.isenabled()
        gc.disable()
        try:
            yield
        finally:
            if was:
                gc.enable()
    return manager()


def setswitchinterval(interval):
    pass


def calcobjsize(fmt):
    raise unittest.SkipTest('object sizes are CPython details')


calcvobjsize = calcobjsize


def check_sizeof(test, o, size):
    raise unittest.SkipTest('object sizes are CPython details')


class _CapturedOutput:
    def __init__(self, name):
        self.name = name

    def __enter__(self):
        import io
        self.saved = getattr(sys, self.name)
        self.stream = io.StringIO()
        setattr(sys, self.name, self.stream)
        return self.stream

    def __exit__(self, *exc):
        setattr(sys, self.name, self.saved)


def captured_output(stream_name):
    return _CapturedOutput(stream_name)


def captured_stdout():
    return captured_output('stdout')


def captured_stderr():
    return captured_output('stderr')


def captured_stdin():
    return captured_output('stdin')


class _Swap:
    def __init__(self, get, put, remove, new):
        self.get, self.put, self.remove, self.new = get, put, remove, new

    def __enter__(self):
        self.had, self.old = self.get()
        self.put(self.new)
        return self.old

    def __exit__(self, *exc):
        if self.had:
            self.put(self.old)
        else:
            self.remove()


def swap_attr(obj, attr, new_val):
    def get():
        return (True, getattr(obj, attr)) if hasattr(obj, attr) else (False, None)
    return _Swap(get, lambda v: setattr(obj, attr, v), lambda: delattr(obj, attr), new_val)


def swap_item(obj, item, new_val):
    def get():
        return (True, obj[item]) if item in obj else (False, None)

    def put(value):
        obj[item] = value

    def remove():
        del obj[item]
    return _Swap(get, put, remove, new_val)


def patch(test_instance, object_to_patch, attr_name, new_value):
    had = hasattr(object_to_patch, attr_name)
    old = getattr(object_to_patch, attr_name, None)
    setattr(object_to_patch, attr_name, new_value)

    def restore():
        if had:
            setattr(object_to_patch, attr_name, old)
        else:
            delattr(object_to_patch, attr_name)
    test_instance.addCleanup(restore)


def check__all__(test_case, module, name_of_module=None, extra=(), not_exported=()):
    """__all__ names exactly the public names the module defines itself."""
    if name_of_module is None:
        name_of_module = (module.__name__,)
    elif isinstance(name_of_module, str):
        name_of_module = (name_of_module,)
    expected = set(extra)
    for name, value in module.__dict__.items():
        if name.startswith('_') or name in not_exported:
            continue
        if getattr(value, '__module__', None) in name_of_module:
            expected.add(name)
    test_case.assertCountEqual(module.__all__, expected)


def check_disallow_instantiation(testcase, tp, *args, **kwds):
    testcase.assertRaises(TypeError, tp, *args, **kwds)


def check_syntax_error(testcase, statement, errtext='', *, lineno=None, offset=None):
    with testcase.assertRaises(SyntaxError):
        compile(statement, '<test string>', 'exec')


def check_free_after_iterating(test, iter, cls, args=()):
    raise unittest.SkipTest('needs finalizers')


def wait_process(pid, *, exitcode, timeout=None):
    raise unittest.SkipTest('no processes on the board')


def findfile(filename, subdir=None):
    return filename


class _AlwaysEq:
    def __eq__(self, other):
        return True

    def __ne__(self, other):
        return False


ALWAYS_EQ = _AlwaysEq()


class _NeverEq:
    def __eq__(self, other):
        return False

    def __ne__(self, other):
        return True

    def __hash__(self):
        return 1


NEVER_EQ = _NeverEq()


class _Largest:
    def __eq__(self, other):
        return isinstance(other, _Largest)

    def __lt__(self, other):
        return False

    def __gt__(self, other):
        return not isinstance(other, _Largest)

    def __le__(self, other):
        return isinstance(other, _Largest)

    def __ge__(self, other):
        return True

    def __hash__(self):
        return 2


class _Smallest:
    def __eq__(self, other):
        return isinstance(other, _Smallest)

    def __lt__(self, other):
        return not isinstance(other, _Smallest)

    def __gt__(self, other):
        return False

    def __le__(self, other):
        return True

    def __ge__(self, other):
        return isinstance(other, _Smallest)

    def __hash__(self):
        return 3


LARGEST = _Largest()
SMALLEST = _Smallest()


class Matcher:
    _partial_matches = ('msg', 'message')

    def matches(self, d, **kwargs):
        for k, v in kwargs.items():
            if not self.match_value(k, d.get(k), v):
                return False
        return True

    def match_value(self, k, dv, v):
        if type(v) != type(dv):
            return False
        if type(dv) is not str or k not in self._partial_matches:
            return v == dv
        return v == dv or dv.find(v) >= 0


def _test_module(name):
    return __import__(name)


from test.support import import_helper
