# Enumerations: classes whose attributes are a fixed set of named, unique instances.

import sys

__all__ = ['EnumType', 'EnumMeta', 'Enum', 'IntEnum', 'StrEnum', 'Flag', 'IntFlag',
           'ReprEnum', 'auto', 'unique', 'property', 'verify', 'member', 'nonmember',
           'FlagBoundary', 'STRICT', 'CONFORM', 'EJECT', 'KEEP', 'global_flag_repr',
           'global_enum_repr', 'global_str', 'global_enum', 'EnumCheck', 'CONTINUOUS',
           'NAMED_FLAGS', 'UNIQUE', 'pickle_by_global_name', 'pickle_by_enum_name']

_auto_null = object()
_plain_property = property
_FunctionType = type(lambda: None)
Enum = Flag = EJECT = _stdlib_enums = ReprEnum = None


class auto:
    """Stands for the value the enumeration generates for its member."""

    def __init__(self, value=_auto_null):
        self.value = value

    def __repr__(self):
        return 'auto(%r)' % self.value


class nonmember:
    """Keeps a class attribute of an enumeration from becoming a member."""

    def __init__(self, value):
        self.value = value


class member:
    """Makes a class attribute of an enumeration a member (functions included)."""

    def __init__(self, value):
        self.value = value


class property:
    """A property of the members that a member named alike does not hide."""

    def __init__(self, fget=None, fset=None, fdel=None, doc=None):
        self.fget, self.fset, self.fdel = fget, fset, fdel
        self.__doc__ = doc

    def __set_name__(self, owner, name):
        self.name = name

    def getter(self, fget):
        return type(self)(fget, self.fset, self.fdel, self.__doc__)

    def __get__(self, instance, ownerclass=None):
        if instance is None:
            try:
                return ownerclass._member_map_[self.name]
            except KeyError:
                raise AttributeError('%r has no attribute %r' % (ownerclass, self.name))
        if self.fget is None:
            raise AttributeError('%r member has no attribute %r' % (ownerclass, self.name))
        return self.fget(instance)


def _is_descriptor(obj):
    return (hasattr(obj, '__get__') or hasattr(obj, '__set__') or hasattr(obj, '__delete__'))


def _is_dunder(name):
    return len(name) > 4 and name[:2] == name[-2:] == '__' and name[2] != '_' \
        and name[-3] != '_'


def _is_sunder(name):
    return len(name) > 2 and name[0] == name[-1] == '_' and name[1:2] != '_' \
        and name[-2:-1] != '_'


def _is_private(cls_name, name):
    pattern = '_%s__' % cls_name.lstrip('_')
    return len(name) > len(pattern) and name.startswith(pattern) and \
        not name.endswith('__')


def _is_single_bit(num):
    if num == 0:
        return False
    num &= num - 1
    return num == 0


def _bits(num):
    """The powers of two that make up num, lowest first."""
    while num:
        b = num & (~num + 1)
        yield b
        num ^= b


_iter_bits_lsb = _bits


def _high_bit(value):
    return value.bit_length() - 1


def _function_like(value):
    return callable(value) and not isinstance(value, type) or \
        isinstance(value, (classmethod, staticmethod, _plain_property))


class _EnumDict(dict):
    """The namespace of an enumeration's class body: it records the members' names in order
    and refuses a name used twice."""

    def __init__(self):
        super().__init__()
        self._member_names = {}
        self._last_values = []
        self._ignore = []
        self._auto_called = False
        self._cls_name = None

    def __setitem__(self, key, value):
        if self._cls_name is not None and _is_private(self._cls_name, key):
            pass
        elif _is_sunder(key):
            if key not in ('_order_', '_generate_next_value_', '_numeric_repr_', '_missing_',
                           '_ignore_', '_iter_member_', '_iter_member_by_value_',
                           '_iter_member_by_def_', '_add_alias_', '_add_value_alias_',
                           '_value_repr_', '_boundary_'):
                raise ValueError('_sunder_ names, such as %r, are reserved for future Enum use'
                                 % key)
            if key == '_generate_next_value_':
                if self._auto_called:
                    raise TypeError('_generate_next_value_ must be defined before members')
                if isinstance(value, staticmethod):
                    value = value.__func__
                setattr(self, '_generate_next_value', value)
            elif key == '_ignore_':
                if isinstance(value, str):
                    value = value.replace(',', ' ').split()
                else:
                    value = list(value)
                self._ignore = value
                already = set(value) & set(self._member_names)
                if already:
                    raise ValueError('_ignore_ cannot specify already set names: %r'
                                     % (already,))
        elif _is_dunder(key):
            if key == '__order__':
                key = '_order_'
        elif key in self._member_names:
            raise TypeError('%r already defined as %r' % (key, self[key]))
        elif key in self._ignore:
            pass
        elif isinstance(value, nonmember):
            value = value.value
        elif isinstance(value, member):
            value = value.value
            self._add_member(key, value)
            value = self._last_set
        elif (_is_descriptor(value) or _function_like(value)) and not isinstance(value, auto):
            pass
        else:
            if key in self:
                raise TypeError('%r already defined as %r' % (key, self[key]))
            self._add_member(key, value)
            value = self._last_set
        super().__setitem__(key, value)

    def _add_member(self, key, value):
        if isinstance(value, auto):
            value = self._resolve_auto(key, value)
        elif isinstance(value, tuple) and any(isinstance(v, auto) for v in value):
            value = tuple(self._resolve_auto(key, v) if isinstance(v, auto) else v
                          for v in value)
        self._member_names[key] = None
        self._last_values.append(value)
        self._last_set = value

    def _resolve_auto(self, key, value):
        if value.value is _auto_null:
            self._auto_called = True
            value.value = self._generate_next_value(key, 1, len(self._member_names),
                                                    self._last_values[:])
        return value.value

    def update(self, members=(), **more):
        items = members.items() if hasattr(members, 'items') else members
        for name, value in items:
            self[name] = value
        for name, value in more.items():
            self[name] = value


def _make_member(enum_class, name, value, member_type, new_takes_value):
    args = value if isinstance(value, tuple) else (value,)
    if member_type is tuple:
        args = (args,)
    custom_new = enum_class._new_member_
    if not new_takes_value:
        if member_type is object:
            m = object.__new__(enum_class)
        else:
            m = member_type.__new__(enum_class, *args)
    else:
        m = custom_new(enum_class, *args)
    if not hasattr(m, '_value_'):
        if member_type is object:
            m._value_ = value
        else:
            try:
                m._value_ = member_type(*args)
            except Exception:
                m._value_ = value
    m._name_ = name
    m.__objclass__ = enum_class
    m._sort_order_ = len(enum_class._member_names_)
    m.__init__(*args)
    return m


class EnumType(type):
    """The metaclass of enumerations: it turns the class body's names into members."""

    @classmethod
    def __prepare__(metacls, cls, bases, **kwds):
        metacls._check_for_existing_members_(cls, bases)
        return metacls._namespace_(cls, bases)

    @classmethod
    def _namespace_(metacls, cls, bases):
        enum_dict = _EnumDict()
        enum_dict._cls_name = cls
        member_type, first_enum = metacls._get_mixins_(cls, bases)
        if first_enum is not None:
            enum_dict._generate_next_value = getattr(first_enum, '_generate_next_value_',
                                                     None)
        return enum_dict

    def __new__(metacls, cls, bases, classdict, *, boundary=None, _simple=False, **kwds):
        if not isinstance(classdict, _EnumDict):
            # made by type() or a plain dict: the names go through the enumeration's namespace
            namespace = metacls._namespace_(cls, bases)
            namespace.update(classdict)
            classdict = namespace
        ignore = classdict.get('_ignore_', [])
        if isinstance(ignore, str):
            ignore = ignore.replace(',', ' ').split()
        for key in list(ignore) + ['_ignore_']:
            dict.pop(classdict, key, None)
        member_type, first_enum = metacls._get_mixins_(cls, bases)
        new, save_new, new_takes_value = metacls._find_new_(classdict, member_type, first_enum)
        member_names = [n for n in classdict._member_names if n in classdict]
        members = {n: dict.__getitem__(classdict, n) for n in member_names}
        invalid = set(members) & {'mro', ''}
        if invalid:
            raise ValueError('invalid enum member name(s) %s' % ','.join(repr(n) for n in invalid))
        order = dict.pop(classdict, '_order_', None)
        body = {}
        for key in classdict:
            if key not in members:
                body[key] = dict.__getitem__(classdict, key)
        body['_new_member_'] = new
        body['_use_args_'] = new_takes_value
        body['_member_names_'] = []
        body['_member_map_'] = {}
        body['_value2member_map_'] = {}
        body['_unhashable_values_'] = []
        body['_member_type_'] = member_type
        if Flag is not None and issubclass_safe(bases, Flag):
            body['_boundary_'] = boundary or getattr(first_enum, '_boundary_', None)
            body['_flag_mask_'] = 0
            body['_singles_mask_'] = 0
            body['_all_bits_'] = 0
            body['_inverted_'] = None
        elif boundary is not None:
            body['_boundary_'] = boundary
        if '__reduce_ex__' not in body and member_type is not object:
            pass
        try:
            enum_class = super().__new__(metacls, cls, bases, body, **kwds)
        except Exception as e:
            raise e
        if Enum is not None and save_new:
            enum_class.__new_member__ = new
        if Enum is not None:
            enum_class.__new__ = Enum.__new__
        for name in member_names:
            metacls._add_member_(enum_class, name, members[name], member_type,
                                 new_takes_value)
        if Flag is not None and issubclass(enum_class, Flag):
            metacls._finish_flag_(enum_class)
            # the operators give flags, not the data type's values
            for op in ('__or__', '__and__', '__xor__', '__ror__', '__rand__', '__rxor__',
                       '__invert__'):
                if op not in body:
                    setattr(enum_class, op, Flag.__dict__[op])
        # repr() and friends are the enumeration's, not the data type's or object's
        if first_enum is not None:
            for name in ('__repr__', '__str__', '__format__', '__reduce_ex__'):
                if name in body:
                    continue
                for klass in enum_class.__mro__:
                    if name in klass.__dict__:
                        break
                if not isinstance(klass, EnumType):
                    for klass in enum_class.__mro__:
                        if isinstance(klass, EnumType) and name in klass.__dict__:
                            setattr(enum_class, name, klass.__dict__[name])
                            break
        if order is not None:
            if isinstance(order, str):
                order = order.replace(',', ' ').split()
            if order != enum_class._member_names_:
                raise TypeError('member order does not match _order_:\n  %r\n  %r'
                                % (enum_class._member_names_, order))
        return enum_class

    @staticmethod
    def _add_member_(enum_class, name, value, member_type, new_takes_value):
        value_map = enum_class._value2member_map_
        m = None
        try:
            if value in value_map:
                m = value_map[value]
        except TypeError:
            for other in enum_class._member_map_.values():
                if other._value_ == value:
                    m = other
                    break
        if m is None:
            m = _make_member(enum_class, name, value, member_type, new_takes_value)
            for other in enum_class._member_map_.values():
                if other._value_ == m._value_:
                    m = other
                    break
            else:
                if Flag is None or not issubclass(enum_class, Flag) or \
                        _is_single_bit(m._value_) or m._value_ == 0 or \
                        not isinstance(m._value_, int):
                    enum_class._member_names_.append(name)
                elif isinstance(m._value_, int):
                    # a multi-bit flag is an alias of its bits, but listed by name
                    enum_class._member_names_.append(name)
        enum_class._member_map_[name] = m
        try:
            value_map.setdefault(m._value_, m)
        except TypeError:
            enum_class._unhashable_values_.append(m._value_)
        # members are class attributes, unless a property of the members has the name
        existing = None
        for base in enum_class.__mro__[1:]:
            if name in base.__dict__:
                existing = base.__dict__[name]
                break
        if isinstance(existing, property):
            existing.name = name
        else:
            type.__setattr__(enum_class, name, m)

    @staticmethod
    def _finish_flag_(enum_class):
        single = 0
        every = 0
        for m in enum_class._member_map_.values():
            v = m._value_
            if not isinstance(v, int):
                continue
            every |= v
            if _is_single_bit(v):
                single |= v
        enum_class._flag_mask_ = every
        enum_class._singles_mask_ = single
        enum_class._all_bits_ = 2 ** every.bit_length() - 1 if every else 0
        # a flag's own members are listed in the order of their bits when only bits
        names = enum_class._member_names_
        singles = [n for n in names if _is_single_bit(enum_class._member_map_[n]._value_)]
        if singles != names:
            enum_class._member_names_ = [n for n in names
                                         if _is_single_bit(enum_class._member_map_[n]._value_)]

    def __bool__(cls):
        return True

    def __call__(cls, value, names=None, *values, module=None, qualname=None, type=None,
                 start=1, boundary=None):
        if names is None:
            return cls.__new__(cls, value)
        return cls._create_(value, names, module=module, qualname=qualname, type=type,
                            start=start, boundary=boundary)

    def __contains__(cls, value):
        if isinstance(value, cls):
            return True
        try:
            return value in cls._value2member_map_
        except TypeError:
            return value in cls._unhashable_values_

    def __delattr__(cls, attr):
        if attr in cls._member_map_:
            raise AttributeError('%r cannot delete member %r.' % (cls.__name__, attr))
        super().__delattr__(attr)

    def __dir__(cls):
        names = set(['__class__', '__doc__', '__members__', '__module__'])
        names.update(cls._member_names_)
        for c in cls.__mro__:
            for n in c.__dict__:
                if not n.startswith('_'):
                    names.add(n)
        return sorted(names)

    def __getitem__(cls, name):
        return cls._member_map_[name]

    def __iter__(cls):
        return (cls._member_map_[name] for name in cls._member_names_)

    def __len__(cls):
        return len(cls._member_names_)

    @_plain_property
    def __members__(cls):
        from types import MappingProxyType
        return MappingProxyType(cls._member_map_)

    def __repr__(cls):
        if Flag is not None and issubclass(cls, Flag):
            return "<flag %r>" % cls.__name__
        return "<enum %r>" % cls.__name__

    def __reversed__(cls):
        return (cls._member_map_[name] for name in reversed(cls._member_names_))

    def __setattr__(cls, name, value):
        member_map = cls.__dict__.get('_member_map_', {})
        if name in member_map:
            raise AttributeError('cannot reassign member %r' % (name,))
        super().__setattr__(name, value)

    def _create_(cls, class_name, names, *, module=None, qualname=None, type=None, start=1,
                 boundary=None):
        metacls = cls.__class__
        bases = (cls,) if type is None else (type, cls)
        _, first_enum = cls._get_mixins_(class_name, bases)
        classdict = metacls.__prepare__(class_name, bases)
        if isinstance(names, str):
            names = names.replace(',', ' ').split()
        if isinstance(names, (tuple, list)) and names and isinstance(names[0], str):
            original_names, names = names, []
            last_values = []
            for count, name in enumerate(original_names):
                value = first_enum._generate_next_value_(name, start, count, last_values[:])
                last_values.append(value)
                names.append((name, value))
        if hasattr(names, 'items'):
            names = names.items()
        for item in names:
            if isinstance(item, str):
                member_name, member_value = item, names[item]
            else:
                member_name, member_value = item
            classdict[member_name] = member_value
        if module is None:
            try:
                module = sys._getframe(2).f_globals['__name__']
            except (AttributeError, ValueError, KeyError):
                pass
        if module is not None:
            classdict['__module__'] = module
        if qualname is not None:
            classdict['__qualname__'] = qualname
        return metacls.__new__(metacls, class_name, bases, classdict, boundary=boundary)

    @classmethod
    def _check_for_existing_members_(mcls, class_name, bases):
        for chain in bases:
            for base in chain.__mro__:
                if isinstance(base, EnumType) and base._member_names_:
                    raise TypeError('<enum %r> cannot extend %r' % (class_name, base))

    @classmethod
    def _get_mixins_(mcls, class_name, bases):
        if not bases:
            return object, Enum
        last = bases[-1]
        if not isinstance(last, EnumType):
            raise TypeError('new enumerations should be created as '
                            '`EnumName([mixin_type, ...] [data_type,] enum_type)`')
        member_type = mcls._find_data_type_(class_name, bases) or object
        return member_type, last

    @classmethod
    def _find_data_type_(mcls, class_name, bases):
        data_types = set()
        for chain in bases:
            candidate = None
            for base in chain.__mro__:
                if base is object:
                    continue
                if isinstance(base, EnumType):
                    if base._member_type_ is not object:
                        data_types.add(base._member_type_)
                        break
                elif '__new__' in base.__dict__ or '__init__' in base.__dict__ or \
                        base in (int, str, float, bytes, tuple, complex):
                    if isinstance(base, EnumType):
                        continue
                    data_types.add(candidate or base)
                    break
                else:
                    candidate = candidate or base
        if len(data_types) > 1:
            raise TypeError('too many data types for %r: %r' % (class_name, data_types))
        return data_types.pop() if data_types else None

    @classmethod
    def _find_new_(mcls, classdict, member_type, first_enum):
        """(the __new__ that makes members, whether to save it, whether it takes the value):
        only a __new__ written in Python takes the member's value itself."""
        new = classdict.get('__new__', None)
        save_new = first_enum is not None and new is not None
        if new is None:
            found = []
            if first_enum is not None:
                found += [k.__dict__.get('__new_member__') for k in first_enum.__mro__]
            found += [k.__dict__.get('__new__') for k in member_type.__mro__
                      if not isinstance(k, EnumType)]
            for target in found:
                if isinstance(target, staticmethod):
                    target = target.__func__
                if isinstance(target, _FunctionType):
                    new = target
                    break
            else:
                return member_type.__new__, save_new, False
        if isinstance(new, staticmethod):
            new = new.__func__
        return new, save_new, True


EnumMeta = EnumType


def issubclass_safe(bases, cls):
    return any(isinstance(b, type) and issubclass(b, cls) for b in bases)


class Enum(metaclass=EnumType):
    """The base of enumerations: subclass it and list the members as class attributes."""

    @classmethod
    def __signature__(cls):
        return '(*values)'

    def __new__(cls, value):
        if type(value) is cls:
            return value
        try:
            return cls._value2member_map_[value]
        except KeyError:
            pass
        except TypeError:
            for m in cls._member_map_.values():
                if m._value_ == value:
                    return m
        try:
            result = cls._missing_(value)
        except Exception as e:
            exc = e
            result = None
        else:
            exc = None
        if isinstance(result, cls):
            return result
        if Flag is not None and issubclass(cls, Flag) and isinstance(result, int):
            return result
        ve = ValueError('%r is not a valid %s' % (value, cls.__qualname__))
        if result is None and exc is None:
            raise ve
        if exc is None:
            raise TypeError('error in %s._missing_: returned %r instead of None or a valid '
                            'member' % (cls.__name__, result))
        if not isinstance(exc, ValueError):
            exc.__context__ = ve
        raise exc

    def __init__(self, *args, **kwds):
        pass

    @staticmethod
    def _generate_next_value_(name, start, count, last_values):
        if not last_values:
            return start
        try:
            last = last_values[-1]
            last_values.sort()
            if last == last_values[-1]:
                return last + 1
            for v in reversed(last_values):
                try:
                    return v + 1
                except TypeError:
                    pass
            return last + 1
        except TypeError:
            raise TypeError('unable to sort non-numeric values') from None

    @classmethod
    def _missing_(cls, value):
        return None

    def __repr__(self):
        v_repr = self.__class__._value_repr_ or repr
        return "<%s.%s: %s>" % (self.__class__.__name__, self._name_, v_repr(self._value_))

    def __str__(self):
        return "%s.%s" % (self.__class__.__name__, self._name_)

    def __dir__(self):
        names = set(['__class__', '__doc__', '__eq__', '__hash__', '__module__', 'name',
                     'value'])
        for cls in type(self).__mro__:
            if cls is object or cls is Enum:
                continue
            for n in cls.__dict__:
                if not n.startswith('_') and n not in self._member_map_:
                    names.add(n)
        names.update(n for n in getattr(self, '__dict__', {}) if not n.startswith('_'))
        return sorted(names)

    def __format__(self, format_spec):
        return str.__format__(str(self), format_spec)

    def __hash__(self):
        return hash(self._name_)

    def __reduce_ex__(self, proto):
        return self.__class__, (self._value_,)

    def __copy__(self):
        return self

    def __deepcopy__(self, memo):
        return self

    @property
    def name(self):
        return self._name_

    @property
    def value(self):
        return self._value_

    _value_repr_ = None


class ReprEnum(Enum):
    """An enumeration whose str() and format() are those of its data type."""


class IntEnum(int, ReprEnum):
    """An enumeration of integers that compare equal to them."""

    __str__ = int.__repr__

    def __format__(self, format_spec):
        return int.__format__(self._value_, format_spec)

    _value_repr_ = int.__repr__


class StrEnum(str, ReprEnum):
    """An enumeration of strings that compare equal to them."""

    def __new__(cls, *values):
        if len(values) > 3:
            raise TypeError('too many arguments for str(): %r' % (values,))
        if len(values) == 1 and not isinstance(values[0], str):
            raise TypeError('%r is not a string' % (values[0],))
        if len(values) >= 2 and not isinstance(values[1], str):
            raise TypeError('encoding must be a string, not %r' % (values[1],))
        if len(values) == 3 and not isinstance(values[2], str):
            raise TypeError('errors must be a string, not %r' % (values[2]))
        value = str(*values)
        member = str.__new__(cls, value)
        member._value_ = value
        return member

    def __str__(self):
        return str.__str__(self._value_)

    def __format__(self, format_spec):
        return str.__format__(self._value_, format_spec)

    @staticmethod
    def _generate_next_value_(name, start, count, last_values):
        return name.lower()


class FlagBoundary(str, ReprEnum):
    """What a Flag does with bits its members do not name."""
    STRICT = 'strict'
    CONFORM = 'conform'
    EJECT = 'eject'
    KEEP = 'keep'


STRICT, CONFORM, EJECT, KEEP = FlagBoundary.STRICT, FlagBoundary.CONFORM, \
    FlagBoundary.EJECT, FlagBoundary.KEEP


class Flag(Enum, boundary=STRICT):
    """An enumeration of bits that combine with |, & and ^."""

    _numeric_repr_ = repr

    @staticmethod
    def _generate_next_value_(name, start, count, last_values):
        if not count:
            return start if start is not None else 1
        last_value = last_values[-1]
        try:
            high_bit = _high_bit(last_value)
        except Exception:
            raise TypeError('invalid flag value %r' % last_value) from None
        return 2 ** (high_bit + 1)

    @classmethod
    def _iter_member_(cls, value):
        members = []
        for bit in _bits(value & cls._flag_mask_):
            m = cls._value2member_map_.get(bit)
            if m is not None and m._name_ in cls._member_names_:
                members.append(m)
        # in the order of definition
        members.sort(key=lambda m: m._sort_order_)
        yield from members

    @classmethod
    def _missing_(cls, value):
        if not isinstance(value, int):
            raise ValueError('%r is not a valid %s' % (value, cls.__qualname__))
        flag_mask = cls._flag_mask_
        all_bits = cls._all_bits_
        neg_value = None
        if not ~all_bits <= value <= all_bits or value & (all_bits ^ flag_mask):
            boundary = cls._boundary_
            if boundary is STRICT:
                bits = 2 ** max(all_bits.bit_length(), 1)
                raise ValueError('%r invalid value %r\n    given %s\n  allowed %s'
                                 % (cls, value, bin(value), bin(flag_mask)))
            elif boundary is CONFORM:
                value = value & flag_mask
            elif boundary is EJECT:
                return value
            elif boundary is KEEP:
                if value < 0:
                    value = max(all_bits + 1, 2 ** value.bit_length()) + value
        if value < 0:
            neg_value = value
            value = all_bits + 1 + value
        unknown = value & ~flag_mask
        member_value = value & flag_mask
        if unknown and cls._boundary_ is not KEEP:
            raise ValueError('%s(%r) -->  unknown values %r [%s]'
                             % (cls.__name__, value, unknown, bin(unknown)))
        if cls._member_type_ is object:
            pseudo = object.__new__(cls)
        else:
            pseudo = cls._member_type_.__new__(cls, value)
        if not hasattr(pseudo, '_value_'):
            pseudo._value_ = value
        if member_value or unknown:
            members = list(cls._iter_member_(member_value))
            names = [m._name_ for m in members]
            # a named multi-bit member stands for its bits when it matches them whole
            for name, m in cls._member_map_.items():
                if name not in cls._member_names_ and m._value_ == member_value \
                        and not unknown:
                    names = [name]
                    break
            if unknown:
                names.append(hex(unknown))
            pseudo._name_ = '|'.join(names)
        else:
            pseudo._name_ = None
        pseudo = cls._value2member_map_.setdefault(value, pseudo)
        if neg_value is not None:
            cls._value2member_map_[neg_value] = pseudo
        return pseudo

    def __contains__(self, other):
        if not isinstance(other, self.__class__):
            raise TypeError("unsupported operand type(s) for 'in': %r and %r"
                            % (type(other).__qualname__, self.__class__.__qualname__))
        return other._value_ & self._value_ == other._value_

    def __iter__(self):
        yield from self._iter_member_(self._value_)

    def __len__(self):
        return bin(self._value_).count('1') if self._value_ >= 0 else \
            len(list(self._iter_member_(self._value_)))

    def __repr__(self):
        cls_name = self.__class__.__name__
        v_repr = self.__class__._value_repr_ or repr
        if self._name_ is None:
            return "<%s: %s>" % (cls_name, v_repr(self._value_))
        return "<%s.%s: %s>" % (cls_name, self._name_, v_repr(self._value_))

    def __str__(self):
        cls_name = self.__class__.__name__
        if self._name_ is None:
            return '%s(%r)' % (cls_name, self._value_)
        return "%s.%s" % (cls_name, self._name_)

    def __bool__(self):
        return bool(self._value_)

    def _operand(self, other):
        # the value of another member, or a value of the data type itself
        if isinstance(other, self.__class__):
            return other._value_
        if self._member_type_ is not object and isinstance(other, self._member_type_):
            return other
        return NotImplemented

    def __or__(self, other):
        other = self._operand(other)
        if other is NotImplemented:
            return NotImplemented
        return self.__class__(self._value_ | other)

    def __and__(self, other):
        other = self._operand(other)
        if other is NotImplemented:
            return NotImplemented
        return self.__class__(self._value_ & other)

    def __xor__(self, other):
        other = self._operand(other)
        if other is NotImplemented:
            return NotImplemented
        return self.__class__(self._value_ ^ other)

    def __invert__(self):
        if self._inverted_ is None or self._inverted_ is self.__class__._inverted_:
            if self._boundary_ in (EJECT, KEEP):
                inverted = self.__class__(~self._value_)
            else:
                inverted = self.__class__(self._singles_mask_ & ~self._value_)
            return inverted
        return self._inverted_

    __rand__ = __and__
    __ror__ = __or__
    __rxor__ = __xor__


# Not a ReprEnum as well: bases are searched depth first here, which would put Enum's methods
# before Flag's.
class IntFlag(int, Flag, boundary=KEEP):
    """Flags that are integers too."""

    __str__ = int.__repr__

    def __format__(self, format_spec):
        return int.__format__(self._value_, format_spec)

    _value_repr_ = int.__repr__


def unique(enumeration):
    """A class decorator that refuses an enumeration with aliases."""
    duplicates = []
    for name, m in enumeration.__members__.items():
        if name != m.name:
            duplicates.append((name, m.name))
    if duplicates:
        alias_details = ', '.join(['%s -> %s' % (alias, name) for (alias, name) in duplicates])
        raise ValueError('duplicate values found in %r: %s' % (enumeration, alias_details))
    return enumeration


class EnumCheck(str, Enum):
    """The checks verify() makes."""
    CONTINUOUS = 'no skipped integer values'
    NAMED_FLAGS = 'multi-flag aliases may not contain unnamed flags'
    UNIQUE = 'one name per value'


CONTINUOUS, NAMED_FLAGS, UNIQUE = EnumCheck.CONTINUOUS, EnumCheck.NAMED_FLAGS, \
    EnumCheck.UNIQUE


class verify:
    """A class decorator that checks an enumeration for the given EnumChecks."""

    def __init__(self, *checks):
        self.checks = checks

    def __call__(self, enumeration):
        cls_name = enumeration.__name__
        for check in self.checks:
            if check is UNIQUE:
                unique(enumeration)
            elif check is CONTINUOUS:
                values = set(e.value for e in enumeration)
                if len(values) < 2:
                    continue
                low, high = min(values), max(values)
                if Flag is not None and issubclass(enumeration, Flag):
                    missing = [2 ** i for i in range(_high_bit(low), _high_bit(high))
                               if 2 ** i not in values]
                    kind = 'flag'
                else:
                    missing = [i for i in range(low + 1, high) if i not in values]
                    kind = 'enum'
                if missing:
                    raise ValueError(('invalid %s %r: missing values %s' % (
                        kind, cls_name, ', '.join(str(m) for m in missing)))[:256])
            elif check is NAMED_FLAGS:
                member_names = enumeration._member_names_
                missed = []
                for name, alias in enumeration._member_map_.items():
                    if name in member_names:
                        continue
                    value = alias.value
                    if value < 0:
                        continue
                    values = list(_bits(value))
                    missed.extend(v for v in values if v not in enumeration._value2member_map_)
                if missed:
                    raise ValueError('invalid Flag %r: aliases missing combined values of %s'
                                     % (cls_name, ', '.join(str(m) for m in sorted(missed))))
        return enumeration


def global_enum_repr(self):
    module = self.__class__.__module__.split('.')[-1]
    return '%s.%s' % (module, self._name_)


def global_flag_repr(self):
    module = self.__class__.__module__.split('.')[-1]
    if self._name_ is None:
        return '%s.%s(%r)' % (module, self.__class__.__name__, self._value_)
    return '|'.join('%s.%s' % (module, name) for name in self._name_.split('|'))


def global_str(self):
    if self._name_ is None:
        return '%s(%r)' % (self.__class__.__name__, self._value_)
    return self._name_


def global_enum(cls, update_str=False):
    """Puts an enumeration's members into its module's namespace."""
    if issubclass(cls, Flag):
        cls.__repr__ = global_flag_repr
    else:
        cls.__repr__ = global_enum_repr
    if not issubclass(cls, ReprEnum) or update_str:
        cls.__str__ = global_str
    module = sys.modules.get(cls.__module__)
    if module is not None:
        for name, m in cls.__members__.items():
            setattr(module, name, m)
    return cls


def pickle_by_global_name(self, proto):
    return self.name


def pickle_by_enum_name(self, proto):
    return getattr, (self.__class__, self._name_)


def _simple_enum(etype=Enum, *, boundary=None, use_args=None):
    """A class decorator that makes an enumeration of etype from a plain class's attributes."""

    def convert_class(cls):
        body = {}
        for name, value in cls.__dict__.items():
            if name in ('__dict__', '__weakref__', '__module__', '__qualname__', '__doc__'):
                continue
            if _is_dunder(name) or _is_private(cls.__name__, name) or _is_sunder(name) or \
                    _is_descriptor(value) or _function_like(value):
                continue
            body[name] = value
        enum_class = etype._create_(cls.__name__, list(body.items()), module=cls.__module__,
                                    qualname=getattr(cls, '__qualname__', None),
                                    boundary=boundary)
        for name, value in cls.__dict__.items():
            if name not in body and name not in ('__dict__', '__weakref__', '__module__',
                                                 '__qualname__') and \
                    (_function_like(value) or _is_descriptor(value) or _is_sunder(name) or
                     _is_dunder(name)):
                try:
                    setattr(enum_class, name, value)
                except (AttributeError, TypeError):
                    pass
        return enum_class
    return convert_class


def _test_simple_enum(checked_enum, simple_enum):
    """Raises TypeError when the two enumerations differ in their members."""
    failed = []
    checked = [(m.name, m.value) for m in checked_enum.__members__.values()]
    simple = [(m.name, m.value) for m in simple_enum.__members__.values()]
    if checked != simple:
        failed.append('members differ: %r != %r' % (checked, simple))
    if type(checked_enum) is not type(simple_enum):
        failed.append('metaclasses differ')
    if failed:
        raise TypeError('enum mismatch:\n   ' + '\n   '.join(failed))
