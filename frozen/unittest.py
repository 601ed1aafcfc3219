# Unit testing: test cases with their assertions, skips, sub-tests, fixtures, suites, a loader
# and a text runner. One module, kept small for the board; asyncio and logging are imported
# only by the features that need them.

import sys

__all__ = ['TestCase', 'IsolatedAsyncioTestCase', 'TestSuite', 'TestLoader', 'TestResult',
           'TextTestRunner', 'TextTestResult', 'SkipTest', 'skip', 'skipIf', 'skipUnless',
           'expectedFailure', 'main', 'defaultTestLoader', 'FunctionTestCase']


class SkipTest(Exception):
    pass


class _ExpectedFailure(Exception):
    pass


class _UnexpectedSuccess(Exception):
    pass


def _clock():
    import time
    return time.monotonic()


# Decorators wrap the function instead of marking it, so they work on any callable.
def skip(reason):
    def decorator(item):
        if isinstance(item, type):
            item.__unittest_skip__ = True
            item.__unittest_skip_why__ = reason
            return item

        def skipped(*args, **kwargs):
            raise SkipTest(reason)
        return skipped
    if callable(reason) and not isinstance(reason, str):
        item, reason = reason, ''
        return decorator(item)
    return decorator


def _keep(item):
    return item


def skipIf(condition, reason):
    return skip(reason) if condition else _keep


def skipUnless(condition, reason):
    return _keep if condition else skip(reason)


def expectedFailure(test):
    def expecting(*args, **kwargs):
        try:
            test(*args, **kwargs)
        except SkipTest:
            raise
        except Exception as e:
            raise _ExpectedFailure(e)
        raise _UnexpectedSuccess()
    return expecting


def _repr(obj, limit=160):
    try:
        text = repr(obj)
    except Exception as e:
        text = '<unrepresentable %s: %r>' % (type(obj).__name__, e)
    return text if len(text) <= limit else text[:limit] + '...'


class _Outcome:
    def __init__(self):
        self.success = True
        self.errors = []   # (test, kind, exception) from sub-tests and cleanups
        self.expecting_failure = False


class _SubTest:
    def __init__(self, case, msg, params):
        self.case = case
        self.msg = msg
        self.params = params

    def id(self):
        parts = []
        if self.msg is not None:
            parts.append('[%s]' % (self.msg,))
        if self.params:
            parts.append('(%s)' % ', '.join('%s=%r' % kv for kv in self.params.items()))
        return '%s %s' % (self.case.id(), ' '.join(parts) or '(<subtest>)')

    def __str__(self):
        return self.id()


class _SubTestContext:
    def __init__(self, case, sub):
        self.case = case
        self.sub = sub

    def __enter__(self):
        self.outer = self.case._subtest
        self.case._subtest = self.sub

    def __exit__(self, kind, value, tb):
        self.case._subtest = self.outer
        if kind is None:
            return False
        if issubclass(kind, (KeyboardInterrupt, SystemExit)):
            return False
        outcome = self.case._outcome
        if outcome is None:
            return False
        if issubclass(kind, SkipTest):
            outcome.errors.append((self.sub, 'skip', value))
        elif issubclass(kind, self.case.failureException):
            outcome.success = False
            outcome.errors.append((self.sub, 'failure', value))
        else:
            outcome.success = False
            outcome.errors.append((self.sub, 'error', value))
        return True


class _RaisesContext:
    def __init__(self, case, expected, msg=None, regex=None):
        self.case = case
        self.expected = expected
        self.msg = msg
        self.regex = regex
        self.exception = None

    def __enter__(self):
        return self

    def _name(self):
        if isinstance(self.expected, tuple):
            return ', '.join(getattr(e, '__name__', str(e)) for e in self.expected)
        return getattr(self.expected, '__name__', str(self.expected))

    def __exit__(self, kind, value, tb):
        if kind is None:
            self.case.fail(self.case._formatMessage(self.msg, '%s not raised' % self._name()))
        if not issubclass(kind, self.expected):
            return False
        self.exception = value
        if self.regex is not None:
            pattern = _compile(self.regex)
            if not pattern.search(str(value)):
                self.case.fail(self.case._formatMessage(
                    self.msg, '"%s" does not match "%s"' % (pattern.pattern, value)))
        return True

    def handle(self, args, kwargs):
        if not args:
            self.msg = kwargs.pop('msg', None)
            return self
        function = args[0]
        with self:
            function(*args[1:], **kwargs)
        return None


def _compile(regex):
    if isinstance(regex, (str, bytes)):
        import re
        return re.compile(regex)
    return regex


class _WarningsContext:
    def __init__(self, case, expected, msg=None, regex=None):
        self.case = case
        self.expected = expected if isinstance(expected, tuple) else (expected,)
        self.msg = msg
        self.regex = regex
        self.warning = None
        self.warnings = []

    # Warnings are not recorded here: under the "error" action the first one raised in the
    # block ends it and is the one checked.
    def __enter__(self):
        import warnings
        self.manager = warnings.catch_warnings()
        self.manager.__enter__()
        warnings.simplefilter('error')
        return self

    def __exit__(self, kind, value, tb):
        self.manager.__exit__(kind, value, tb)
        if kind is not None and issubclass(kind, self.expected) and (
                self.regex is None or _compile(self.regex).search(str(value))):
            self.warning = value
            self.filename = getattr(tb, 'tb_frame', None) and tb.tb_frame.f_code.co_filename
            self.lineno = getattr(tb, 'tb_lineno', None)
            return True
        if kind is not None:
            return False
        name = ', '.join(e.__name__ for e in self.expected)
        self.case.fail(self.case._formatMessage(self.msg, '%s not triggered' % name))

    handle = _RaisesContext.handle


class _LogsContext:
    def __init__(self, case, logger, level, no_logs):
        self.case = case
        self.logger_name = logger
        self.level = level
        self.no_logs = no_logs

    def __enter__(self):
        import logging
        self.logging = logging
        if isinstance(self.logger_name, logging.Logger):
            logger = self.logger_name
        else:
            logger = logging.getLogger(self.logger_name)
        self.logger = logger
        self.level = logging._checkLevel(self.level or logging.INFO) if isinstance(
            self.level, str) else (self.level or logging.INFO)
        watcher = self
        self.records = []
        self.output = []

        class Capturing(logging.Handler):
            def emit(self, record):
                watcher.records.append(record)
                watcher.output.append('%s:%s:%s' % (record.levelname, record.name,
                                                    record.getMessage()))
        self.handler = Capturing()
        self.saved = (logger.handlers[:], logger.level, logger.propagate)
        logger.handlers = [self.handler]
        logger.setLevel(self.level)
        logger.propagate = False
        return None if self.no_logs else self

    def __exit__(self, kind, value, tb):
        self.logger.handlers, level, self.logger.propagate = self.saved
        self.logger.setLevel(level)
        if kind is not None:
            return False
        if self.no_logs:
            if self.records:
                self.case.fail('Unexpected logs found: %r' % self.output)
        elif not self.records:
            self.case.fail('no logs of level %s or higher triggered on %s' % (
                self.logging.getLevelName(self.level), self.logger.name))


class TestCase:
    failureException = AssertionError
    longMessage = True
    maxDiff = 80 * 8
    _class_cleanups = []

    def __init__(self, methodName='runTest'):
        self._testMethodName = methodName
        self._outcome = None
        self._subtest = None
        self._cleanups = []
        self._type_equality = {}
        if methodName != 'runTest' and not hasattr(self, methodName):
            raise ValueError('no such test method in %s: %s' % (type(self).__name__, methodName))

    # Fixtures.
    def setUp(self):
        pass

    def tearDown(self):
        pass

    @classmethod
    def setUpClass(cls):
        pass

    @classmethod
    def tearDownClass(cls):
        pass

    def addCleanup(self, function, *args, **kwargs):
        self._cleanups.append((function, args, kwargs))

    def enterContext(self, manager):
        result = type(manager).__enter__(manager)
        self.addCleanup(type(manager).__exit__, manager, None, None, None)
        return result

    @classmethod
    def addClassCleanup(cls, function, *args, **kwargs):
        if '_class_cleanups' not in cls.__dict__:
            cls._class_cleanups = []
        cls._class_cleanups.append((function, args, kwargs))

    @classmethod
    def enterClassContext(cls, manager):
        result = type(manager).__enter__(manager)
        cls.addClassCleanup(type(manager).__exit__, manager, None, None, None)
        return result

    def doCleanups(self):
        outcome = self._outcome or _Outcome()
        while self._cleanups:
            function, args, kwargs = self._cleanups.pop()
            try:
                function(*args, **kwargs)
            except Exception as e:
                outcome.success = False
                outcome.errors.append((self, 'error', e))
        return outcome.success

    @classmethod
    def doClassCleanups(cls):
        errors = []
        cleanups = cls.__dict__.get('_class_cleanups', [])
        while cleanups:
            function, args, kwargs = cleanups.pop()
            try:
                function(*args, **kwargs)
            except Exception as e:
                errors.append(e)
        return errors

    # Identity.
    def id(self):
        cls = type(self)
        return '%s.%s.%s' % (cls.__module__, cls.__name__, self._testMethodName)

    def __str__(self):
        cls = type(self)
        return '%s (%s.%s.%s)' % (self._testMethodName, cls.__module__, cls.__name__,
                                  self._testMethodName)

    def __repr__(self):
        return '<%s testMethod=%s>' % (type(self).__name__, self._testMethodName)

    def __eq__(self, other):
        return type(self) is type(other) and self._testMethodName == other._testMethodName

    def __hash__(self):
        return hash((type(self), self._testMethodName))

    def shortDescription(self):
        return None

    def countTestCases(self):
        return 1

    def defaultTestResult(self):
        return TestResult()

    def subTest(self, msg=None, **params):
        return _SubTestContext(self, _SubTest(self, msg, params))

    def skipTest(self, reason):
        raise SkipTest(reason)

    # Running.
    def __call__(self, *args, **kwargs):
        return self.run(*args, **kwargs)

    def _call(self, outcome, function, *args):
        """Calls one stage; False when it raised (the outcome holds why)."""
        try:
            function(*args)
            return True
        except KeyboardInterrupt:
            raise
        except SkipTest as e:
            outcome.errors.append((self, 'skip', e))
        except _ExpectedFailure as e:
            outcome.errors.append((self, 'expected', e))
        except _UnexpectedSuccess as e:
            outcome.errors.append((self, 'unexpected', e))
        except self.failureException as e:
            outcome.success = False
            outcome.errors.append((self, 'failure', e))
        except BaseException as e:
            if isinstance(e, SystemExit):
                raise
            outcome.success = False
            outcome.errors.append((self, 'error', e))
        return False

    def _callTestMethod(self, method):
        result = method()
        if result is not None and not isinstance(self, IsolatedAsyncioTestCase):
            import warnings
            warnings.warn('It is deprecated to return a value that is not None from a test case (%s)' % (method,), DeprecationWarning)

    def _callSetUp(self):
        self.setUp()

    def _callTearDown(self):
        self.tearDown()

    def _callCleanup(self, function, *args, **kwargs):
        function(*args, **kwargs)

    def run(self, result=None):
        if result is None:
            result = self.defaultTestResult()
        result.startTest(self)
        try:
            cls = type(self)
            method = getattr(self, self._testMethodName)
            if getattr(cls, '__unittest_skip__', False):
                result.addSkip(self, getattr(cls, '__unittest_skip_why__', ''))
                return result
            outcome = _Outcome()
            self._outcome = outcome
            if self._call(outcome, self._callSetUp):
                self._call(outcome, self._callTestMethod, method)
                self._call(outcome, self._callTearDown)
            self.doCleanups()
            self._report(result, outcome)
            return result
        finally:
            self._outcome = None
            result.stopTest(self)

    def _report(self, result, outcome):
        reported = False
        for test, kind, exc in outcome.errors:
            if kind == 'skip':
                if test is self:
                    result.addSkip(self, str(exc))
                    reported = True
                else:
                    result.addSkip(test, str(exc))
            elif kind == 'expected':
                result.addExpectedFailure(self, exc)
                reported = True
            elif kind == 'unexpected':
                result.addUnexpectedSuccess(self)
                reported = True
            elif test is self:
                (result.addFailure if kind == 'failure' else result.addError)(self, exc)
                reported = True
            else:
                result.addSubTest(self, test, exc, kind)
                if not outcome.success:
                    reported = True
        if not reported:
            result.addSuccess(self)

    def debug(self):
        self.setUp()
        getattr(self, self._testMethodName)()
        self.tearDown()
        while self._cleanups:
            function, args, kwargs = self._cleanups.pop()
            function(*args, **kwargs)

    # Assertions.
    def _formatMessage(self, msg, standard):
        if msg is None:
            return standard
        if not self.longMessage:
            return msg
        return '%s : %s' % (standard, msg)

    def fail(self, msg=None):
        raise self.failureException(msg)

    def assertTrue(self, expr, msg=None):
        if not expr:
            self.fail(self._formatMessage(msg, '%s is not true' % _repr(expr)))

    def assertFalse(self, expr, msg=None):
        if expr:
            self.fail(self._formatMessage(msg, '%s is not false' % _repr(expr)))

    def addTypeEqualityFunc(self, typeobj, function):
        self._type_equality[typeobj] = function

    def assertEqual(self, first, second, msg=None):
        if type(first) is type(second):
            compare = self._type_equality.get(type(first))
            if compare is not None:
                if isinstance(compare, str):
                    compare = getattr(self, compare)
                compare(first, second, msg)
                return
        if not first == second:
            self.fail(self._formatMessage(msg, '%s != %s' % (_repr(first), _repr(second))))

    def assertNotEqual(self, first, second, msg=None):
        if not first != second:
            self.fail(self._formatMessage(msg, '%s == %s' % (_repr(first), _repr(second))))

    def _sequence_equal(self, first, second, msg, kind):
        if kind is not None:
            for item in (first, second):
                if not isinstance(item, kind):
                    self.fail(self._formatMessage(msg, '%s is not a %s' % (_repr(item),
                                                                             kind.__name__)))
        if first == second:
            return
        detail = '%s != %s' % (_repr(first), _repr(second))
        try:
            n1, n2 = len(first), len(second)
            for i in range(min(n1, n2)):
                if first[i] != second[i]:
                    detail += '\nFirst differing element %d:\n%s\n%s' % (
                        i, _repr(first[i]), _repr(second[i]))
                    break
            else:
                if n1 != n2:
                    detail += '\nlengths differ: %d != %d' % (n1, n2)
        except Exception:
            pass
        self.fail(self._formatMessage(msg, detail))

    def assertSequenceEqual(self, first, second, msg=None, seq_type=None):
        self._sequence_equal(first, second, msg, seq_type)

    def assertListEqual(self, first, second, msg=None):
        self._sequence_equal(first, second, msg, list)

    def assertTupleEqual(self, first, second, msg=None):
        self._sequence_equal(first, second, msg, tuple)

    def assertSetEqual(self, first, second, msg=None):
        try:
            missing = first - second
            extra = second - first
        except TypeError as e:
            self.fail(self._formatMessage(msg, 'invalid type when comparing sets: %s' % e))
        except AttributeError as e:
            self.fail(self._formatMessage(msg, 'first argument does not support set difference: %s' % e))
        if missing or extra:
            self.fail(self._formatMessage(msg, 'Items in the first set but not the second: %s'
                                          '; items in the second set but not the first: %s'
                                          % (_repr(missing), _repr(extra))))

    def assertDictEqual(self, first, second, msg=None):
        self.assertIsInstance(first, dict, 'First argument is not a dictionary')
        self.assertIsInstance(second, dict, 'Second argument is not a dictionary')
        if first != second:
            self.fail(self._formatMessage(msg, '%s != %s' % (_repr(first), _repr(second))))

    def assertMultiLineEqual(self, first, second, msg=None):
        self.assertIsInstance(first, str, 'First argument is not a string')
        self.assertIsInstance(second, str, 'Second argument is not a string')
        if first != second:
            self.fail(self._formatMessage(msg, '%s != %s' % (_repr(first, 600),
                                                             _repr(second, 600))))

    def assertCountEqual(self, first, second, msg=None):
        first, second = list(first), list(second)
        missing = list(second)
        extra = []
        for item in first:
            for i in range(len(missing)):
                if missing[i] is item or missing[i] == item:
                    del missing[i]
                    break
            else:
                extra.append(item)
        if missing or extra:
            self.fail(self._formatMessage(msg, 'Element counts were not equal: first has %s '
                                          'unmatched, second has %s' % (_repr(extra),
                                                                        _repr(missing))))

    def assertDictContainsSubset(self, subset, dictionary, msg=None):
        for key, value in subset.items():
            if key not in dictionary or dictionary[key] != value:
                self.fail(self._formatMessage(msg, 'key %s missing or different' % _repr(key)))

    def assertIs(self, first, second, msg=None):
        if first is not second:
            self.fail(self._formatMessage(msg, '%s is not %s' % (_repr(first), _repr(second))))

    def assertIsNot(self, first, second, msg=None):
        if first is second:
            self.fail(self._formatMessage(msg, 'unexpectedly identical: %s' % _repr(first)))

    def assertIsNone(self, obj, msg=None):
        if obj is not None:
            self.fail(self._formatMessage(msg, '%s is not None' % _repr(obj)))

    def assertIsNotNone(self, obj, msg=None):
        if obj is None:
            self.fail(self._formatMessage(msg, 'unexpectedly None'))

    def assertIn(self, member, container, msg=None):
        if member not in container:
            self.fail(self._formatMessage(msg, '%s not found in %s' % (_repr(member),
                                                                       _repr(container))))

    def assertNotIn(self, member, container, msg=None):
        if member in container:
            self.fail(self._formatMessage(msg, '%s unexpectedly found in %s' % (
                _repr(member), _repr(container))))

    def assertIsInstance(self, obj, cls, msg=None):
        if not isinstance(obj, cls):
            self.fail(self._formatMessage(msg, '%s is not an instance of %r' % (_repr(obj), cls)))

    def assertNotIsInstance(self, obj, cls, msg=None):
        if isinstance(obj, cls):
            self.fail(self._formatMessage(msg, '%s is an instance of %r' % (_repr(obj), cls)))

    def _compare(self, first, second, msg, holds, text):
        if not holds:
            self.fail(self._formatMessage(msg, '%s %s %s' % (_repr(first), text, _repr(second))))

    def assertGreater(self, a, b, msg=None):
        self._compare(a, b, msg, a > b, 'not greater than')

    def assertGreaterEqual(self, a, b, msg=None):
        self._compare(a, b, msg, a >= b, 'not greater than or equal to')

    def assertLess(self, a, b, msg=None):
        self._compare(a, b, msg, a < b, 'not less than')

    def assertLessEqual(self, a, b, msg=None):
        self._compare(a, b, msg, a <= b, 'not less than or equal to')

    def _almost(self, first, second, places, msg, delta):
        if first == second:
            return True, ''
        if delta is not None and places is not None:
            raise TypeError('specify delta or places not both')
        diff = abs(first - second)
        if delta is not None:
            return diff <= delta, '%s != %s within %r delta (%r difference)' % (
                _repr(first), _repr(second), delta, diff)
        if places is None:
            places = 7
        return round(diff, places) == 0, '%s != %s within %r places (%r difference)' % (
            _repr(first), _repr(second), places, diff)

    def assertAlmostEqual(self, first, second, places=None, msg=None, delta=None):
        ok, text = self._almost(first, second, places, msg, delta)
        if not ok:
            self.fail(self._formatMessage(msg, text))

    def assertNotAlmostEqual(self, first, second, places=None, msg=None, delta=None):
        if first != second:
            ok, text = self._almost(first, second, places, msg, delta)
            if not ok:
                return
        self.fail(self._formatMessage(msg, '%s == %s' % (_repr(first), _repr(second))))

    def assertRegex(self, text, regex, msg=None):
        pattern = _compile(regex)
        if not pattern.search(text):
            self.fail(self._formatMessage(msg, "Regex didn't match: %r not found in %r" % (
                pattern.pattern, text)))

    def assertNotRegex(self, text, regex, msg=None):
        pattern = _compile(regex)
        match = pattern.search(text)
        if match:
            self.fail(self._formatMessage(msg, 'Regex matched: %r matches %r in %r' % (
                text[match.start():match.end()], pattern.pattern, text)))

    def assertRaises(self, expected, *args, **kwargs):
        return _RaisesContext(self, expected).handle(args, kwargs)

    def assertRaisesRegex(self, expected, regex, *args, **kwargs):
        return _RaisesContext(self, expected, regex=regex).handle(args, kwargs)

    def assertWarns(self, expected, *args, **kwargs):
        return _WarningsContext(self, expected).handle(args, kwargs)

    def assertWarnsRegex(self, expected, regex, *args, **kwargs):
        return _WarningsContext(self, expected, regex=regex).handle(args, kwargs)

    def assertLogs(self, logger=None, level=None):
        return _LogsContext(self, logger, level, False)

    def assertNoLogs(self, logger=None, level=None):
        return _LogsContext(self, logger, level, True)

    # Old names, still used by older tests.
    assertEquals = failUnlessEqual = assertEqual
    assertNotEquals = failIfEqual = assertNotEqual
    assertAlmostEquals = assertAlmostEqual
    assertNotAlmostEquals = assertNotAlmostEqual
    assert_ = failUnless = assertTrue
    failIf = assertFalse
    assertRaisesRegexp = assertRaisesRegex
    assertRegexpMatches = assertRegex


class FunctionTestCase(TestCase):
    def __init__(self, testFunc, setUp=None, tearDown=None, description=None):
        TestCase.__init__(self)
        self._function = testFunc
        self._set_up = setUp
        self._tear_down = tearDown

    def setUp(self):
        if self._set_up is not None:
            self._set_up()

    def tearDown(self):
        if self._tear_down is not None:
            self._tear_down()

    def runTest(self):
        self._function()

    def id(self):
        return self._function.__name__


class IsolatedAsyncioTestCase(TestCase):
    """Runs each test, and its asynchronous set-up and tear-down, in an event loop of its own."""

    async def asyncSetUp(self):
        pass

    async def asyncTearDown(self):
        pass

    def addAsyncCleanup(self, function, *args, **kwargs):
        self.addCleanup(self._run_async, function, *args, **kwargs)

    async def enterAsyncContext(self, manager):
        result = await type(manager).__aenter__(manager)
        self.addAsyncCleanup(type(manager).__aexit__, manager, None, None, None)
        return result

    def _run_async(self, function, *args, **kwargs):
        import asyncio
        result = function(*args, **kwargs)
        if hasattr(result, 'send'):
            return asyncio.run(result)
        return result

    def _callSetUp(self):
        self.setUp()
        self._run_async(self.asyncSetUp)

    def _callTestMethod(self, method):
        self._run_async(method)

    def _callTearDown(self):
        self._run_async(self.asyncTearDown)
        self.tearDown()


class TestSuite:
    def __init__(self, tests=()):
        self._tests = []
        self.addTests(tests)

    def __iter__(self):
        return iter(self._tests)

    def __eq__(self, other):
        return isinstance(other, TestSuite) and self._tests == other._tests

    def countTestCases(self):
        return sum(test.countTestCases() for test in self._tests)

    def addTest(self, test):
        if not callable(test):
            raise TypeError('%r is not callable' % (test,))
        if isinstance(test, type) and issubclass(test, (TestCase, TestSuite)):
            raise TypeError('TestCases and TestSuites must be instantiated before passing '
                            'them to addTest()')
        self._tests.append(test)

    def addTests(self, tests):
        if isinstance(tests, str):
            raise TypeError('tests must be an iterable of tests, not a string')
        for test in tests:
            self.addTest(test)

    def __call__(self, result):
        return self.run(result)

    def run(self, result):
        for test in self._tests:
            if result.shouldStop:
                break
            if isinstance(test, TestSuite):
                test.run(result)
            else:
                _run_in_class(test, result)
        _finish_class(result)
        return result


# Class fixtures run once around the tests of a class that follow one another in a suite.
def _finish_class(result):
    cls = result._current_class
    result._current_class = None
    if cls is None or result._class_failed:
        return
    try:
        cls.tearDownClass()
    except Exception as e:
        result.addError(_ClassFixture(cls, 'tearDownClass'), e)
    for e in cls.doClassCleanups():
        result.addError(_ClassFixture(cls, 'tearDownClass'), e)


def _run_in_class(test, result):
    cls = type(test)
    if cls is not result._current_class:
        _finish_class(result)
        result._current_class = cls
        result._class_failed = False
        if isinstance(test, TestCase) and not getattr(cls, '__unittest_skip__', False):
            try:
                cls.setUpClass()
            except SkipTest as e:
                result._class_failed = True
                result.addSkip(_ClassFixture(cls, 'setUpClass'), str(e))
            except Exception as e:
                result._class_failed = True
                result.addError(_ClassFixture(cls, 'setUpClass'), e)
                for error in cls.doClassCleanups():
                    result.addError(_ClassFixture(cls, 'setUpClass'), error)
    if not result._class_failed:
        test(result)


class _ClassFixture:
    def __init__(self, cls, stage):
        self.cls = cls
        self.stage = stage

    def id(self):
        return '%s (%s.%s)' % (self.stage, self.cls.__module__, self.cls.__name__)

    __str__ = id


class TestResult:
    def __init__(self, stream=None, descriptions=None, verbosity=None):
        self.failures = []
        self.errors = []
        self.skipped = []
        self.expectedFailures = []
        self.unexpectedSuccesses = []
        self.testsRun = 0
        self.shouldStop = False
        self.buffer = False
        self.failfast = False
        self._current_class = None
        self._class_failed = False

    def startTest(self, test):
        self.testsRun += 1

    def stopTest(self, test):
        pass

    def startTestRun(self):
        pass

    def stopTestRun(self):
        pass

    def _describe(self, exc):
        return '%s: %s' % (type(exc).__name__, exc)

    def addSuccess(self, test):
        pass

    def addFailure(self, test, exc):
        self.failures.append((test, self._describe(exc)))
        if self.failfast:
            self.stop()

    def addError(self, test, exc):
        self.errors.append((test, self._describe(exc)))
        if self.failfast:
            self.stop()

    def addSkip(self, test, reason):
        self.skipped.append((test, reason))

    def addExpectedFailure(self, test, exc):
        self.expectedFailures.append((test, self._describe(exc)))

    def addUnexpectedSuccess(self, test):
        self.unexpectedSuccesses.append(test)

    def addSubTest(self, test, subtest, exc, kind=None):
        if exc is None:
            return
        if kind == 'failure':
            self.failures.append((subtest, self._describe(exc)))
        else:
            self.errors.append((subtest, self._describe(exc)))

    def wasSuccessful(self):
        return not (self.failures or self.errors or self.unexpectedSuccesses)

    def stop(self):
        self.shouldStop = True


class TextTestResult(TestResult):
    def __init__(self, stream, descriptions=True, verbosity=1):
        TestResult.__init__(self)
        self.stream = stream
        self.verbosity = verbosity
        self._subtest_failed = False

    def _write(self, text):
        self.stream.write(text)

    def startTest(self, test):
        TestResult.startTest(self, test)
        self._subtest_failed = False
        if self.verbosity > 1:
            self._write(str(test) + ' ... ')

    def _status(self, long, short):
        if self.verbosity > 1:
            self._write(long + '\n')
        elif self.verbosity == 1:
            self._write(short)

    def addSuccess(self, test):
        self._status('ok', '.')

    def addFailure(self, test, exc):
        TestResult.addFailure(self, test, exc)
        self._status('FAIL', 'F')

    def addError(self, test, exc):
        TestResult.addError(self, test, exc)
        self._status('ERROR', 'E')

    def addSkip(self, test, reason):
        TestResult.addSkip(self, test, reason)
        self._status('skipped %r' % (reason,), 's')

    def addExpectedFailure(self, test, exc):
        TestResult.addExpectedFailure(self, test, exc)
        self._status('expected failure', 'x')

    def addUnexpectedSuccess(self, test):
        TestResult.addUnexpectedSuccess(self, test)
        self._status('unexpected success', 'u')

    def addSubTest(self, test, subtest, exc, kind=None):
        TestResult.addSubTest(self, test, subtest, exc, kind)
        if exc is not None and not self._subtest_failed:
            self._subtest_failed = True
            self._status('FAIL' if kind == 'failure' else 'ERROR',
                         'F' if kind == 'failure' else 'E')

    def printErrors(self):
        if self.verbosity > 0:
            self._write('\n')
        for kind, entries in (('ERROR', self.errors), ('FAIL', self.failures)):
            for test, text in entries:
                self._write('=' * 70 + '\n%s: %s\n' % (kind, test) + '-' * 70 + '\n')
                self._write(text + '\n\n')


class TextTestRunner:
    resultclass = TextTestResult

    def __init__(self, stream=None, descriptions=True, verbosity=1, failfast=False,
                 buffer=False, resultclass=None, warnings=None, **kwargs):
        self.stream = stream if stream is not None else sys.stderr
        self.descriptions = descriptions
        self.verbosity = verbosity
        self.failfast = failfast
        if resultclass is not None:
            self.resultclass = resultclass

    def _makeResult(self):
        return self.resultclass(self.stream, self.descriptions, self.verbosity)

    def run(self, test):
        result = self._makeResult()
        result.failfast = self.failfast
        start = _clock()
        result.startTestRun()
        try:
            test(result)
        finally:
            result.stopTestRun()
        elapsed = _clock() - start
        result.printErrors()
        run = result.testsRun
        write = self.stream.write
        write('-' * 70 + '\n')
        write('Ran %d test%s in %.3fs\n\n' % (run, '' if run == 1 else 's', elapsed))
        notes = []
        for name, entries in (('failures', result.failures), ('errors', result.errors),
                              ('skipped', result.skipped),
                              ('expected failures', result.expectedFailures),
                              ('unexpected successes', result.unexpectedSuccesses)):
            if entries:
                notes.append('%s=%d' % (name, len(entries)))
        status = 'OK' if result.wasSuccessful() else 'FAILED'
        write(status + (' (%s)' % ', '.join(notes) if notes else '') + '\n')
        return result


def _test_names(cls, prefix):
    names = []
    seen = set()
    stack = [cls]
    while stack:
        klass = stack.pop(0)
        for name, value in klass.__dict__.items():
            if name.startswith(prefix) and name not in seen and callable(value):
                seen.add(name)
                names.append(name)
        stack.extend(klass.__bases__)
    names.sort()
    return names


class TestLoader:
    testMethodPrefix = 'test'
    suiteClass = TestSuite

    def getTestCaseNames(self, testCaseClass):
        return _test_names(testCaseClass, self.testMethodPrefix)

    def loadTestsFromTestCase(self, testCaseClass):
        if issubclass(testCaseClass, TestSuite):
            raise TypeError('Test cases should not be derived from TestSuite.')
        names = self.getTestCaseNames(testCaseClass)
        if not names and hasattr(testCaseClass, 'runTest'):
            names = ['runTest']
        return self.suiteClass([testCaseClass(name) for name in names])

    def loadTestsFromModule(self, module, pattern=None):
        load_tests = getattr(module, 'load_tests', None)
        tests = []
        for name, value in module.__dict__.items():
            if isinstance(value, type) and issubclass(value, TestCase) and value not in (
                    TestCase, FunctionTestCase, IsolatedAsyncioTestCase):
                tests.append(self.loadTestsFromTestCase(value))
        suite = self.suiteClass(tests)
        if load_tests is not None:
            return load_tests(self, suite, pattern)
        return suite

    def loadTestsFromName(self, name, module=None):
        parts = name.split('.')
        if module is None:
            module = __import__(parts[0])
            for part in parts[1:]:
                try:
                    module = __import__('.'.join(parts[:parts.index(part) + 1]), None, None,
                                        ('x',))
                except ImportError:
                    break
            parts = parts[len(module.__name__.split('.')):]
        obj, parent = module, None
        for part in parts:
            parent, obj = obj, getattr(obj, part)
        if isinstance(obj, type) and issubclass(obj, TestCase):
            return self.loadTestsFromTestCase(obj)
        if isinstance(parent, type) and issubclass(parent, TestCase):
            return self.suiteClass([parent(parts[-1])])
        if isinstance(obj, TestSuite):
            return obj
        if hasattr(obj, '__dict__') and not callable(obj):
            return self.loadTestsFromModule(obj)
        raise TypeError("don't know how to make test from: %s" % name)

    def loadTestsFromNames(self, names, module=None):
        return self.suiteClass([self.loadTestsFromName(name, module) for name in names])


defaultTestLoader = TestLoader()


class main:
    """Runs the tests of a module (by default __main__) and exits with their verdict."""

    def __init__(self, module='__main__', defaultTest=None, argv=None, testRunner=None,
                 testLoader=defaultTestLoader, exit=True, verbosity=1, failfast=False,
                 **kwargs):
        if isinstance(module, str):
            module = sys.modules[module] if module in sys.modules else __import__(module)
        argv = list(sys.argv if argv is None else argv)[1:]
        names = []
        for arg in argv:
            if arg == '-v':
                verbosity = 2
            elif arg == '-q':
                verbosity = 0
            elif arg in ('-f', '--failfast'):
                failfast = True
            else:
                names.append(arg)
        if not names and defaultTest is not None:
            names = [defaultTest] if isinstance(defaultTest, str) else list(defaultTest)
        if names:
            test = testLoader.loadTestsFromNames(names, module)
        else:
            test = testLoader.loadTestsFromModule(module)
        runner = testRunner or TextTestRunner(verbosity=verbosity, failfast=failfast)
        if isinstance(runner, type):
            runner = runner(verbosity=verbosity, failfast=failfast)
        self.result = runner.run(test)
        if exit:
            sys.exit(0 if self.result.wasSuccessful() else 1)
