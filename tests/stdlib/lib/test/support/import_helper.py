# import_fresh_module: the board has one build of each module, native or written in Python,
# and no accelerator modules. A test asking for the accelerated build gets None; one that
# blocks the accelerator gets the module.

import sys
import unittest


def import_module(name, deprecated=False, *, required_on=()):
    try:
        return __import__(name, None, None, ('x',))
    except ImportError as e:
        raise unittest.SkipTest(str(e))


def import_fresh_module(name, fresh=(), blocked=(), deprecated=False):
    try:
        module = __import__(name, None, None, ('x',))
    except ImportError:
        return None
    for accelerator in fresh:
        if accelerator.startswith('_'):
            try:
                __import__(accelerator)
            except ImportError:
                # a module built into the firmware is the accelerated build itself
                if getattr(module, '__file__', None) is not None:
                    return None
    return module


class CleanImport:
    def __init__(self, *module_names):
        self.names = module_names

    def __enter__(self):
        self.saved = {n: sys.modules.pop(n) for n in self.names if n in sys.modules}
        return self

    def __exit__(self, *exc):
        sys.modules.update(self.saved)


class DirsOnSysPath:
    def __init__(self, *paths):
        self.paths = paths

    def __enter__(self):
        self.saved = sys.path[:]
        sys.path.extend(self.paths)
        return self

    def __exit__(self, *exc):
        sys.path[:] = self.saved


def forget(name):
    sys.modules.pop(name, None)
