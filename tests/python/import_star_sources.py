# import * takes a module's names or any namespace dict; something without one (a value put in
# sys.modules, or what an __import__ hook returns) raises ImportError.
import sys
import builtins

for v in (5, [1, 2], 'abc'):
    sys.modules['foo'] = v
    try:
        exec('from foo import *', {})
        print(type(v).__name__, 'ok')
    except ImportError:
        print(type(v).__name__, 'ImportError')

class Namespace:
    x = 1
    _hidden = 2

sys.modules['foo'] = Namespace
names = {}
exec('from foo import *', names)
print(sorted(k for k in names if not k.startswith('__')))
del sys.modules['foo']

original = builtins.__import__
for v in ([1, 2], 'abc', 7):
    builtins.__import__ = lambda *args, v=v: v
    try:
        exec('from foo import *', {})
        print('hook', type(v).__name__, 'ok')
    except ImportError:
        print('hook', type(v).__name__, 'ImportError')
builtins.__import__ = original
