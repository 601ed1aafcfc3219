# Shallow and deep copies. A class controls its copies with __copy__ and __deepcopy__, or with
# __getstate__/__setstate__ (and __getnewargs__), or with a __reduce_ex__/__reduce__ of its own;
# otherwise an instance is copied as a new object of its class with its attributes copied.

__all__ = ['Error', 'copy', 'deepcopy']


class Error(Exception):
    pass


error = Error

_atomic = (type(None), int, float, bool, complex, str, bytes, type, range, type(Ellipsis),
           type(NotImplemented), type(len), type(lambda: None), property, frozenset, slice)


def copy(x):
    cls = type(x)
    if cls in _atomic or cls is tuple or isinstance(x, type):
        return x
    if cls is list:
        return x[:]
    if cls is dict:
        return x.copy()
    if cls is set:
        return x.copy()
    if cls is bytearray:
        return bytearray(x)
    copier = getattr(cls, '__copy__', None)
    if copier is not None:
        return copier(x)
    reductor = _own_reduce(cls)
    if reductor is not None:
        rv = reductor(x)
        return x if isinstance(rv, str) else _reconstruct(x, None, *rv)
    return _copy_instance(x, cls, None)


def deepcopy(x, memo=None, _nil=[]):
    if memo is None:
        memo = {}
    d = id(x)
    y = memo.get(d, _nil)
    if y is not _nil:
        return y
    cls = type(x)
    if cls in _atomic or isinstance(x, type):
        return x
    if cls is list:
        y = []
        memo[d] = y
        append = y.append
        for item in x:
            append(deepcopy(item, memo))
    elif cls is tuple:
        items = [deepcopy(item, memo) for item in x]
        # a tuple met again inside itself has been copied already
        if d in memo:
            return memo[d]
        for old, new in zip(x, items):
            if old is not new:
                y = tuple(items)
                break
        else:
            y = x
    elif cls is dict:
        y = {}
        memo[d] = y
        for key, value in x.items():
            y[deepcopy(key, memo)] = deepcopy(value, memo)
    elif cls is set:
        y = set()
        memo[d] = y
        for item in x:
            y.add(deepcopy(item, memo))
    elif cls is bytearray:
        y = bytearray(x)
    elif hasattr(cls, '__deepcopy__'):
        y = x.__deepcopy__(memo)
    else:
        reductor = _own_reduce(cls)
        if reductor is not None:
            rv = reductor(x)
            y = x if isinstance(rv, str) else _reconstruct(x, memo, *rv)
        else:
            y = _copy_instance(x, cls, memo)
    if y is not x:
        memo[d] = y
        _keep_alive(x, memo)
    return y


def _keep_alive(x, memo):
    # The memo is keyed by id(): the originals must outlive it so no id is reused.
    try:
        memo[id(memo)].append(x)
    except KeyError:
        memo[id(memo)] = [x]


def _own_reduce(cls):
    """A __reduce_ex__ or __reduce__ the class defines itself (object's is not used)."""
    for klass in cls.__mro__:
        if klass is object:
            return None
        space = klass.__dict__
        if '__reduce_ex__' in space:
            method = space['__reduce_ex__']
            return lambda obj: _check_reduce(cls, method(obj, 4))
        if '__reduce__' in space:
            method = space['__reduce__']
            return lambda obj: _check_reduce(cls, method(obj))
    return None


def _check_reduce(cls, rv):
    if isinstance(rv, str):
        return rv
    if not isinstance(rv, tuple) or not 2 <= len(rv) <= 6:
        raise Error('un(deep)copyable object of type %s' % cls)
    return rv


def _new_of(cls, x, memo):
    getnewargs_ex = getattr(x, '__getnewargs_ex__', None)
    if getnewargs_ex is not None:
        args, kwargs = getnewargs_ex()
        if memo is not None:
            args, kwargs = deepcopy(args, memo), deepcopy(kwargs, memo)
        return cls.__new__(cls, *args, **kwargs)
    getnewargs = getattr(x, '__getnewargs__', None)
    if getnewargs is not None:
        args = getnewargs()
        if memo is not None:
            args = deepcopy(args, memo)
        return cls.__new__(cls, *args)
    for base in (list, dict, set, bytearray):
        if isinstance(x, base):
            try:
                return cls.__new__(cls)
            except TypeError:
                return cls()
    if isinstance(x, (int, float, str, bytes, tuple, frozenset, complex)):
        for base in (int, float, str, bytes, tuple, frozenset, complex):
            if isinstance(x, base):
                value = base(x)
                if memo is not None and base is tuple:
                    value = deepcopy(value, memo)
                return cls.__new__(cls, value)
    return object.__new__(cls)


def _state_of(x, cls):
    getstate = getattr(x, '__getstate__', None)
    if getstate is not None and _defines(cls, '__getstate__'):
        return getstate()
    state = None
    try:
        attrs = x.__dict__
        if attrs:
            state = dict(attrs)
    except AttributeError:
        pass
    slots = _slot_values(x, cls)
    if slots:
        return (state, slots)
    return state


def _defines(cls, name):
    for klass in cls.__mro__:
        if klass is object:
            return False
        if name in klass.__dict__:
            return True
    return False


def _slot_values(x, cls):
    values = {}
    for klass in cls.__mro__:
        slots = klass.__dict__.get('__slots__', ())
        if isinstance(slots, str):
            slots = (slots,)
        for name in slots:
            if name in ('__dict__', '__weakref__'):
                continue
            if name.startswith('__') and not name.endswith('__'):
                name = '_%s%s' % (klass.__name__.lstrip('_'), name)
            try:
                values[name] = getattr(x, name)
            except AttributeError:
                pass
    return values


def _copy_instance(x, cls, memo):
    if not _is_copyable_class(cls):
        raise Error('un(%sshallow)copyable object of type %s' % ('deep' if memo is not None
                                                                 else '', cls))
    y = _new_of(cls, x, memo)
    if memo is not None:
        memo[id(x)] = y
    if isinstance(x, list):
        y.extend(deepcopy(item, memo) if memo is not None else item for item in x)
    elif isinstance(x, dict):
        for key, value in x.items():
            if memo is not None:
                key, value = deepcopy(key, memo), deepcopy(value, memo)
            y[key] = value
    elif isinstance(x, set):
        for item in x:
            y.add(deepcopy(item, memo) if memo is not None else item)
    state = _state_of(x, cls)
    if state is not None:
        if memo is not None:
            state = deepcopy(state, memo)
        _set_state(y, state)
    return y


def _is_copyable_class(cls):
    # Instances of the interpreter's own non-container types have no attributes to copy.
    return hasattr(cls, '__dict__') and cls.__module__ != 'builtins' or issubclass(
        cls, (list, dict, set, bytearray, BaseException))


def _set_state(y, state):
    setstate = getattr(y, '__setstate__', None)
    if setstate is not None and _defines(type(y), '__setstate__'):
        setstate(state)
        return
    slots = None
    if isinstance(state, tuple) and len(state) == 2:
        state, slots = state
    if state:
        for key, value in state.items():
            setattr(y, key, value)
    if slots:
        for key, value in slots.items():
            setattr(y, key, value)


def _reconstruct(x, memo, func, args, state=None, listiter=None, dictiter=None,
                 stateset=None):
    deep = memo is not None
    if deep and args:
        args = deepcopy(args, memo)
    y = func(*args)
    if deep:
        memo[id(x)] = y
    if state is not None:
        if deep:
            state = deepcopy(state, memo)
        if stateset is not None:
            stateset(y, state)
        else:
            _set_state(y, state)
    if listiter is not None:
        if deep:
            for item in listiter:
                y.append(deepcopy(item, memo))
        else:
            for item in listiter:
                y.append(item)
    if dictiter is not None:
        if deep:
            for key, value in dictiter:
                y[deepcopy(key, memo)] = deepcopy(value, memo)
        else:
            for key, value in dictiter:
                y[key] = value
    return y
