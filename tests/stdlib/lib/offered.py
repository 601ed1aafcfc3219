# Where a test file takes for granted more of a module than the board offers, its own tables are
# cut down to what the board has before its tests are collected.


def test_hashlib(module):
    # The board hashes with MD5, SHA-1 and SHA-256 only.
    module.HashLibTestCase.supported_hash_names = ('md5', 'MD5', 'sha1', 'SHA1', 'sha256', 'SHA256')


def restrict(module_name, module):
    cut = globals().get(module_name)
    if cut is not None:
        cut(module)
