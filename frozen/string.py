# Character classes, $-substitution templates and a format-string engine whose steps a subclass
# can override.

import re as _re

__all__ = ['ascii_letters', 'ascii_lowercase', 'ascii_uppercase', 'capwords', 'digits',
           'hexdigits', 'octdigits', 'printable', 'punctuation', 'whitespace', 'Formatter',
           'Template']

whitespace = ' \t\n\r\x0b\x0c'
ascii_lowercase = 'abcdefghijklmnopqrstuvwxyz'
ascii_uppercase = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ'
ascii_letters = ascii_lowercase + ascii_uppercase
digits = '0123456789'
hexdigits = digits + 'abcdefABCDEF'
octdigits = '01234567'
punctuation = '!"#$%&\'()*+,-./:;<=>?@[\\]^_`{|}~'
printable = digits + ascii_letters + punctuation + whitespace


def capwords(s, sep=None):
    return (sep or ' ').join(word.capitalize() for word in s.split(sep))


class _Missing:
    pass


class Template:
    """$name and ${name} substitution; $$ is a dollar sign."""

    delimiter = '$'
    idpattern = r'(?a:[_a-z][_a-z0-9]*)'
    braceidpattern = None
    flags = _re.IGNORECASE

    def __init_subclass__(cls):
        super().__init_subclass__()
        _compile_pattern(cls)

    def __init__(self, template):
        self.template = template

    def _invalid(self, match):
        i = match.start('invalid')
        lines = self.template[:i].splitlines(True)
        if not lines:
            colno, lineno = 1, 1
        else:
            colno = i - len(''.join(lines[:-1]))
            lineno = len(lines)
        raise ValueError('Invalid placeholder in string: line %d, col %d' % (lineno, colno))

    def _substitute(self, mapping, safe):
        pattern = _pattern_of(type(self))

        def convert(match):
            named = match.group('named') or match.group('braced')
            if named is not None:
                if safe:
                    try:
                        return str(mapping[named])
                    except KeyError:
                        return match.group()
                return str(mapping[named])
            if match.group('escaped') is not None:
                return self.delimiter
            if match.group('invalid') is not None:
                if safe:
                    return match.group()
                self._invalid(match)
            raise ValueError('Unrecognized named group in pattern', pattern)
        return pattern.sub(convert, self.template)

    def substitute(self, mapping=_Missing, /, **kws):
        return self._substitute(_mapping(mapping, kws), False)

    def safe_substitute(self, mapping=_Missing, /, **kws):
        return self._substitute(_mapping(mapping, kws), True)

    def is_valid(self):
        pattern = _pattern_of(type(self))
        for match in pattern.finditer(self.template):
            if match.group('invalid') is not None:
                return False
            if (match.group('named') is None and match.group('braced') is None
                    and match.group('escaped') is None):
                raise ValueError('Unrecognized named group in pattern', pattern)
        return True

    def get_identifiers(self):
        pattern = _pattern_of(type(self))
        ids = []
        for match in pattern.finditer(self.template):
            named = match.group('named') or match.group('braced')
            if named is not None and named not in ids:
                ids.append(named)
            elif (named is None and match.group('invalid') is None
                  and match.group('escaped') is None):
                raise ValueError('Unrecognized named group in pattern', pattern)
        return ids


class _ChainedMapping:
    def __init__(self, first, second):
        self.first = first
        self.second = second

    def __getitem__(self, key):
        try:
            return self.first[key]
        except KeyError:
            return self.second[key]


def _mapping(mapping, kws):
    if mapping is _Missing:
        return kws
    if kws:
        return _ChainedMapping(kws, mapping)
    return mapping


def _compile_pattern(cls):
    re = _re
    if 'pattern' in cls.__dict__:
        pattern = cls.pattern
    else:
        delim = re.escape(cls.delimiter)
        ident = cls.idpattern
        braced = cls.braceidpattern or ident
        pattern = r'''
        %s(?:
          (?P<escaped>%s)  |
          (?P<named>%s)    |
          {(?P<braced>%s)} |
          (?P<invalid>)
        )''' % (delim, delim, ident, braced)
    if isinstance(pattern, str):
        pattern = re.compile(pattern, cls.flags | re.VERBOSE)
    cls.pattern = pattern
    cls._pattern_for = cls


def _pattern_of(cls):
    if cls.__dict__.get('_pattern_for') is not cls:
        _compile_pattern(cls)
    return cls.pattern


class Formatter:
    """str.format in steps: parse, look up each field, convert it and format it."""

    def format(self, format_string, /, *args, **kwargs):
        return self.vformat(format_string, args, kwargs)

    def vformat(self, format_string, args, kwargs):
        used = set()
        result, _ = self._vformat(format_string, args, kwargs, used, 2)
        self.check_unused_args(used, args, kwargs)
        return result

    def _vformat(self, format_string, args, kwargs, used, depth, auto_index=0):
        if depth < 0:
            raise ValueError('Max string recursion exceeded')
        out = []
        for literal, field, format_spec, conversion in self.parse(format_string):
            if literal:
                out.append(literal)
            if field is None:
                continue
            if field == '':
                if auto_index is False:
                    raise ValueError('cannot switch from manual to automatic field numbering')
                field = str(auto_index)
                auto_index += 1
            elif field.isdigit():
                if auto_index:
                    raise ValueError('cannot switch from automatic to manual field numbering')
                auto_index = False
            obj, key = self.get_field(field, args, kwargs)
            used.add(key)
            obj = self.convert_field(obj, conversion)
            format_spec, auto_index = self._vformat(format_spec, args, kwargs, used, depth - 1,
                                                    auto_index)
            out.append(self.format_field(obj, format_spec))
        return ''.join(out), auto_index

    def get_value(self, key, args, kwargs):
        if isinstance(key, int):
            return args[key]
        return kwargs[key]

    def check_unused_args(self, used_args, args, kwargs):
        pass

    def format_field(self, value, format_spec):
        return format(value, format_spec)

    def convert_field(self, value, conversion):
        if conversion is None:
            return value
        if conversion == 's':
            return str(value)
        if conversion == 'r':
            return repr(value)
        if conversion == 'a':
            return ascii(value)
        raise ValueError('Unknown conversion specifier %s' % (conversion,))

    def parse(self, format_string):
        return _parse(format_string)

    def get_field(self, field_name, args, kwargs):
        first, rest = _split_field(field_name)
        obj = self.get_value(first, args, kwargs)
        for is_attr, key in rest:
            obj = getattr(obj, key) if is_attr else obj[key]
        return obj, first


def _parse(text):
    """(literal, field name, format_spec, conversion) per replacement field, as str.format
    reads them."""
    items = []
    literal = []
    i, n = 0, len(text)
    while i < n:
        ch = text[i]
        if ch == '}':
            if i + 1 < n and text[i + 1] == '}':
                literal.append('}')
                i += 2
                continue
            raise ValueError("Single '}' encountered in format string")
        if ch != '{':
            literal.append(ch)
            i += 1
            continue
        if i + 1 < n and text[i + 1] == '{':
            literal.append('{')
            i += 2
            continue
        depth, j = 1, i + 1
        while j < n:
            if text[j] == '{':
                depth += 1
            elif text[j] == '}':
                depth -= 1
                if depth == 0:
                    break
            j += 1
        if depth:
            raise ValueError("expected '}' before end of string")
        items.append((''.join(literal),) + _split_replacement(text[i + 1:j]))
        literal = []
        i = j + 1
    if literal:
        items.append((''.join(literal), None, None, None))
    return items


def _split_replacement(body):
    # The field name ends at the first '!' or ':' outside brackets.
    i, n = 0, len(body)
    while i < n and body[i] not in '!:':
        if body[i] == '[':
            while i < n and body[i] != ']':
                i += 1
        i += 1
    name = body[:i]
    conversion = None
    if i < n and body[i] == '!':
        if i + 1 >= n:
            raise ValueError('end of string while looking for conversion specifier')
        conversion = body[i + 1]
        i += 2
        if i < n and body[i] != ':':
            raise ValueError('expected \':\' after conversion specifier')
    format_spec = body[i + 1:] if i < n else ''
    return name, format_spec, conversion


def _split_field(name):
    i, n = 0, len(name)
    while i < n and name[i] not in '.[':
        i += 1
    first = name[:i]
    if first.isdigit():
        first = int(first)
    rest = []
    while i < n:
        if name[i] == '.':
            j = i + 1
            while j < n and name[j] not in '.[':
                j += 1
            attr = name[i + 1:j]
            if not attr:
                raise ValueError('Empty attribute in format string')
            rest.append((True, attr))
            i = j
        elif name[i] == '[':
            j = name.find(']', i)
            if j < 0:
                raise ValueError('Missing \']\' in format string')
            key = name[i + 1:j]
            if not key:
                raise ValueError('Empty attribute in format string')
            rest.append((False, int(key) if key.isdigit() else key))
            i = j + 1
            if i < n and name[i] not in '.[':
                raise ValueError('Only \'.\' or \'[\' may follow \']\' in format field specifier')
        else:
            raise ValueError('Only \'.\' or \'[\' may follow \']\' in format field specifier')
    return first, rest


_compile_pattern(Template)
