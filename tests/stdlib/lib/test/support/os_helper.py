import os

TESTFN = '@test_board_tmp'
TESTFN_ASCII = TESTFN


def unlink(filename):
    try:
        os.remove(filename)
    except OSError:
        pass


def rmtree(path):
    try:
        for name in os.listdir(path):
            full = path + '/' + name
            try:
                os.remove(full)
            except OSError:
                rmtree(full)
        os.rmdir(path)
    except OSError:
        pass


def temp_dir(path=None, quiet=False):
    raise __import__('unittest').SkipTest('no temporary directories')


def change_cwd(path, quiet=False):
    raise __import__('unittest').SkipTest('no working directory changes')


class EnvironmentVarGuard(dict):
    def __enter__(self):
        return self

    def __exit__(self, *exc):
        pass
