# Container types: the native deque, namedtuple and OrderedDict, with defaultdict here and the
# rest (Counter, ChainMap, UserDict, UserList, UserString, and the abc submodule) loaded the
# first time they are asked for, so that importing collections for a deque costs little RAM.

from _collections import OrderedDict, deque, namedtuple

__all__ = ['ChainMap', 'Counter', 'OrderedDict', 'UserDict', 'UserList', 'UserString',
           'defaultdict', 'deque', 'namedtuple']


class defaultdict(dict):
    """A dict that makes a missing key's value by calling default_factory()."""

    def __init__(self, default_factory=None, /, *args, **kwargs):
        if default_factory is not None and not callable(default_factory):
            raise TypeError('first argument must be callable or None')
        super().__init__(*args, **kwargs)
        self.default_factory = default_factory

    def __missing__(self, key):
        if self.default_factory is None:
            raise KeyError(key)
        self[key] = value = self.default_factory()
        return value

    def __repr__(self):
        factory = self.default_factory
        if factory is self:
            text = '...'
        elif factory is None:
            text = 'None'
        else:
            text = getattr(factory, '__qualname__', None) or getattr(factory, '__name__', None)
            text = '<class %r>' % text if isinstance(factory, type) else repr(factory)
        return '%s(%s, %s)' % (type(self).__name__, text, dict.__repr__(self))

    def copy(self):
        return type(self)(self.default_factory, self)

    __copy__ = copy

    def __reduce__(self):
        return (type(self), (self.default_factory,), None, None, iter(self.items()))

    def __or__(self, other):
        if not isinstance(other, dict):
            return NotImplemented
        new = self.copy()
        new.update(other)
        return new

    def __ror__(self, other):
        if not isinstance(other, dict):
            return NotImplemented
        new = type(self)(self.default_factory, other)
        new.update(self)
        return new

    def __ior__(self, other):
        self.update(other)
        return self


_LAZY = {'Counter': 'collections._counter', '_count_elements': 'collections._counter',
         'ChainMap': 'collections._user', 'UserDict': 'collections._user',
         'UserList': 'collections._user', 'UserString': 'collections._user'}


def __getattr__(name):
    if name == 'abc':
        return __import__('collections.abc', None, None, ('Mapping',))
    source = _LAZY.get(name)
    if source is None:
        raise AttributeError("module 'collections' has no attribute %r" % name)
    module = __import__(source, None, None, (name,))
    value = getattr(module, name)
    globals()[name] = value
    return value
