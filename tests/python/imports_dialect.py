# Import where this system differs from CPython on purpose (DIALECT.md, "Import"); the expected
# output is this system's:
# - every extensible built-in module (collections, errno, io, ...) gives way to a file of the same
#   name on the path (CPython has some of them loaded before the program starts);
# - a package's __path__ is the directory as a string; built-in modules are never in sys.modules;
# - with sys.path empty only built-in modules are found: neither files nor modules loaded before;
# - a precompiled module (.kty) is taken when there is no source of the same name, and a file
#   that is not a valid one is refused (ValueError) and not kept in sys.modules;
# - a path longer than the import buffer (96 bytes) is RuntimeError;
# - the error texts are this system's.
import sys

tree = __file__.rsplit("/", 1)[0] + "/import_tree"
sys.path.insert(0, tree)
sys.path.insert(0, tree + "/ext")


def attempt(label, thunk):
    try:
        print(label, thunk())
    except Exception as e:
        print(label, type(e).__name__, e)


import collections
import errno

print(collections.WHO, errno.WHO)

import pkg

print(type(pkg.__path__).__name__, pkg.__path__.endswith("/import_tree/pkg"), pkg.__file__.endswith("pkg/__init__.py"))
import nsdir

print(nsdir.__path__.endswith("/nsdir"), hasattr(nsdir, "__file__"), "gc" in sys.modules, "sys" in sys.modules)
attempt("lonely precompiled", lambda: __import__("lonely"))
print("lonely" in sys.modules)

saved = sys.path
sys.path = []
import json

print(hasattr(json, "WHO"), callable(json.dumps))
attempt("loaded before, path empty", lambda: __import__("pkg"))
sys.path = saved

sys.path.insert(0, "/" + "d" * 90)
attempt("path too long", lambda: __import__("anything"))
sys.path.pop(0)

attempt("missing module", lambda: __import__("no_such_module"))
attempt("missing submodule", lambda: __import__("pkg.no_such"))
attempt("beyond the top", lambda: __import__("pkg.beyond"))
attempt("relative from the top", lambda: __import__("x", globals(), None, ("y",), 1))
attempt("relative without a dict", lambda: __import__("x", 5, None, ("y",), 1))
attempt("relative without a name", lambda: __import__("x", {}, None, ("y",), 1))
attempt("name not text", lambda: __import__(5))
attempt("empty component", lambda: __import__("pkg..leaf"))
attempt("path as a name", lambda: __import__("pkg/leaf"))
