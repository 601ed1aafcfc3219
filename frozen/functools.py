"""Higher-order functions and operations on callable objects.

partial, reduce, cmp_to_key and the cache wrapper behind lru_cache are native (_functools);
the rest is here.
"""

from _functools import cmp_to_key, partial, reduce, _lru_cache_wrapper
from collections import namedtuple

__all__ = ["update_wrapper", "wraps", "WRAPPER_ASSIGNMENTS", "WRAPPER_UPDATES", "total_ordering",
           "cache", "cmp_to_key", "lru_cache", "reduce", "partial", "partialmethod",
           "singledispatch", "singledispatchmethod", "cached_property"]

WRAPPER_ASSIGNMENTS = ("__module__", "__name__", "__qualname__", "__doc__", "__annotations__")
WRAPPER_UPDATES = ("__dict__",)


def _set(obj, name, value):
    # An object that takes no attributes (a function, on this board) is left as it is.
    try:
        setattr(obj, name, value)
    except AttributeError:
        pass


def update_wrapper(wrapper, wrapped, assigned=WRAPPER_ASSIGNMENTS, updated=WRAPPER_UPDATES):
    """Make wrapper look like wrapped: copy the assigned attributes, update the updated ones
    and set __wrapped__."""
    for attr in assigned:
        try:
            value = getattr(wrapped, attr)
        except AttributeError:
            pass
        else:
            _set(wrapper, attr, value)
    for attr in updated:
        values = getattr(wrapped, attr, {})
        if attr == "__dict__":
            _update_attributes(wrapper, values)
        else:
            getattr(wrapper, attr).update(values)
    _set(wrapper, "__wrapped__", wrapped)
    return wrapper


def _update_attributes(obj, values):
    # Through __dict__ where it takes items; on this board an instance's __dict__ may only be
    # read, and a function may have none.
    try:
        obj.__dict__.update(values)
    except (AttributeError, TypeError):
        for name, value in values.items():
            _set(obj, name, value)


def wraps(wrapped, assigned=WRAPPER_ASSIGNMENTS, updated=WRAPPER_UPDATES):
    """A decorator that applies update_wrapper to the function it decorates."""
    return partial(update_wrapper, wrapped=wrapped, assigned=assigned, updated=updated)


# ---- total_ordering ----

def _gt_from_lt(self, other):
    op_result = type(self).__lt__(self, other)
    if op_result is NotImplemented:
        return op_result
    return not op_result and self != other


def _le_from_lt(self, other):
    op_result = type(self).__lt__(self, other)
    if op_result is NotImplemented:
        return op_result
    return op_result or self == other


def _ge_from_lt(self, other):
    op_result = type(self).__lt__(self, other)
    if op_result is NotImplemented:
        return op_result
    return not op_result


def _ge_from_le(self, other):
    op_result = type(self).__le__(self, other)
    if op_result is NotImplemented:
        return op_result
    return not op_result or self == other


def _lt_from_le(self, other):
    op_result = type(self).__le__(self, other)
    if op_result is NotImplemented:
        return op_result
    return op_result and self != other


def _gt_from_le(self, other):
    op_result = type(self).__le__(self, other)
    if op_result is NotImplemented:
        return op_result
    return not op_result


def _lt_from_gt(self, other):
    op_result = type(self).__gt__(self, other)
    if op_result is NotImplemented:
        return op_result
    return not op_result and self != other


def _ge_from_gt(self, other):
    op_result = type(self).__gt__(self, other)
    if op_result is NotImplemented:
        return op_result
    return op_result or self == other


def _le_from_gt(self, other):
    op_result = type(self).__gt__(self, other)
    if op_result is NotImplemented:
        return op_result
    return not op_result


def _le_from_ge(self, other):
    op_result = type(self).__ge__(self, other)
    if op_result is NotImplemented:
        return op_result
    return not op_result or self == other


def _gt_from_ge(self, other):
    op_result = type(self).__ge__(self, other)
    if op_result is NotImplemented:
        return op_result
    return op_result and self != other


def _lt_from_ge(self, other):
    op_result = type(self).__ge__(self, other)
    if op_result is NotImplemented:
        return op_result
    return not op_result


_convert = {
    "__lt__": [("__gt__", _gt_from_lt), ("__le__", _le_from_lt), ("__ge__", _ge_from_lt)],
    "__le__": [("__ge__", _ge_from_le), ("__lt__", _lt_from_le), ("__gt__", _gt_from_le)],
    "__gt__": [("__lt__", _lt_from_gt), ("__ge__", _ge_from_gt), ("__le__", _le_from_gt)],
    "__ge__": [("__le__", _le_from_ge), ("__gt__", _gt_from_ge), ("__lt__", _lt_from_ge)],
}


def total_ordering(cls):
    """Class decorator that fills in the ordering methods a class lacks from the one it has
    (its __lt__ first, then __le__, __gt__, __ge__)."""
    roots = {op for op in _convert if getattr(cls, op, None) is not getattr(object, op, None)}
    if not roots:
        raise ValueError("must define at least one ordering operation: < > <= >=")
    root = max(roots)
    for opname, opfunc in _convert[root]:
        if opname not in roots:
            setattr(cls, opname, opfunc)
    return cls


# ---- The caches ----

_CacheInfo = namedtuple("CacheInfo", ["hits", "misses", "maxsize", "currsize"])


def _cached(user_function, maxsize, typed):
    wrapper = _lru_cache_wrapper(user_function, maxsize, typed, _CacheInfo)
    wrapper.cache_parameters = lambda: {"maxsize": maxsize, "typed": typed}
    return update_wrapper(wrapper, user_function)


def lru_cache(maxsize=128, typed=False):
    """Least-recently-used cache decorator: @lru_cache, @lru_cache(maxsize, typed). With
    maxsize None the cache grows without bound; with typed true, arguments of different classes
    (1 and 1.0) are cached apart."""
    if isinstance(maxsize, int):
        if maxsize < 0:
            maxsize = 0
    elif callable(maxsize) and isinstance(typed, bool):
        return _cached(maxsize, 128, typed)
    elif maxsize is not None:
        raise TypeError("Expected first argument to be an integer, a callable, or None")

    def decorating_function(user_function):
        return _cached(user_function, maxsize, typed)

    return decorating_function


def cache(user_function):
    """Simple unbounded cache: lru_cache(maxsize=None)."""
    return lru_cache(maxsize=None)(user_function)


# ---- partialmethod ----

# staticmethod and classmethod objects are not descriptors here: what reading one from a class
# would give is made from the function they hold.
def _is_method_wrapper(func):
    return isinstance(func, (staticmethod, classmethod))


def _unwrap_method(wrapper, obj, cls):
    if isinstance(wrapper, staticmethod):
        return wrapper.__func__
    return partial(wrapper.__func__, type(obj) if cls is None else cls)


class partialmethod:
    """A partial for methods: the instance (or class) comes first, then the given arguments."""

    def __init__(self, func, /, *args, **keywords):
        if not callable(func) and not hasattr(func, "__get__") and not _is_method_wrapper(func):
            raise TypeError("{!r} is not callable or a descriptor".format(func))
        if isinstance(func, partialmethod):
            self.func = func.func
            self.args = func.args + args
            self.keywords = {**func.keywords, **keywords}
        else:
            self.func = func
            self.args = args
            self.keywords = keywords

    def __repr__(self):
        args = ", ".join(map(repr, self.args))
        keywords = ", ".join("{}={!r}".format(k, v) for k, v in self.keywords.items())
        parts = ", ".join(p for p in (repr(self.func), args, keywords) if p)
        return "functools.partialmethod({})".format(parts)

    def __get__(self, obj, cls=None):
        if _is_method_wrapper(self.func):
            return partial(_unwrap_method(self.func, obj, cls), *self.args, **self.keywords)
        get = getattr(self.func, "__get__", None)
        if get is not None:
            bound = get(obj, cls)
            if bound is not self.func:
                return partial(bound, *self.args, **self.keywords)
        if obj is None:
            return self._unbound()
        return partial(self.func, obj, *self.args, **self.keywords)

    def _unbound(self):
        def _method(cls_or_self, /, *args, **keywords):
            return self.func(cls_or_self, *self.args, *args, **{**self.keywords, **keywords})
        return _method


# ---- singledispatch ----

def _mro(cls):
    # The classes in the order their methods are looked up, object last.
    try:
        return list(cls.__mro__)
    except AttributeError:
        pass
    order = []

    def walk(c):
        if c not in order:
            order.append(c)
            for base in getattr(c, "__bases__", ()):
                walk(base)

    walk(cls)
    if object in order:
        order.remove(object)
        order.append(object)
    return order


def _find_impl(cls, registry):
    mro = _mro(cls)
    for c in mro:
        if c in registry and c is not object:
            return registry[c]
    # A class registered without being a base (an abstract class it is registered with).
    virtual = [t for t in registry if t not in mro and isinstance(t, type) and issubclass(cls, t)]
    best = [t for t in virtual if not any(o is not t and issubclass(o, t) for o in virtual)]
    if len(best) > 1:
        raise RuntimeError("Ambiguous dispatch: {} or {}".format(best[0], best[1]))
    if best:
        return registry[best[0]]
    return registry.get(object)


class _SingleDispatch:
    # The function singledispatch gives: calls the implementation registered for the class of
    # its first argument. Binds to an instance as a function does.

    def __init__(self, func):
        self.registry = {object: func}
        self._cache = {}
        self._funcname = getattr(func, "__name__", "singledispatch function")

    def dispatch(self, cls):
        try:
            return self._cache[cls]
        except KeyError:
            impl = self._cache[cls] = _find_impl(cls, self.registry)
            return impl

    def register(self, cls, func=None):
        if not isinstance(cls, type):
            if func is not None:
                raise TypeError("Invalid first argument to `register()`. {!r} is not a class.".format(cls))
            raise TypeError("Invalid first argument to `register()`: {!r}. Use either "
                            "`@register(some_class)` or plain `@register` on an annotated "
                            "function; annotations are not kept here, so give the class.".format(cls))
        if func is None:
            return lambda f: self.register(cls, f)
        self.registry[cls] = func
        self._cache.clear()
        return func

    def _clear_cache(self):
        self._cache.clear()

    def __call__(self, *args, **kw):
        if not args:
            raise TypeError("{} requires at least 1 positional argument".format(self._funcname))
        return self.dispatch(args[0].__class__)(*args, **kw)

    def __get__(self, obj, cls=None):
        if obj is None:
            return self
        return partial(self, obj)


def singledispatch(func):
    """Single-dispatch generic function decorator: register implementations for classes with
    .register(cls); a call runs the one for its first argument's class."""
    return update_wrapper(_SingleDispatch(func), func)


class singledispatchmethod:
    """Single-dispatch generic method: dispatches on the class of the first argument after the
    instance."""

    def __init__(self, func):
        if not callable(func) and not hasattr(func, "__get__") and not _is_method_wrapper(func):
            raise TypeError("{!r} is not callable or a descriptor".format(func))
        self.dispatcher = singledispatch(func)
        self.func = func

    def register(self, cls, method=None):
        return self.dispatcher.register(cls, func=method)

    def __get__(self, obj, cls=None):
        def _method(*args, **kwargs):
            method = self.dispatcher.dispatch(args[0].__class__)
            if _is_method_wrapper(method):
                method = _unwrap_method(method, obj, cls)
            else:
                get = getattr(method, "__get__", None)
                if get is not None:
                    method = get(obj, cls)
                elif obj is not None:
                    method = partial(method, obj)
            return method(*args, **kwargs)
        return update_wrapper(_method, self.func)


# ---- cached_property ----

_NOT_FOUND = object()


class cached_property:
    """A property whose value is computed once per instance and then kept in the instance's
    __dict__."""

    def __init__(self, func):
        self.func = func
        self.attrname = None
        self.__doc__ = getattr(func, "__doc__", None)

    def __set_name__(self, owner, name):
        if self.attrname is None:
            self.attrname = name
        elif name != self.attrname:
            raise TypeError("Cannot assign the same cached_property to two different names "
                            "({!r} and {!r}).".format(self.attrname, name))

    def __get__(self, instance, owner=None):
        if instance is None:
            return self
        if self.attrname is None:
            raise TypeError("Cannot use cached_property instance without calling __set_name__ on it.")
        try:
            cache = instance.__dict__
        except AttributeError:
            raise TypeError("No '__dict__' attribute on {!r} instance to cache {!r} property.".format(
                type(instance).__name__, self.attrname)) from None
        val = cache.get(self.attrname, _NOT_FOUND)
        if val is _NOT_FOUND:
            val = self.func(instance)
            try:
                cache[self.attrname] = val
            except TypeError:
                # An instance's __dict__ that reads but does not take items: store through the
                # instance, which shadows this property as well.
                setattr(instance, self.attrname, val)
        return val
