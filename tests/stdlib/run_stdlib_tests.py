#!/usr/bin/env python3
"""Run CPython's own test file for a library module under ketch, through our unittest.

    run_stdlib_tests.py --ketch build/ketch test_copy            check: every test listed in
                                                                 expected/test_copy.txt passes
    run_stdlib_tests.py --ketch build/ketch --survey test_copy   run every test, print the
                                                                 verdicts and the counts
    run_stdlib_tests.py --ketch build/ketch --survey --write test_copy
                                                                 ... and rewrite the list

The test files come from Debian's libpython3.11-testsuite (/usr/lib/python3.11/test); without
it the check is skipped (exit status 77). The list of a module holds the tests that pass on the
board; tests/python/DIALECT.md says why the others do not.

A survey survives a test that crashes or hangs ketch: the run starts again without it, and the
test counts as failed.
"""
import argparse
import collections
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CPYTHON_TESTS = '/usr/lib/python3.11/test'
SKIP_STATUS = 77
VERDICT = re.compile(r'^@@ (\S+) ?(.*)$')


def run_once(ketch, module, selection, excluded, timeout):
    """One ketch run; (verdicts {test: (verdict, detail)}, last started test or None, note)."""
    cmd = [ketch, '--heap-limit', '512M', os.path.join(HERE, 'runner.py'), CPYTHON_TESTS,
           module, selection]
    skip_file = None
    if excluded:
        skip_file = os.path.join(os.environ.get('TMPDIR', '/tmp'),
                                 'stdlib-skip-%d-%s.txt' % (os.getpid(), module))
        with open(skip_file, 'w') as f:
            f.write('\n'.join(sorted(excluded)) + '\n')
        cmd += ['--skip', skip_file]
    try:
        proc = subprocess.run(cmd, cwd=os.environ.get('TMPDIR', '/tmp'), capture_output=True,
                              timeout=timeout)
        out, note = proc.stdout, None
        if proc.returncode not in (0, 1):
            note = 'exit status %d' % proc.returncode
    except subprocess.TimeoutExpired as e:
        out, note = e.stdout or b'', 'timed out after %d s' % timeout
    finally:
        if skip_file:
            os.unlink(skip_file)
    verdicts, started, done = {}, None, False
    for line in out.decode('utf-8', 'replace').splitlines():
        m = VERDICT.match(line)
        if not m:
            continue
        kind, rest = m.groups()
        if kind == 'START':
            started = rest
        elif kind == 'DONE':
            done = True
        elif kind == 'IMPORT-ERROR':
            return {}, None, 'import failed: ' + rest
        elif kind == 'FIXTURE':
            continue
        else:
            name, _, detail = rest.partition(' :: ')
            verdicts[name] = (kind, detail)
            if name == started:
                started = None
    if done:
        return verdicts, None, None
    return verdicts, started, note or 'stopped early'


def run_all(ketch, module, selection, timeout, budget):
    """Runs until every selected test has a verdict, starting again past crashes and hangs."""
    verdicts, excluded = {}, set()
    for _ in range(budget):
        got, stopped_in, note = run_once(ketch, module, selection, excluded, timeout)
        verdicts.update(got)
        excluded.update(got)
        if note is None:
            return verdicts, None
        if stopped_in is None:
            return verdicts, note
        verdicts[stopped_in] = ('CRASH', note)
        excluded.add(stopped_in)
    return verdicts, 'too many crashes'


def read_list(path):
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return [line.split('#')[0].strip() for line in f if line.split('#')[0].strip()]


def write_list(path, module, passing):
    with open(path, 'w') as f:
        f.write('# The tests of CPython\'s %s.py that pass on the board (run_stdlib_tests.py).\n'
                % module)
        for name in sorted(passing):
            f.write(name + '\n')


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--ketch', required=True)
    ap.add_argument('--survey', action='store_true')
    ap.add_argument('--write', action='store_true')
    ap.add_argument('--verbose', action='store_true')
    ap.add_argument('--timeout', type=int, default=300)
    ap.add_argument('module')
    args = ap.parse_args()
    args.ketch = os.path.abspath(args.ketch)  # the runs start in a scratch directory
    if not os.path.exists(os.path.join(CPYTHON_TESTS, args.module + '.py')):
        print('%s.py not found in %s: install libpython3.11-testsuite' % (args.module,
                                                                          CPYTHON_TESTS))
        return SKIP_STATUS
    list_path = os.path.join(HERE, 'expected', args.module + '.txt')
    if args.survey:
        verdicts, note = run_all(args.ketch, args.module, '--all', args.timeout, 50)
        counts = collections.Counter(v for v, _ in verdicts.values())
        for name in sorted(verdicts):
            verdict, detail = verdicts[name]
            if verdict != 'PASS' or args.verbose:
                print('%-6s %s%s' % (verdict, name, ' :: ' + detail if detail else ''))
        print('%s: %d tests, %s%s' % (args.module, len(verdicts), ', '.join(
            '%s %d' % kv for kv in sorted(counts.items())), '; ' + note if note else ''))
        if args.write:
            write_list(list_path, args.module,
                       [n for n, (v, _) in verdicts.items() if v == 'PASS'])
        return 0
    expected = read_list(list_path)
    if not expected:
        print('no tests listed in', list_path)
        return 1
    verdicts, note = run_all(args.ketch, args.module, list_path, args.timeout, 3)
    failed = [n for n in expected if verdicts.get(n, ('MISSING', ''))[0] != 'PASS']
    for name in failed:
        verdict, detail = verdicts.get(name, ('MISSING', 'no verdict'))
        print('%-6s %s :: %s' % (verdict, name, detail))
    print('%s: %d of %d listed tests pass%s' % (args.module, len(expected) - len(failed),
                                                len(expected), '; ' + note if note else ''))
    return 1 if failed or note else 0


if __name__ == '__main__':
    sys.exit(main())
