# Stand-ins for the modules the board does not have (pickle, threading, weakref, ...), so that
# CPython's test files import. Every name in them is a placeholder that, used in a test, skips
# the test with the module's name.

import sys
import unittest

MODULES = (
    'pickle', 'copyreg', 'weakref', 'threading', 'doctest', 'inspect', 'pydoc', 'tempfile',
    'decimal', 'fractions', 'locale', 'socket', 'socketserver', 'queue', 'shutil', 'pathlib',
    'codecs', 'configparser', 'http', 'http.client', 'http.server', 'urllib', 'urllib.parse', 'signal',
    '_pyio', 'subprocess', 'multiprocessing', 'select', 'unittest.mock', '_py_abc', '_strptime',
    'logging.config', 'logging.handlers', 'zoneinfo', 'platform',
    'sysconfig', 'importlib', 'importlib.util', 'ctypes', 'gc', 'os', 'os.path',
)


def _import_module(name, package=None):
    return __import__(name, None, None, ('x',))


# Constants tests compute with at import time; a protocol range of one keeps each pickling test
# run once, so it reaches the placeholder and is skipped rather than passing empty.
CONSTANTS = {'pickle.HIGHEST_PROTOCOL': 0, 'pickle.DEFAULT_PROTOCOL': 0,
             'sysconfig.get_config_var': lambda name: None,
             'importlib.import_module': _import_module,
             'platform.libc_ver': lambda *args: ('', '')}


# Placeholders that a class body calls to decorate its tests.
DECORATOR_FACTORIES = ('mock.patch', 'patch.object', 'patch.dict', 'patch.multiple')


def _skipping_decorator(name):
    def decorate(test):
        def skipped(*args, **kwargs):
            raise unittest.SkipTest('needs ' + name)
        return skipped
    return decorate


class _AbsentBase:
    # What a placeholder stands for among a class statement's bases: the class is made, and
    # making an instance of it skips the test.
    def __init__(self, *args, **kwargs):
        raise unittest.SkipTest('needs ' + type(self).__name__)

    def __init_subclass__(cls, **kwargs):
        pass


class Absent:
    def __init__(self, name, bases=None, namespace=None):
        self.__name__ = name

    def __mro_entries__(self, bases):
        return (_AbsentBase,)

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
        if self.__name__.endswith(DECORATOR_FACTORIES):
            # @mock.patch(...) on a test method: the test skips when it runs
            return _skipping_decorator(self.__name__)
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
            parent, _, child = name.rpartition('.')
            if parent and not isinstance(sys.modules.get(parent), Absent):
                # logging.config, used as an attribute of the package that is there
                try:
                    setattr(sys.modules[parent], child, sys.modules[name])
                except (KeyError, AttributeError, TypeError):
                    pass
