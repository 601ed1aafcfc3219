# Runs one of CPython's test files under ketch with our unittest and prints a verdict line per
# test ("@@ PASS Class.method"), flushing as it goes so the driver can tell which test a crash or
# hang stopped in.
#
#     ketch runner.py CPYTHON_TEST_DIR MODULE [LIST_FILE | --all] [--skip LIST_FILE]

import sys

here = sys.argv[0].rpartition('/')[0] or '.'
cpython_dir, module_name = sys.argv[1], sys.argv[2]
selection = sys.argv[3] if len(sys.argv) > 3 else '--all'
excluded = set()
if len(sys.argv) > 5 and sys.argv[4] == '--skip':
    with open(sys.argv[5]) as f:
        excluded = set(line.strip() for line in f if line.strip())

# Our support modules, the modules frozen into ketch, asyncio (a library copied to the drive on
# the board), then CPython's test directory for the test file and its data modules.
sys.path[:] = [here + '/lib', '.frozen', here + '/../../extmod', cpython_dir]

import absent
import offered
absent.install()

# Data modules the test files import from the test package: ours holds only the support
# stand-ins, so they are loaded from CPython's directory and entered under test.
import test
for helper in ('mod_generics_cache', '_typed_dict_helper', 'ann_module', 'ann_module2',
               'ann_module3', 'ann_module5', 'ann_module6', 'ann_module8'):
    try:
        setattr(test, helper, __import__(helper))
        sys.modules['test.' + helper] = getattr(test, helper)
    except Exception:
        pass

import unittest


def read_list(path):
    names = []
    with open(path) as f:
        for line in f:
            line = line.split('#')[0].strip()
            if line:
                names.append(line)
    return names


def flat(suite, out):
    for test in suite:
        if isinstance(test, unittest.TestSuite):
            flat(test, out)
        else:
            out.append(test)
    return out


def short_id(test):
    if isinstance(test, unittest.TestCase):
        return '%s.%s' % (type(test).__name__, test._testMethodName)
    return str(test)


def one_line(exc_text):
    text = exc_text.replace('\n', ' | ')
    return text if len(text) < 300 else text[:300] + '...'


class Recorder(unittest.TestResult):
    def __init__(self):
        unittest.TestResult.__init__(self)
        self.verdicts = {}

    def _say(self, verdict, test, detail=''):
        name = short_id(test)
        if name in self.verdicts and self.verdicts[name] != 'PASS':
            return
        self.verdicts[name] = verdict
        sys.stdout.write('@@ %s %s%s\n' % (verdict, name, ' :: ' + one_line(detail) if detail else ''))

    def startTest(self, test):
        unittest.TestResult.startTest(self, test)
        # A test whose setUp stops at a placeholder skips its tearDown: the root logger's
        # handlers are put back here so the next tests start clean.
        logging = sys.modules.get('logging')
        self.root_handlers = logging.root.handlers[:] if logging is not None else None
        sys.stdout.write('@@ START %s\n' % short_id(test))
        self.current = test
        self.failed = None

    def stopTest(self, test):
        logging = sys.modules.get('logging')
        if logging is not None and self.root_handlers is not None:
            logging.root.handlers[:] = self.root_handlers
        if self.failed is not None:
            self._say(self.failed[0], test, self.failed[1])
        elif short_id(test) not in self.verdicts:
            self._say('PASS', test)

    def _mark(self, test, kind, exc):
        text = self._describe(exc)
        if isinstance(test, unittest.TestCase) and test is getattr(self, 'current', None):
            if self.failed is None:
                self.failed = (kind, text)
        else:
            # a class fixture: every test of the class not yet run is lost with it
            sys.stdout.write('@@ FIXTURE %s :: %s\n' % (test, one_line(text)))

    def _describe(self, exc):
        # The exception first, then the innermost frames: a verdict line stays readable.
        text = '%s: %s' % (type(exc).__name__, exc)
        try:
            import traceback
            frames = [line.strip() for line in ''.join(traceback.format_exception(
                type(exc), exc, exc.__traceback__)).split('\n') if line.startswith('  File')]
            text += ' | ' + ' | '.join(frames[-2:])
        except Exception:
            pass
        return text

    def addFailure(self, test, exc):
        self._mark(test, 'FAIL', exc)

    def addError(self, test, exc):
        self._mark(test, 'ERROR', exc)

    def addSubTest(self, test, subtest, exc, kind=None):
        if exc is not None:
            self._mark(test, 'FAIL' if kind == 'failure' else 'ERROR', exc)

    def addSkip(self, test, reason):
        if isinstance(test, unittest.TestCase):
            if self.failed is None and test is getattr(self, 'current', None):
                self._say('SKIP', test, reason)
        else:
            sys.stdout.write('@@ FIXTURE %s :: skipped %s\n' % (test, reason))

    def addExpectedFailure(self, test, exc):
        self._say('PASS', test)

    def addUnexpectedSuccess(self, test):
        self.failed = ('FAIL', 'unexpected success')


def main():
    try:
        module = __import__(module_name)
    except BaseException as e:
        import traceback
        # the end of the traceback says what failed
        text = ''.join(traceback.format_exception(type(e), e, e.__traceback__))
        sys.stdout.write('@@ IMPORT-ERROR %s\n' % one_line(text[-290:]))
        raise SystemExit(3)
    offered.restrict(module_name, module)
    try:
        suite = unittest.defaultTestLoader.loadTestsFromModule(module)
    except unittest.SkipTest:
        # its load_tests adds doctests, which need modules the board lacks: the classes alone
        module.load_tests = None
        suite = unittest.defaultTestLoader.loadTestsFromModule(module)
    tests = flat(suite, [])
    if selection != '--all':
        wanted = set(read_list(selection))
        tests = [t for t in tests if short_id(t) in wanted]
    tests = [t for t in tests if short_id(t) not in excluded]
    result = Recorder()
    unittest.TestSuite(tests).run(result)
    sys.stdout.write('@@ DONE %d\n' % len(tests))


main()
