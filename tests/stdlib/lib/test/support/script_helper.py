import unittest


def assert_python_ok(*args, **env):
    raise unittest.SkipTest('no subprocesses on the board')


assert_python_failure = assert_python_ok
spawn_python = assert_python_ok
