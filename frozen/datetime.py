# Dates, times and intervals in the proleptic Gregorian calendar, with fixed-offset time zones.
# Times come from the time module: the board has no real-time clock, so now() and today() give
# whatever time.time() gives (on the board, its RuntimeError).

import time as _time

__all__ = ('date', 'datetime', 'time', 'timedelta', 'timezone', 'tzinfo', 'MINYEAR', 'MAXYEAR',
           'UTC')

MINYEAR = 1
MAXYEAR = 9999
_MAXORDINAL = 3652059

_DAYS_IN_MONTH = (-1, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31)
_DAYS_BEFORE_MONTH = (-1, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334)
_DAYS_IN_400_YEARS = 146097
_DAYS_IN_100_YEARS = 36524
_DAYS_IN_4_YEARS = 1461

_MONTH_NAMES = ('', 'Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct',
                'Nov', 'Dec')
_DAY_NAMES = ('Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun')
_FULL_MONTH_NAMES = ('', 'January', 'February', 'March', 'April', 'May', 'June', 'July',
                     'August', 'September', 'October', 'November', 'December')
_FULL_DAY_NAMES = ('Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday',
                   'Sunday')


def _cmp(x, y):
    return 0 if x == y else 1 if x > y else -1


def _is_leap(year):
    return year % 4 == 0 and (year % 100 != 0 or year % 400 == 0)


def _days_before_year(year):
    y = year - 1
    return y * 365 + y // 4 - y // 100 + y // 400


def _days_in_month(year, month):
    if month == 2 and _is_leap(year):
        return 29
    return _DAYS_IN_MONTH[month]


def _days_before_month(year, month):
    return _DAYS_BEFORE_MONTH[month] + (month > 2 and _is_leap(year))


def _ymd2ord(year, month, day):
    return _days_before_year(year) + _days_before_month(year, month) + day


def _ord2ymd(n):
    """(year, month, day) of day number n, where 0001-01-01 is day 1."""
    n -= 1
    n400, n = divmod(n, _DAYS_IN_400_YEARS)
    year = n400 * 400 + 1
    n100, n = divmod(n, _DAYS_IN_100_YEARS)
    n4, n = divmod(n, _DAYS_IN_4_YEARS)
    n1, n = divmod(n, 365)
    year += n100 * 100 + n4 * 4 + n1
    if n1 == 4 or n100 == 4:
        return year - 1, 12, 31
    leap = n1 == 3 and (n4 != 24 or n100 == 3)
    month = (n + 50) >> 5
    before = _DAYS_BEFORE_MONTH[month] + (month > 2 and leap)
    if before > n:
        month -= 1
        before -= _DAYS_IN_MONTH[month] + (month == 2 and leap)
    return year, month, n - before + 1


def _index(value, what='integer'):
    if isinstance(value, int):
        return int(value)
    if isinstance(value, float):
        raise TypeError('integer argument expected, got float')
    try:
        index = value.__index__
    except AttributeError:
        raise TypeError('an integer is required (got type %s)' % type(value).__name__) from None
    result = index()
    if not isinstance(result, int):
        raise TypeError('__index__ returned non-int (type %s)' % type(result).__name__)
    return result


def _check_date_fields(year, month, day):
    year, month, day = _index(year), _index(month), _index(day)
    if not MINYEAR <= year <= MAXYEAR:
        raise ValueError('year must be in %d..%d' % (MINYEAR, MAXYEAR), year)
    if not 1 <= month <= 12:
        raise ValueError('month must be in 1..12', month)
    dim = _days_in_month(year, month)
    if not 1 <= day <= dim:
        raise ValueError('day must be in 1..%d' % dim, day)
    return year, month, day


def _check_time_fields(hour, minute, second, microsecond, fold):
    hour, minute = _index(hour), _index(minute)
    second, microsecond = _index(second), _index(microsecond)
    if not 0 <= hour <= 23:
        raise ValueError('hour must be in 0..23', hour)
    if not 0 <= minute <= 59:
        raise ValueError('minute must be in 0..59', minute)
    if not 0 <= second <= 59:
        raise ValueError('second must be in 0..59', second)
    if not 0 <= microsecond <= 999999:
        raise ValueError('microsecond must be in 0..999999', microsecond)
    if fold not in (0, 1):
        raise ValueError('fold must be either 0 or 1', fold)
    return hour, minute, second, microsecond, fold


def _check_tzinfo_arg(tz):
    if tz is not None and not isinstance(tz, tzinfo):
        raise TypeError('tzinfo argument must be None or of a tzinfo subclass')


def _check_utc_offset(name, offset):
    if offset is None:
        return
    if not isinstance(offset, timedelta):
        raise TypeError('tzinfo.%s() must return None or timedelta, not %r' % (
            name, type(offset).__name__))
    if not -timedelta(1) < offset < timedelta(1):
        raise ValueError('%s()=%s, must be strictly between -timedelta(hours=24) and '
                         'timedelta(hours=24)' % (name, offset))


def _check_tzname(name):
    if name is not None and not isinstance(name, str):
        raise TypeError("tzinfo.tzname() must return None or string, not '%s'" % type(name).__name__)


def _round_half_even(num, den):
    """num / den rounded to an integer, halves to even (den > 0)."""
    q, r = divmod(num, den)
    twice = 2 * r
    if twice > den or (twice == den and q % 2 == 1):
        q += 1
    return q


def _ratio(value):
    if isinstance(value, int):
        return int(value), 1
    if isinstance(value, float):
        if value != value or value in (float('inf'), float('-inf')):
            raise (ValueError if value != value else OverflowError)(
                'cannot convert float %r to integer' % value)
        return value.as_integer_ratio()
    raise TypeError('unsupported type for timedelta component: %s' % type(value).__name__)


def _format_offset(off, sep=':'):
    if off is None:
        return ''
    sign = '+'
    if off.days < 0:
        sign = '-'
        off = -off
    hh, mm = divmod(off, timedelta(hours=1))
    mm, ss = divmod(mm, timedelta(minutes=1))
    text = '%s%02d%s%02d' % (sign, hh, sep, mm)
    if ss or ss.microseconds:
        text += '%s%02d' % (sep, ss.seconds)
        if ss.microseconds:
            text += '.%06d' % ss.microseconds
    return text


def _format_time(hh, mm, ss, us, timespec='auto'):
    if timespec == 'auto':
        timespec = 'microseconds' if us else 'seconds'
    elif timespec == 'milliseconds':
        us //= 1000
    if timespec == 'hours':
        return '%02d' % hh
    if timespec == 'minutes':
        return '%02d:%02d' % (hh, mm)
    if timespec == 'seconds':
        return '%02d:%02d:%02d' % (hh, mm, ss)
    if timespec == 'milliseconds':
        return '%02d:%02d:%02d.%03d' % (hh, mm, ss, us)
    if timespec == 'microseconds':
        return '%02d:%02d:%02d.%06d' % (hh, mm, ss, us)
    raise ValueError('Unknown timespec value')


class _TimeTuple(tuple):
    """The (tm_year, ..., tm_isdst) tuple of timetuple()."""

    tm_year = property(lambda self: self[0])
    tm_mon = property(lambda self: self[1])
    tm_mday = property(lambda self: self[2])
    tm_hour = property(lambda self: self[3])
    tm_min = property(lambda self: self[4])
    tm_sec = property(lambda self: self[5])
    tm_wday = property(lambda self: self[6])
    tm_yday = property(lambda self: self[7])
    tm_isdst = property(lambda self: self[8])

    def __repr__(self):
        return ('time.struct_time(tm_year=%d, tm_mon=%d, tm_mday=%d, tm_hour=%d, tm_min=%d, '
                'tm_sec=%d, tm_wday=%d, tm_yday=%d, tm_isdst=%d)' % self)


def _build_struct_time(y, m, d, hh, mm, ss, dstflag):
    wday = (_ymd2ord(y, m, d) + 6) % 7
    dnum = _days_before_month(y, m) + d
    return _TimeTuple((y, m, d, hh, mm, ss, wday, dnum, dstflag))


def _strftime(obj, fmt, timetuple):
    """C-locale strftime over the fields of a date, time or datetime."""
    if not isinstance(fmt, str):
        raise TypeError('strftime() argument 1 must be str, not %s' % type(fmt).__name__)
    out = []
    i, n = 0, len(fmt)
    y, mo, d, hh, mi, ss, wday, yday = timetuple[:8]
    while i < n:
        ch = fmt[i]
        i += 1
        if ch != '%' or i == n:
            out.append(ch)
            continue
        ch = fmt[i]
        i += 1
        if ch == 'a':
            out.append(_DAY_NAMES[wday])
        elif ch == 'A':
            out.append(_FULL_DAY_NAMES[wday])
        elif ch == 'w':
            out.append(str((wday + 1) % 7))
        elif ch == 'u':
            out.append(str(wday + 1))
        elif ch == 'd':
            out.append('%02d' % d)
        elif ch == 'e':
            out.append('%2d' % d)
        elif ch == 'b' or ch == 'h':
            out.append(_MONTH_NAMES[mo])
        elif ch == 'B':
            out.append(_FULL_MONTH_NAMES[mo])
        elif ch == 'm':
            out.append('%02d' % mo)
        elif ch == 'y':
            out.append('%02d' % (y % 100))
        elif ch == 'Y':
            out.append('%d' % y)
        elif ch == 'C':
            out.append('%02d' % (y // 100))
        elif ch == 'G' or ch == 'V' or ch == 'g':
            iy, iw, _ = _isocalendar(y, mo, d)
            out.append('%d' % iy if ch == 'G' else '%02d' % (iy % 100) if ch == 'g'
                       else '%02d' % iw)
        elif ch == 'H':
            out.append('%02d' % hh)
        elif ch == 'I':
            out.append('%02d' % ((hh + 11) % 12 + 1))
        elif ch == 'p':
            out.append('AM' if hh < 12 else 'PM')
        elif ch == 'M':
            out.append('%02d' % mi)
        elif ch == 'S':
            out.append('%02d' % ss)
        elif ch == 'f':
            out.append('%06d' % getattr(obj, 'microsecond', 0))
        elif ch == 'j':
            out.append('%03d' % yday)
        elif ch == 'U':
            out.append('%02d' % ((yday + 6 - (wday + 1) % 7) // 7))
        elif ch == 'W':
            out.append('%02d' % ((yday + 6 - wday) // 7))
        elif ch == 'z':
            out.append(_format_offset(obj.utcoffset(), '') if hasattr(obj, 'utcoffset')
                       else '')
        elif ch == ':' and i < n and fmt[i] == 'z':
            i += 1
            out.append(_format_offset(obj.utcoffset()) if hasattr(obj, 'utcoffset') else '')
        elif ch == 'Z':
            name = obj.tzname() if hasattr(obj, 'tzname') else None
            out.append('' if name is None else name)
        elif ch == 'c':
            out.append('%s %s %2d %02d:%02d:%02d %d' % (
                _DAY_NAMES[wday], _MONTH_NAMES[mo], d, hh, mi, ss, y))
        elif ch == 'x':
            out.append('%02d/%02d/%02d' % (mo, d, y % 100))
        elif ch == 'X':
            out.append('%02d:%02d:%02d' % (hh, mi, ss))
        elif ch == 'D':
            out.append('%02d/%02d/%02d' % (mo, d, y % 100))
        elif ch == 'F':
            out.append('%d-%02d-%02d' % (y, mo, d))
        elif ch == 'T':
            out.append('%02d:%02d:%02d' % (hh, mi, ss))
        elif ch == 'R':
            out.append('%02d:%02d' % (hh, mi))
        elif ch == 'r':
            out.append('%02d:%02d:%02d %s' % ((hh + 11) % 12 + 1, mi, ss,
                                              'AM' if hh < 12 else 'PM'))
        elif ch == 'n':
            out.append('\n')
        elif ch == 't':
            out.append('\t')
        elif ch == '%':
            out.append('%')
        else:
            out.append('%' + ch)
    return ''.join(out)


def _isocalendar(year, month, day):
    week1monday = _iso_week1_monday(year)
    today = _ymd2ord(year, month, day)
    week, day = divmod(today - week1monday, 7)
    if week < 0:
        year -= 1
        week1monday = _iso_week1_monday(year)
        week, day = divmod(today - week1monday, 7)
    elif week >= 52 and today >= _iso_week1_monday(year + 1):
        year += 1
        week = 0
    return year, week + 1, day + 1


def _iso_week1_monday(year):
    first = _ymd2ord(year, 1, 1)
    weekday = (first + 6) % 7
    monday = first - weekday
    if weekday > 3:
        monday += 7
    return monday


def _iso_to_ymd(year, week, day):
    if not MINYEAR <= year <= MAXYEAR:
        raise ValueError('Year is out of range: %d' % year)
    if not 0 < week < 53:
        out_of_range = True
        if week == 53:
            first = _ymd2ord(year, 1, 1) % 7
            if first == 4 or (first == 3 and _is_leap(year)):
                out_of_range = False
        if out_of_range:
            raise ValueError('Invalid week: %d' % week)
    if not 0 < day < 8:
        raise ValueError('Invalid weekday: %d (range is [1, 7])' % day)
    ordinal = _iso_week1_monday(year) + (week - 1) * 7 + day - 1
    return _ord2ymd(ordinal)


class timedelta:
    """A length of time: days, seconds and microseconds, normalised so that
    0 <= seconds < 86400 and 0 <= microseconds < 1000000."""

    __slots__ = ('_days', '_seconds', '_microseconds', '_hashcode')

    def __new__(cls, days=0, seconds=0, microseconds=0, milliseconds=0, minutes=0, hours=0,
                weeks=0):
        num, den = 0, 1
        for value, unit in ((days, 86400000000), (seconds, 1000000), (microseconds, 1),
                            (milliseconds, 1000), (minutes, 60000000), (hours, 3600000000),
                            (weeks, 604800000000)):
            if value:
                n, d = _ratio(value)
                num, den = num * d + n * unit * den, den * d
            elif not isinstance(value, (int, float)):
                _ratio(value)
        us = num // den if den == 1 else _round_half_even(num, den)
        return cls._from_microseconds(us)

    @classmethod
    def _from_microseconds(cls, us):
        seconds, us = divmod(us, 1000000)
        days, seconds = divmod(seconds, 86400)
        if not -999999999 <= days <= 999999999:
            raise OverflowError('days=%d; must have magnitude <= 999999999' % days)
        self = object.__new__(cls)
        self._days = days
        self._seconds = seconds
        self._microseconds = us
        self._hashcode = -1
        return self

    @property
    def days(self):
        return self._days

    @property
    def seconds(self):
        return self._seconds

    @property
    def microseconds(self):
        return self._microseconds

    def _to_microseconds(self):
        return (self._days * 86400 + self._seconds) * 1000000 + self._microseconds

    def total_seconds(self):
        return self._to_microseconds() / 10 ** 6

    def __repr__(self):
        args = []
        if self._days:
            args.append('days=%d' % self._days)
        if self._seconds:
            args.append('seconds=%d' % self._seconds)
        if self._microseconds:
            args.append('microseconds=%d' % self._microseconds)
        return '%s.%s(%s)' % (_module_of(self), type(self).__qualname__,
                              ', '.join(args) or '0')

    def __str__(self):
        mm, ss = divmod(self._seconds, 60)
        hh, mm = divmod(mm, 60)
        text = '%d:%02d:%02d' % (hh, mm, ss)
        if self._days:
            text = '%d day%s, ' % (self._days, '' if abs(self._days) == 1 else 's') + text
        if self._microseconds:
            text += '.%06d' % self._microseconds
        return text

    def __add__(self, other):
        if isinstance(other, timedelta):
            return timedelta._from_microseconds(self._to_microseconds() +
                                                other._to_microseconds())
        return NotImplemented

    __radd__ = __add__

    def __sub__(self, other):
        if isinstance(other, timedelta):
            return timedelta._from_microseconds(self._to_microseconds() -
                                                other._to_microseconds())
        return NotImplemented

    def __rsub__(self, other):
        if isinstance(other, timedelta):
            return -self + other
        return NotImplemented

    def __neg__(self):
        return timedelta._from_microseconds(-self._to_microseconds())

    def __pos__(self):
        return self

    def __abs__(self):
        return -self if self._days < 0 else self

    def __mul__(self, other):
        if isinstance(other, int):
            return timedelta._from_microseconds(self._to_microseconds() * other)
        if isinstance(other, float):
            n, d = _ratio(other)
            return timedelta._from_microseconds(_round_half_even(self._to_microseconds() * n, d))
        return NotImplemented

    __rmul__ = __mul__

    def __floordiv__(self, other):
        if isinstance(other, timedelta):
            return self._to_microseconds() // other._to_microseconds()
        if isinstance(other, int):
            return timedelta._from_microseconds(self._to_microseconds() // other)
        return NotImplemented

    def __truediv__(self, other):
        us = self._to_microseconds()
        if isinstance(other, timedelta):
            return us / other._to_microseconds()
        if isinstance(other, int):
            if other == 0:
                raise ZeroDivisionError('division by zero')
            if other < 0:
                us, other = -us, -other
            return timedelta._from_microseconds(_round_half_even(us, other))
        if isinstance(other, float):
            n, d = _ratio(other)
            if n == 0:
                raise ZeroDivisionError('float division by zero')
            if n < 0:
                us, n = -us, -n
            return timedelta._from_microseconds(_round_half_even(us * d, n))
        return NotImplemented

    def __mod__(self, other):
        if isinstance(other, timedelta):
            return timedelta._from_microseconds(self._to_microseconds() %
                                                other._to_microseconds())
        return NotImplemented

    def __divmod__(self, other):
        if isinstance(other, timedelta):
            q, r = divmod(self._to_microseconds(), other._to_microseconds())
            return q, timedelta._from_microseconds(r)
        return NotImplemented

    def _key(self):
        return (self._days, self._seconds, self._microseconds)

    def __eq__(self, other):
        if isinstance(other, timedelta):
            return self._key() == other._key()
        return NotImplemented

    def __ne__(self, other):
        if isinstance(other, timedelta):
            return self._key() != other._key()
        return NotImplemented

    def __lt__(self, other):
        if isinstance(other, timedelta):
            return self._key() < other._key()
        return NotImplemented

    def __le__(self, other):
        if isinstance(other, timedelta):
            return self._key() <= other._key()
        return NotImplemented

    def __gt__(self, other):
        if isinstance(other, timedelta):
            return self._key() > other._key()
        return NotImplemented

    def __ge__(self, other):
        if isinstance(other, timedelta):
            return self._key() >= other._key()
        return NotImplemented

    def __hash__(self):
        if self._hashcode == -1:
            self._hashcode = hash(self._key())
        return self._hashcode

    def __bool__(self):
        return bool(self._days or self._seconds or self._microseconds)

    def __reduce__(self):
        return (type(self), self._key())

    def __copy__(self):
        return self

    def __deepcopy__(self, memo):
        return self


def _module_of(obj):
    module = type(obj).__module__
    return 'datetime' if module == __name__ else module


timedelta.min = timedelta(-999999999)
timedelta.max = timedelta(days=999999999, hours=23, minutes=59, seconds=59,
                          microseconds=999999)
timedelta.resolution = timedelta(microseconds=1)


class _IsoCalendarDate(tuple):
    year = property(lambda self: self[0])
    week = property(lambda self: self[1])
    weekday = property(lambda self: self[2])

    def __repr__(self):
        return 'datetime.IsoCalendarDate(year=%d, week=%d, weekday=%d)' % tuple(self)

    def __reduce__(self):
        return (tuple, (tuple(self),))


class date:
    """A day: year, month and day."""

    __slots__ = ('_year', '_month', '_day', '_hashcode')

    def __new__(cls, year, month=None, day=None):
        year, month, day = _check_date_fields(year, month, day)
        self = object.__new__(cls)
        self._year = year
        self._month = month
        self._day = day
        self._hashcode = -1
        return self

    @classmethod
    def fromtimestamp(cls, t):
        y, m, d = _time.localtime(_timestamp_seconds(t))[:3]
        return cls(y, m, d)

    @classmethod
    def today(cls):
        return cls.fromtimestamp(_time.time())

    @classmethod
    def fromordinal(cls, n):
        n = _index(n)
        if not 1 <= n <= _MAXORDINAL:
            raise ValueError('ordinal must be in 1..%d' % _MAXORDINAL)
        y, m, d = _ord2ymd(n)
        return cls(y, m, d)

    @classmethod
    def fromisoformat(cls, date_string):
        if not isinstance(date_string, str):
            raise TypeError('fromisoformat: argument must be str')
        if len(date_string) not in (7, 8, 10):
            raise ValueError('Invalid isoformat string: %r' % (date_string,))
        try:
            return cls(*_parse_isoformat_date(date_string))
        except Exception:
            raise ValueError('Invalid isoformat string: %r' % (date_string,)) from None

    @classmethod
    def fromisocalendar(cls, year, week, day):
        return cls(*_iso_to_ymd(year, week, day))

    def __repr__(self):
        return '%s.%s(%d, %d, %d)' % (_module_of(self), type(self).__qualname__, self._year,
                                      self._month, self._day)

    def ctime(self):
        weekday = self.toordinal() % 7 or 7
        return '%s %s %2d 00:00:00 %04d' % (_DAY_NAMES[weekday - 1], _MONTH_NAMES[self._month],
                                            self._day, self._year)

    def strftime(self, fmt):
        return _strftime(self, fmt, self.timetuple())

    def __format__(self, fmt):
        if not isinstance(fmt, str):
            raise TypeError('must be str, not %s' % type(fmt).__name__)
        if len(fmt) != 0:
            return self.strftime(fmt)
        return str(self)

    def isoformat(self):
        return '%04d-%02d-%02d' % (self._year, self._month, self._day)

    def __str__(self):
        return self.isoformat()

    @property
    def year(self):
        return self._year

    @property
    def month(self):
        return self._month

    @property
    def day(self):
        return self._day

    def timetuple(self):
        return _build_struct_time(self._year, self._month, self._day, 0, 0, 0, -1)

    def toordinal(self):
        return _ymd2ord(self._year, self._month, self._day)

    def replace(self, year=None, month=None, day=None):
        if year is None:
            year = self._year
        if month is None:
            month = self._month
        if day is None:
            day = self._day
        return type(self)(year, month, day)

    def _cmp_key(self):
        return (self._year, self._month, self._day)

    def _comparable(self, other):
        return isinstance(other, date) and not isinstance(other, datetime)

    def __eq__(self, other):
        if self._comparable(other):
            return self._cmp_key() == other._cmp_key()
        return NotImplemented

    def __ne__(self, other):
        if self._comparable(other):
            return self._cmp_key() != other._cmp_key()
        return NotImplemented

    def __lt__(self, other):
        if self._comparable(other):
            return self._cmp_key() < other._cmp_key()
        return NotImplemented

    def __le__(self, other):
        if self._comparable(other):
            return self._cmp_key() <= other._cmp_key()
        return NotImplemented

    def __gt__(self, other):
        if self._comparable(other):
            return self._cmp_key() > other._cmp_key()
        return NotImplemented

    def __ge__(self, other):
        if self._comparable(other):
            return self._cmp_key() >= other._cmp_key()
        return NotImplemented

    def __hash__(self):
        if self._hashcode == -1:
            self._hashcode = hash(self._cmp_key())
        return self._hashcode

    def __add__(self, other):
        if isinstance(other, timedelta):
            o = self.toordinal() + other.days
            if 0 < o <= _MAXORDINAL:
                return type(self).fromordinal(o)
            raise OverflowError('result out of range')
        return NotImplemented

    __radd__ = __add__

    def __sub__(self, other):
        if isinstance(other, timedelta):
            return self + timedelta(-other.days)
        if isinstance(other, date) and not isinstance(other, datetime):
            return timedelta(self.toordinal() - other.toordinal())
        return NotImplemented

    def weekday(self):
        return (self.toordinal() + 6) % 7

    def isoweekday(self):
        return self.toordinal() % 7 or 7

    def isocalendar(self):
        return _IsoCalendarDate(_isocalendar(self._year, self._month, self._day))

    def __reduce__(self):
        return (type(self), (self._year, self._month, self._day))

    def __copy__(self):
        return self if type(self) is date else type(self)(*self._cmp_key())

    def __deepcopy__(self, memo):
        return self.__copy__()


date.min = date(1, 1, 1)
date.max = date(9999, 12, 31)
date.resolution = timedelta(days=1)


def _timestamp_seconds(t):
    if isinstance(t, float):
        if t != t:
            raise ValueError('Invalid value NaN (not a number)')
        if t in (float('inf'), float('-inf')):
            raise OverflowError('timestamp out of range for platform time_t')
    elif not isinstance(t, int):
        raise TypeError("'%s' object cannot be interpreted as an integer" % type(t).__name__)
    return t


def _parse_isoformat_date(text):
    # YYYY-MM-DD, YYYYMMDD, YYYY-Www[-D], YYYYWww[D]
    if not text[:4].isdigit():
        raise ValueError('year')
    year = int(text[:4])
    pos = 4
    dashed = len(text) > 4 and text[4] == '-'
    if dashed:
        pos += 1
    if len(text) > pos and text[pos] == 'W':
        pos += 1
        week = int(_digits(text, pos, 2))
        pos += 2
        day = 1
        if len(text) > pos:
            if dashed:
                if text[pos] != '-':
                    raise ValueError('separator')
                pos += 1
            day = int(_digits(text, pos, 1))
            pos += 1
        if pos != len(text):
            raise ValueError('extra')
        return _iso_to_ymd(year, week, day)
    month = int(_digits(text, pos, 2))
    pos += 2
    if dashed:
        if text[pos:pos + 1] != '-':
            raise ValueError('separator')
        pos += 1
    day = int(_digits(text, pos, 2))
    if pos + 2 != len(text):
        raise ValueError('extra')
    return year, month, day


def _digits(text, pos, count):
    part = text[pos:pos + count]
    if len(part) != count or not part.isdigit() or not part.isascii():
        raise ValueError('digits')
    return part


def _parse_isoformat_time(text):
    """(hour, minute, second, microsecond, tzinfo) from HH[:MM[:SS[.fff[fff]]]][offset]."""
    end = len(text)
    tz_at = -1
    for i, ch in enumerate(text):
        if ch in '+-Z':
            tz_at = i
            break
    body = text if tz_at < 0 else text[:tz_at]
    fields = _parse_hh_mm_ss_ff(body)
    tz = None
    if tz_at >= 0:
        tail = text[tz_at:]
        if tail == 'Z':
            tz = timezone.utc
        else:
            if tail[0] == 'Z':
                raise ValueError('Z')
            sign = -1 if tail[0] == '-' else 1
            if len(tail) < 3:
                raise ValueError('offset')
            hh, mm, ss, us = _parse_hh_mm_ss_ff(tail[1:])
            offset = timedelta(hours=hh, minutes=mm, seconds=ss, microseconds=us)
            tz = timezone.utc if not offset else timezone(sign * offset)
    return fields + [tz]


def _parse_hh_mm_ss_ff(text):
    fields = [0, 0, 0, 0]
    pos = 0
    colons = None
    for i in range(3):
        fields[i] = int(_digits(text, pos, 2))
        pos += 2
        if pos >= len(text):
            return fields
        sep = text[pos]
        if i < 2 and sep == ':':
            if colons is False:
                raise ValueError('mixed separators')
            colons = True
            pos += 1
        elif i < 2 and sep.isdigit():
            if colons:
                raise ValueError('mixed separators')
            colons = False
        else:
            break
    if pos < len(text):
        if text[pos] not in '.,':
            raise ValueError('fraction')
        digits = text[pos + 1:]
        if not digits or not digits.isdigit() or not digits.isascii():
            raise ValueError('fraction')
        fields[3] = int((digits + '000000')[:6])
    return fields


class tzinfo:
    """A time zone: its offset from UTC, its name and its daylight-saving adjustment."""

    __slots__ = ()

    def tzname(self, dt):
        raise NotImplementedError('tzinfo subclass must override tzname()')

    def utcoffset(self, dt):
        raise NotImplementedError('tzinfo subclass must override utcoffset()')

    def dst(self, dt):
        raise NotImplementedError('tzinfo subclass must override dst()')

    def fromutc(self, dt):
        if not isinstance(dt, datetime):
            raise TypeError('fromutc() requires a datetime argument')
        if dt.tzinfo is not self:
            raise ValueError('dt.tzinfo is not self')
        dtoff = dt.utcoffset()
        if dtoff is None:
            raise ValueError('fromutc() requires a non-None utcoffset() result')
        dtdst = dt.dst()
        if dtdst is None:
            raise ValueError('fromutc() requires a non-None dst() result')
        delta = dtoff - dtdst
        if delta:
            dt += delta
            dtdst = dt.dst()
            if dtdst is None:
                raise ValueError('fromutc(): dt.dst gave inconsistent results; cannot convert')
        return dt + dtdst

    def __reduce__(self):
        getinitargs = getattr(self, '__getinitargs__', None)
        args = getinitargs() if getinitargs else ()
        return (type(self), args, getattr(self, '__dict__', None) or None)


class time:
    """A time of day: hour, minute, second, microsecond, an optional tzinfo and the fold that
    tells the two readings of a repeated local time apart."""

    __slots__ = ('_hour', '_minute', '_second', '_microsecond', '_tzinfo', '_hashcode', '_fold')

    def __new__(cls, hour=0, minute=0, second=0, microsecond=0, tzinfo=None, *, fold=0):
        hour, minute, second, microsecond, fold = _check_time_fields(
            hour, minute, second, microsecond, fold)
        _check_tzinfo_arg(tzinfo)
        self = object.__new__(cls)
        self._hour = hour
        self._minute = minute
        self._second = second
        self._microsecond = microsecond
        self._tzinfo = tzinfo
        self._hashcode = -1
        self._fold = fold
        return self

    hour = property(lambda self: self._hour)
    minute = property(lambda self: self._minute)
    second = property(lambda self: self._second)
    microsecond = property(lambda self: self._microsecond)
    tzinfo = property(lambda self: self._tzinfo)
    fold = property(lambda self: self._fold)

    def _fields(self):
        return (self._hour, self._minute, self._second, self._microsecond)

    def _cmp(self, other, allow_mixed=False):
        mytz, ottz = self._tzinfo, other._tzinfo
        myoff = otoff = None
        if mytz is ottz:
            base_compare = True
        else:
            myoff = self.utcoffset()
            otoff = other.utcoffset()
            base_compare = myoff == otoff
        if base_compare:
            return _cmp(self._fields(), other._fields())
        if myoff is None or otoff is None:
            if allow_mixed:
                return 2
            raise TypeError('cannot compare naive and aware times')
        myhhmm = self._hour * 60 + self._minute - myoff // timedelta(minutes=1)
        othhmm = other._hour * 60 + other._minute - otoff // timedelta(minutes=1)
        return _cmp((myhhmm, self._second, self._microsecond),
                    (othhmm, other._second, other._microsecond))

    def __eq__(self, other):
        if isinstance(other, time):
            return self._cmp(other, allow_mixed=True) == 0
        return NotImplemented

    def __ne__(self, other):
        if isinstance(other, time):
            return self._cmp(other, allow_mixed=True) != 0
        return NotImplemented

    def __lt__(self, other):
        if isinstance(other, time):
            return self._cmp(other) < 0
        return NotImplemented

    def __le__(self, other):
        if isinstance(other, time):
            return self._cmp(other) <= 0
        return NotImplemented

    def __gt__(self, other):
        if isinstance(other, time):
            return self._cmp(other) > 0
        return NotImplemented

    def __ge__(self, other):
        if isinstance(other, time):
            return self._cmp(other) >= 0
        return NotImplemented

    def __hash__(self):
        if self._hashcode == -1:
            t = self.replace(fold=0) if self._fold else self
            tzoff = t.utcoffset()
            if not tzoff:
                self._hashcode = hash(t._fields())
            else:
                h, m = divmod(timedelta(hours=self._hour, minutes=self._minute) - tzoff,
                              timedelta(hours=1))
                m //= timedelta(minutes=1)
                if 0 <= h < 24:
                    self._hashcode = hash(time(h, m, self._second, self._microsecond)._fields())
                else:
                    self._hashcode = hash((h, m, self._second, self._microsecond))
        return self._hashcode

    def _tzstr(self):
        return _format_offset(self.utcoffset())

    def __repr__(self):
        if self._microsecond != 0:
            s = ', %d, %d' % (self._second, self._microsecond)
        elif self._second != 0:
            s = ', %d' % self._second
        else:
            s = ''
        s = '%s.%s(%d, %d%s)' % (_module_of(self), type(self).__qualname__, self._hour,
                                 self._minute, s)
        if self._tzinfo is not None:
            s = s[:-1] + ', tzinfo=%r)' % self._tzinfo
        if self._fold:
            s = s[:-1] + ', fold=1)'
        return s

    def isoformat(self, timespec='auto'):
        s = _format_time(self._hour, self._minute, self._second, self._microsecond, timespec)
        return s + self._tzstr()

    __str__ = isoformat

    @classmethod
    def fromisoformat(cls, time_string):
        if not isinstance(time_string, str):
            raise TypeError('fromisoformat: argument must be str')
        text = time_string[1:] if time_string[:1] == 'T' else time_string
        try:
            return cls(*_parse_isoformat_time(text))
        except Exception:
            raise ValueError('Invalid isoformat string: %r' % (time_string,)) from None

    def strftime(self, fmt):
        timetuple = (1900, 1, 1, self._hour, self._minute, self._second, 0, 1, -1)
        return _strftime(self, fmt, timetuple)

    def __format__(self, fmt):
        if not isinstance(fmt, str):
            raise TypeError('must be str, not %s' % type(fmt).__name__)
        if len(fmt) != 0:
            return self.strftime(fmt)
        return str(self)

    def utcoffset(self):
        if self._tzinfo is None:
            return None
        offset = self._tzinfo.utcoffset(None)
        _check_utc_offset('utcoffset', offset)
        return offset

    def tzname(self):
        if self._tzinfo is None:
            return None
        name = self._tzinfo.tzname(None)
        _check_tzname(name)
        return name

    def dst(self):
        if self._tzinfo is None:
            return None
        offset = self._tzinfo.dst(None)
        _check_utc_offset('dst', offset)
        return offset

    def replace(self, hour=None, minute=None, second=None, microsecond=None, tzinfo=True, *,
                fold=None):
        if hour is None:
            hour = self._hour
        if minute is None:
            minute = self._minute
        if second is None:
            second = self._second
        if microsecond is None:
            microsecond = self._microsecond
        if tzinfo is True:
            tzinfo = self._tzinfo
        if fold is None:
            fold = self._fold
        return type(self)(hour, minute, second, microsecond, tzinfo, fold=fold)

    def __bool__(self):
        return True

    def __reduce__(self):
        return (type(self), self._fields() + (self._tzinfo,))

    def __copy__(self):
        return self if type(self) is time else self.replace()

    def __deepcopy__(self, memo):
        return self.__copy__()


time.min = time(0, 0, 0)
time.max = time(23, 59, 59, 999999)
time.resolution = timedelta(microseconds=1)


class datetime(date):
    """A date with a time of day."""

    __slots__ = time.__slots__

    def __new__(cls, year, month=None, day=None, hour=0, minute=0, second=0, microsecond=0,
                tzinfo=None, *, fold=0):
        year, month, day = _check_date_fields(year, month, day)
        hour, minute, second, microsecond, fold = _check_time_fields(
            hour, minute, second, microsecond, fold)
        _check_tzinfo_arg(tzinfo)
        self = object.__new__(cls)
        self._year = year
        self._month = month
        self._day = day
        self._hour = hour
        self._minute = minute
        self._second = second
        self._microsecond = microsecond
        self._tzinfo = tzinfo
        self._hashcode = -1
        self._fold = fold
        return self

    hour = property(lambda self: self._hour)
    minute = property(lambda self: self._minute)
    second = property(lambda self: self._second)
    microsecond = property(lambda self: self._microsecond)
    tzinfo = property(lambda self: self._tzinfo)
    fold = property(lambda self: self._fold)

    @classmethod
    def _fromtimestamp(cls, t, utc, tz):
        t = _timestamp_seconds(t)
        if isinstance(t, float):
            n, d = t.as_integer_ratio()
            us = _round_half_even(n * 1000000, d)
        else:
            us = t * 1000000
        seconds, us = divmod(us, 1000000)
        if not -62135596800 <= seconds <= 253402300799:
            raise OverflowError('timestamp out of range for platform time_t')
        days, secs = divmod(seconds, 86400)
        y, m, d = _ord2ymd(days + 719163)
        hh, rem = divmod(secs, 3600)
        mm, ss = divmod(rem, 60)
        result = cls(y, m, d, hh, mm, ss, us, tz)
        if tz is not None and not utc:
            # the board's local time is UTC
            result = tz.fromutc(result.replace(tzinfo=tz))
        return result

    @classmethod
    def fromtimestamp(cls, t, tz=None):
        _check_tzinfo_arg(tz)
        return cls._fromtimestamp(t, tz is not None and tz is timezone.utc, tz)

    @classmethod
    def utcfromtimestamp(cls, t):
        return cls._fromtimestamp(t, True, None)

    @classmethod
    def now(cls, tz=None):
        return cls.fromtimestamp(_time.time(), tz)

    @classmethod
    def utcnow(cls):
        return cls.utcfromtimestamp(_time.time())

    @classmethod
    def combine(cls, date, time, tzinfo=True):
        if not isinstance(date, _date_class):
            raise TypeError('date argument must be a date instance')
        if not isinstance(time, _time_class):
            raise TypeError('time argument must be a time instance')
        if tzinfo is True:
            tzinfo = time.tzinfo
        return cls(date.year, date.month, date.day, time.hour, time.minute, time.second,
                   time.microsecond, tzinfo, fold=time.fold)

    @classmethod
    def fromisoformat(cls, date_string):
        if not isinstance(date_string, str):
            raise TypeError('fromisoformat: argument must be str')
        try:
            split = _iso_date_length(date_string)
            date_part = date_string[:split]
            fields = list(_parse_isoformat_date(date_part))
            if split < len(date_string):
                time_part = date_string[split + 1:]
                fields += _parse_isoformat_time(time_part)
            return cls(*fields)
        except Exception:
            raise ValueError('Invalid isoformat string: %r' % (date_string,)) from None

    def timetuple(self):
        dst = self.dst()
        flag = -1 if dst is None else 1 if dst else 0
        return _build_struct_time(self._year, self._month, self._day, self._hour,
                                  self._minute, self._second, flag)

    def _mktime(self):
        # local time is UTC on the board
        return (self.toordinal() - 719163) * 86400 + self._hour * 3600 + self._minute * 60 + \
            self._second

    def timestamp(self):
        if self._tzinfo is None:
            s = self._mktime()
            return s + self._microsecond / 1e6
        return (self - _EPOCH).total_seconds()

    def utctimetuple(self):
        offset = self.utcoffset()
        if offset:
            self -= offset
        return _build_struct_time(self._year, self._month, self._day, self._hour,
                                  self._minute, self._second, 0)

    def date(self):
        return date(self._year, self._month, self._day)

    def time(self):
        return time(self._hour, self._minute, self._second, self._microsecond, fold=self._fold)

    def timetz(self):
        return time(self._hour, self._minute, self._second, self._microsecond, self._tzinfo,
                    fold=self._fold)

    def replace(self, year=None, month=None, day=None, hour=None, minute=None, second=None,
                microsecond=None, tzinfo=True, *, fold=None):
        values = [year, month, day, hour, minute, second, microsecond]
        own = (self._year, self._month, self._day, self._hour, self._minute, self._second,
               self._microsecond)
        for i in range(7):
            if values[i] is None:
                values[i] = own[i]
        if tzinfo is True:
            tzinfo = self._tzinfo
        if fold is None:
            fold = self._fold
        return type(self)(*values, tzinfo, fold=fold)

    def astimezone(self, tz=None):
        if tz is None:
            tz = timezone.utc  # the board keeps its local time in UTC
        elif not isinstance(tz, tzinfo):
            raise TypeError('tz argument must be an instance of tzinfo')
        mytz = self._tzinfo
        if mytz is None:
            myoffset = timedelta(0)  # a naive datetime is local time, which is UTC
        else:
            myoffset = mytz.utcoffset(self)
            if myoffset is None:
                myoffset = timedelta(0)
        if tz is mytz:
            return self
        utc = (self - myoffset).replace(tzinfo=tz)
        return tz.fromutc(utc)

    def ctime(self):
        weekday = self.toordinal() % 7 or 7
        return '%s %s %2d %02d:%02d:%02d %04d' % (
            _DAY_NAMES[weekday - 1], _MONTH_NAMES[self._month], self._day, self._hour,
            self._minute, self._second, self._year)

    def isoformat(self, sep='T', timespec='auto'):
        s = '%04d-%02d-%02d%s' % (self._year, self._month, self._day, sep) + _format_time(
            self._hour, self._minute, self._second, self._microsecond, timespec)
        return s + _format_offset(self.utcoffset())

    def __repr__(self):
        fields = [self._year, self._month, self._day, self._hour, self._minute, self._second,
                  self._microsecond]
        while fields[-1] == 0 and len(fields) > 5:
            fields.pop()
        s = '%s.%s(%s)' % (_module_of(self), type(self).__qualname__,
                           ', '.join(map(str, fields)))
        if self._tzinfo is not None:
            s = s[:-1] + ', tzinfo=%r)' % self._tzinfo
        if self._fold:
            s = s[:-1] + ', fold=1)'
        return s

    def __str__(self):
        return self.isoformat(sep=' ')

    @classmethod
    def strptime(cls, date_string, format):
        return _strptime(cls, date_string, format)

    def strftime(self, fmt):
        return _strftime(self, fmt, self.timetuple())

    def utcoffset(self):
        if self._tzinfo is None:
            return None
        offset = self._tzinfo.utcoffset(self)
        _check_utc_offset('utcoffset', offset)
        return offset

    def tzname(self):
        if self._tzinfo is None:
            return None
        name = self._tzinfo.tzname(self)
        _check_tzname(name)
        return name

    def dst(self):
        if self._tzinfo is None:
            return None
        offset = self._tzinfo.dst(self)
        _check_utc_offset('dst', offset)
        return offset

    def _fields(self):
        return (self._year, self._month, self._day, self._hour, self._minute, self._second,
                self._microsecond)

    def _cmp(self, other, allow_mixed=False):
        mytz, ottz = self._tzinfo, other._tzinfo
        myoff = otoff = None
        if mytz is ottz:
            base_compare = True
        else:
            myoff = self.utcoffset()
            otoff = other.utcoffset()
            # an ambiguous or missing local time compares unequal to everything
            if allow_mixed:
                if myoff != self.replace(fold=not self.fold).utcoffset():
                    return 2
                if otoff != other.replace(fold=not other.fold).utcoffset():
                    return 2
            base_compare = myoff == otoff
        if base_compare:
            return _cmp(self._fields(), other._fields())
        if myoff is None or otoff is None:
            if allow_mixed:
                return 2
            raise TypeError('cannot compare naive and aware datetimes')
        diff = self - other
        if diff.days < 0:
            return -1
        return 1 if diff else 0

    def _comparable(self, other):
        return isinstance(other, datetime)

    def __eq__(self, other):
        if isinstance(other, datetime):
            return self._cmp(other, allow_mixed=True) == 0
        return NotImplemented

    def __ne__(self, other):
        if isinstance(other, datetime):
            return self._cmp(other, allow_mixed=True) != 0
        return NotImplemented

    def __lt__(self, other):
        if isinstance(other, datetime):
            return self._cmp(other) < 0
        if isinstance(other, date):
            raise TypeError("'<' not supported between instances of %r and %r" % (
                type(self).__name__, type(other).__name__))
        return NotImplemented

    def __le__(self, other):
        if isinstance(other, datetime):
            return self._cmp(other) <= 0
        if isinstance(other, date):
            raise TypeError("'<=' not supported between instances of %r and %r" % (
                type(self).__name__, type(other).__name__))
        return NotImplemented

    def __gt__(self, other):
        if isinstance(other, datetime):
            return self._cmp(other) > 0
        if isinstance(other, date):
            raise TypeError("'>' not supported between instances of %r and %r" % (
                type(self).__name__, type(other).__name__))
        return NotImplemented

    def __ge__(self, other):
        if isinstance(other, datetime):
            return self._cmp(other) >= 0
        if isinstance(other, date):
            raise TypeError("'>=' not supported between instances of %r and %r" % (
                type(self).__name__, type(other).__name__))
        return NotImplemented

    def __add__(self, other):
        if not isinstance(other, timedelta):
            return NotImplemented
        delta = timedelta(self.toordinal(), hours=self._hour, minutes=self._minute,
                          seconds=self._second, microseconds=self._microsecond)
        delta += other
        hour, rem = divmod(delta.seconds, 3600)
        minute, second = divmod(rem, 60)
        if 0 < delta.days <= _MAXORDINAL:
            return type(self).combine(date.fromordinal(delta.days),
                                      time(hour, minute, second, delta.microseconds,
                                           tzinfo=self._tzinfo))
        raise OverflowError('result out of range')

    __radd__ = __add__

    def __sub__(self, other):
        if not isinstance(other, datetime):
            if isinstance(other, timedelta):
                return self + -other
            return NotImplemented
        days1 = self.toordinal()
        days2 = other.toordinal()
        secs1 = self._second + self._minute * 60 + self._hour * 3600
        secs2 = other._second + other._minute * 60 + other._hour * 3600
        base = timedelta(days1 - days2, secs1 - secs2, self._microsecond - other._microsecond)
        if self._tzinfo is other._tzinfo:
            return base
        myoff = self.utcoffset()
        otoff = other.utcoffset()
        if myoff == otoff:
            return base
        if myoff is None or otoff is None:
            raise TypeError('cannot mix naive and timezone-aware time')
        return base + otoff - myoff

    def __hash__(self):
        if self._hashcode == -1:
            t = self.replace(fold=0) if self._fold else self
            tzoff = t.utcoffset()
            if tzoff is None:
                self._hashcode = hash(t._fields())
            else:
                days = _ymd2ord(self.year, self.month, self.day)
                seconds = self.hour * 3600 + self.minute * 60 + self.second
                self._hashcode = hash(timedelta(days, seconds, self.microsecond) - tzoff)
        return self._hashcode

    def __reduce__(self):
        return (type(self), self._fields() + (self._tzinfo,))

    def __copy__(self):
        return self if type(self) is datetime else self.replace()


datetime.min = datetime(1, 1, 1)
datetime.max = datetime(9999, 12, 31, 23, 59, 59, 999999)
datetime.resolution = timedelta(microseconds=1)

_date_class = date
_time_class = time


def _iso_date_length(text):
    # Where the date ends in an ISO 8601 date and time: the separator may be any character.
    if len(text) < 7:
        raise ValueError('short')
    if text[4] == '-':
        if text[5] == 'W':
            return 10 if len(text) > 8 and text[8] == '-' else 8
        return 10
    if text[4] == 'W':
        if len(text) <= 7 or not text[7].isdigit():
            return 7
        if len(text) > 8 and text[8].isdigit():
            # a digit separator: the time's digits come in pairs, so an even run left
            # after the week holds the weekday too
            run = 7
            while run < len(text) and text[run].isdigit():
                run += 1
            return 8 if (run - 7) % 2 == 0 else 7
        return 8
    return 8


class timezone(tzinfo):
    """A fixed offset from UTC, with an optional name."""

    __slots__ = ('_offset', '_name')

    _Omitted = object()

    def __new__(cls, offset, name=_Omitted):
        if not isinstance(offset, timedelta):
            raise TypeError('offset must be a timedelta')
        if name is cls._Omitted:
            if not offset:
                return cls.utc
            name = None
        elif not isinstance(name, str):
            raise TypeError('name must be a string')
        if not cls._minoffset <= offset <= cls._maxoffset:
            raise ValueError('offset must be a timedelta strictly between '
                             '-timedelta(hours=24) and timedelta(hours=24).')
        return cls._create(offset, name)

    @classmethod
    def _create(cls, offset, name=None):
        self = tzinfo.__new__(cls) if hasattr(tzinfo, '__new__') else object.__new__(cls)
        self._offset = offset
        self._name = name
        return self

    def __getinitargs__(self):
        if self._name is None:
            return (self._offset,)
        return (self._offset, self._name)

    def __reduce__(self):
        return (type(self), self.__getinitargs__())

    def __eq__(self, other):
        if isinstance(other, timezone):
            return self._offset == other._offset
        return NotImplemented

    def __hash__(self):
        return hash(self._offset)

    def __repr__(self):
        if self is self.utc:
            return 'datetime.timezone.utc'
        if self._name is None:
            return '%s.%s(%r)' % (_module_of(self), type(self).__qualname__, self._offset)
        return '%s.%s(%r, %r)' % (_module_of(self), type(self).__qualname__, self._offset,
                                  self._name)

    def __str__(self):
        return self.tzname(None)

    def utcoffset(self, dt):
        if isinstance(dt, datetime) or dt is None:
            return self._offset
        raise TypeError('utcoffset() argument must be a datetime instance or None')

    def tzname(self, dt):
        if isinstance(dt, datetime) or dt is None:
            if self._name is None:
                return self._name_from_offset(self._offset)
            return self._name
        raise TypeError('tzname() argument must be a datetime instance or None')

    def dst(self, dt):
        if isinstance(dt, datetime) or dt is None:
            return None
        raise TypeError('dst() argument must be a datetime instance or None')

    def fromutc(self, dt):
        if isinstance(dt, datetime):
            if dt.tzinfo is not self:
                raise ValueError('fromutc: dt.tzinfo is not self')
            return dt + self._offset
        raise TypeError('fromutc() argument must be a datetime instance or None')

    def __copy__(self):
        return self

    def __deepcopy__(self, memo):
        return self

    _maxoffset = timedelta(hours=24, microseconds=-1)
    _minoffset = -_maxoffset

    @staticmethod
    def _name_from_offset(delta):
        if not delta:
            return 'UTC'
        return 'UTC' + _format_offset(delta)


timezone.utc = timezone._create(timedelta(0))
timezone.min = timezone._create(-timedelta(hours=23, minutes=59))
timezone.max = timezone._create(timedelta(hours=23, minutes=59))
UTC = timezone.utc
_EPOCH = datetime(1970, 1, 1, tzinfo=timezone.utc)


def _strptime(cls, text, fmt):
    """Parses text by a strftime format (C locale) into a cls instance."""
    if not isinstance(text, str):
        raise TypeError('strptime() argument 1 must be str, not %s' % type(text).__name__)
    if not isinstance(fmt, str):
        raise TypeError('strptime() argument 2 must be str, not %s' % type(fmt).__name__)
    found = {}
    pos = _strptime_match(text, 0, fmt, found)
    if pos != len(text):
        raise ValueError('unconverted data remains: %s' % text[pos:])
    year = found.get('Y', 1900)
    if 'y' in found:
        year = found['y'] + (1900 if found['y'] >= 69 else 2000)
    month = found.get('m', 1)
    day = found.get('d', 1)
    hour = found.get('H', 0)
    if 'I' in found:
        hour = found['I'] % 12 + (12 if found.get('p') == 1 else 0)
    if 'j' in found and 'm' not in found and 'd' not in found:
        year, month, day = _ord2ymd(_ymd2ord(year, 1, 1) + found['j'] - 1)
    if 'G' in found and 'V' in found:
        weekday = found['u'] if 'u' in found else found['a'] + 1 if 'a' in found else 1
        year, month, day = _iso_to_ymd(found['G'], found['V'], weekday)
    elif ('U' in found or 'W' in found) and ('w' in found or 'u' in found or 'a' in found):
        # Monday is 0; weeks start on Sunday for %U and on Monday for %W
        if 'a' in found:
            weekday = found['a']
        else:
            weekday = (found['w'] - 1) % 7 if 'w' in found else found['u'] - 1
        first = (_ymd2ord(year, 1, 1) + 6) % 7
        week = found['U'] if 'U' in found else found['W']
        if 'U' in found:
            first, weekday = (first + 1) % 7, (weekday + 1) % 7
        if week == 0:
            julian = 1 + weekday - first
        else:
            julian = 1 + (7 - first) % 7 + 7 * (week - 1) + weekday
        year, month, day = _ord2ymd(_ymd2ord(year, 1, 1) + julian - 1)
    if month == 2 and day == 29 and 'Y' not in found and 'y' not in found:
        year = 1904
    tz = found.get('z')
    fields = (year, month, day, hour, found.get('M', 0), found.get('S', 0), found.get('f', 0))
    if cls is _time_class:
        return cls(*fields[3:], tzinfo=tz)
    if tz is not None or 'z' in found:
        return cls(*fields, tzinfo=tz)
    return cls(*fields)


def _names_match(text, pos, names):
    lowered = text[pos:].lower()
    best = -1
    for i, name in enumerate(names):
        if name and lowered.startswith(name.lower()) and (
                best < 0 or len(name) > len(names[best])):
            best = i
    return best


def _strptime_match(text, pos, fmt, found):
    i, n = 0, len(fmt)
    while i < n:
        ch = fmt[i]
        i += 1
        if ch != '%':
            if ch.isspace():
                while pos < len(text) and text[pos].isspace():
                    pos += 1
                continue
            if pos >= len(text) or text[pos] != ch:
                raise ValueError('time data %r does not match format %r' % (text, fmt))
            pos += 1
            continue
        if i >= n:
            raise ValueError("stray %% in format '%s'" % fmt)
        d = fmt[i]
        i += 1
        if d == ':' and i < n and fmt[i] == 'z':
            d = 'z'
            i += 1
        if d == '%':
            if text[pos:pos + 1] != '%':
                raise ValueError('time data %r does not match format %r' % (text, fmt))
            pos += 1
        elif d in _STRPTIME_NUMBERS:
            width, low, high = _STRPTIME_NUMBERS[d]
            exact = width < 0  # %y takes exactly two digits
            width = abs(width)
            end = pos
            while end < len(text) and end - pos < width and text[end].isdigit():
                end += 1
            if end == pos or exact and end - pos != width:
                raise ValueError('time data %r does not match format %r' % (text, fmt))
            value = int(text[pos:end])
            if d == 'f':
                value = int((text[pos:end] + '000000')[:6])
            if not low <= value <= high:
                raise ValueError('time data %r does not match format %r' % (text, fmt))
            found[d] = value
            pos = end
        elif d in 'aAbBp':
            names = {'a': _DAY_NAMES, 'A': _FULL_DAY_NAMES, 'b': _MONTH_NAMES,
                     'B': _FULL_MONTH_NAMES, 'p': ('AM', 'PM')}[d]
            k = _names_match(text, pos, names)
            if k < 0 and d in 'ab':
                k = _names_match(text, pos, _FULL_DAY_NAMES if d == 'a' else _FULL_MONTH_NAMES)
                names = _FULL_DAY_NAMES if d == 'a' else _FULL_MONTH_NAMES
            elif k < 0 and d in 'AB':
                names = _DAY_NAMES if d == 'A' else _MONTH_NAMES
                k = _names_match(text, pos, names)
            if k < 0:
                raise ValueError('time data %r does not match format %r' % (text, fmt))
            pos += len(names[k])
            if d in 'bB':
                found['m'] = k
            elif d in 'aA':
                found['a'] = k
            elif d == 'p':
                found['p'] = k
        elif d == 'z':
            pos = _strptime_offset(text, pos, found, fmt)
        elif d == 'Z':
            for name in ('UTC', 'GMT'):
                if text[pos:pos + len(name)].upper() == name:
                    pos += len(name)
                    break
            else:
                raise ValueError('time data %r does not match format %r' % (text, fmt))
        elif d in _STRPTIME_COMPOSITE:
            pos = _strptime_match(text, pos, _STRPTIME_COMPOSITE[d], found)
        else:
            raise ValueError("'%s' is a bad directive in format '%s'" % (d, '%' + d))
    return pos


def _strptime_offset(text, pos, found, fmt):
    if text[pos:pos + 1] == 'Z':
        found['z'] = timezone.utc
        return pos + 1
    if text[pos:pos + 1] not in ('+', '-'):
        raise ValueError('time data %r does not match format %r' % (text, fmt))
    sign = -1 if text[pos] == '-' else 1
    pos += 1
    parts = []
    for k in range(3):
        digits = text[pos:pos + 2]
        if len(digits) != 2 or not digits.isdigit():
            if k < 2:
                raise ValueError('time data %r does not match format %r' % (text, fmt))
            break
        parts.append(int(digits))
        pos += 2
        if k < 2 and text[pos:pos + 1] == ':':
            pos += 1
    us = 0
    if text[pos:pos + 1] == '.' and len(parts) == 3:
        end = pos + 1
        while end < len(text) and text[end].isdigit():
            end += 1
        us = int((text[pos + 1:end] + '000000')[:6])
        pos = end
    while len(parts) < 3:
        parts.append(0)
    offset = timedelta(hours=parts[0], minutes=parts[1], seconds=parts[2], microseconds=us)
    found['z'] = timezone(sign * offset) if offset else timezone.utc
    return pos


_STRPTIME_NUMBERS = {
    'd': (2, 1, 31), 'm': (2, 1, 12), 'y': (-2, 0, 99), 'Y': (4, 0, 9999), 'H': (2, 0, 23),
    'I': (2, 1, 12), 'M': (2, 0, 59), 'S': (2, 0, 61), 'f': (6, 0, 999999), 'j': (3, 1, 366),
    'U': (2, 0, 53), 'W': (2, 0, 53), 'w': (1, 0, 6), 'u': (1, 1, 7), 'G': (4, 0, 9999),
    'V': (2, 1, 53),
}
_STRPTIME_COMPOSITE = {'c': '%a %b %d %H:%M:%S %Y', 'x': '%m/%d/%y', 'X': '%H:%M:%S',
                       'D': '%m/%d/%y', 'T': '%H:%M:%S', 'R': '%H:%M', 'F': '%Y-%m-%d'}
