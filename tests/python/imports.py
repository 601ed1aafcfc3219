# Where import finds modules, checked against CPython on a tree of our own (import_tree/):
# built-in modules before files, files on the path before modules CPython does not build in
# (json, array), packages with __init__.py, a file beside a directory of the same name, bare
# directories as namespace packages, relative imports by level, circular imports, submodules
# set as attributes of their packages, and a module that fails half-way: it is not kept, and
# importing it again runs it again.
import sys

sys.path.insert(0, __file__.rsplit("/", 1)[0] + "/import_tree")


def attempt(label, thunk):
    try:
        print(label, thunk())
    except ImportError as e:
        print(label, "ImportError")
    except Exception as e:
        print(label, type(e).__name__)


import gc
import json
import array

print(json.WHO, array.WHO, hasattr(gc, "WHO"), callable(gc.collect))

import pkg.sub.deep

print(pkg.INIT, pkg.leaf.VALUE, pkg.leaf.SIBLING, pkg.sub.deep.NAME, pkg.sub.deep.FAR)
print(pkg.sub.parent_leaf is pkg.leaf, pkg.sub.deep.parent_leaf is pkg.leaf, pkg.sub.deep.VALUE)
print(sorted(m for m in sys.modules if m.startswith("pkg")))
import pkg
import pkg.leaf as leaf_alias

print(leaf_alias is pkg.leaf, __import__("pkg.sub.deep") is pkg, __import__("pkg.sub.deep", None, None, ("x",)) is pkg.sub.deep)
from pkg import sibling
from pkg.sub import deep

print(sibling.WHO, deep is pkg.sub.deep)
attempt("missing name", lambda: __import__("pkg", None, None, ("nothing",)).nothing)
attempt("beyond the top", lambda: __import__("pkg.beyond"))
attempt("missing module", lambda: __import__("no_such_module"))
attempt("missing submodule", lambda: __import__("pkg.no_such"))

import both
import nsdir.part

print(both.WHO, hasattr(both, "inside"), nsdir.part.WHO, nsdir.part is sys.modules["nsdir.part"])

import twin

print(twin.WHO)

for attempt_number in (1, 2):
    attempt("broken", lambda: __import__("broken"))
    print("broken" in sys.modules)

import cyc_a

print(cyc_a.A, cyc_a.SEEN_BY_A, sys.modules["cyc_b"].SEEN_BY_B)

attempt("empty name", lambda: __import__(""))
attempt("negative level", lambda: __import__("pkg", None, None, None, -1))
attempt("relative from the top", lambda: __import__("x", globals(), None, ("y",), 1))

# sys.modules may hold objects that are not modules; they have no submodules.
sys.modules["not_a_package"] = object()
attempt("submodule of a non-module", lambda: __import__("not_a_package.sub"))
del sys.modules["not_a_package"]
