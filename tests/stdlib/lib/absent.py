# Stand-ins for the modules the board does not have (pickle, threading, weakref, ...), so that
# CPython's test files import. Every name in them is a placeholder that, used in a test, skips
# the test with the module's name.

import sys
import unittest

MODULES = (
    'pickle', 'copyreg', 'weakref', 'threading', 'doctest', 'inspect', 'pydoc', 'tempfile',
    'decimal', 'fractions', 'locale', 'socket', 'socketserver', 'queue', 'shutil', 'pathlib',
    'codecs', 'configparser', 'http', 'http.client', 'http.server', 'urllib', 'urllib.parse', 'signal',
    'subprocess', 'multiprocessing', 'select', 'unittest.mock', '_py_abc', '_strptime',
    'logging.config', 'logging.handlers', 'mod_generics_cache', 'zoneinfo', 'platform',
    'sysconfig', 'importlib', 'importlib.util', 'ctypes', 'gc', 'os', 'os.path',
    'abc', 'enum', '_pyio', 'collections.abc', 'collections._user', 'typing', 'contextlib',
)


def _import_module(name, package=None):
    return __import__(name, None, None, ('x',))


# Constants tests compute with at import time; a protocol range of one keeps each pickling test
# run once, so it reaches the placeholder and is skipped rather than passing empty.
CONSTANTS = {'pickle.HIGHEST_PROTOCOL': 0, 'pickle.DEFAULT_PROTOCOL': 0,
             'sysconfig.get_config_var': lambda name: None,
             'importlib.import_module': _import_module,
             'platform.libc_ver': lambda *args: ('', ''),
             # Used as a decorator: the test it decorates is skipped.
             'unittest.mock.patch': lambda *args, **kwargs: unittest.skip('needs unittest.mock'),
             # A decorator at a file's top level: what it decorates becomes a placeholder.
             'contextlib.contextmanager': lambda f: Absent('contextlib.contextmanager')}


class Absent:
    # A class statement with a placeholder base calls the placeholder's class with
    # (name, bases, namespace): the class is then a placeholder too.
    def __init__(self, name, bases=None, namespace=None):
        self.__name__ = name

    def __repr__(self):
        return '<absent %s>' % self.__name__

    def __getattr__(self, name):
        if name.startswith('__') and name.endswith('__'):
            raise AttributeError(name)
        full = self.__name__ + '.' + name
        if full in CONSTANTS:
            return CONSTANTS[full]
        return Absent(full)

    def __call__(self, *args, **kwargs):
        raise unittest.SkipTest('needs ' + self.__name__)

    def __iter__(self):
        raise unittest.SkipTest('needs ' + self.__name__)

    def __bool__(self):
        return False


def install(names=MODULES):
    for name in names:
        try:
            __import__(name)
        except ImportError:
            sys.modules[name] = Absent(name)
            # unittest.mock is reached as an attribute of unittest too.
            parent, _, child = name.rpartition('.')
            if parent in sys.modules and not isinstance(sys.modules[parent], Absent):
                setattr(sys.modules[parent], child, sys.modules[name])
