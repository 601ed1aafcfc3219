# The board runs one Python thread: tests that need threads are skipped.
import unittest


def requires_working_threading(*, module=False):
    if module:
        raise unittest.SkipTest('no threads on the board')
    return unittest.skip('no threads on the board')


def reap_threads(func):
    return func


def threading_setup():
    return ()


def threading_cleanup(*original):
    pass


def start_threads(threads, unlock=None):
    raise unittest.SkipTest('no threads on the board')


def join_thread(thread, timeout=None):
    raise unittest.SkipTest('no threads on the board')
