print("loading pkg")
INIT = "pkg/__init__.py"
from . import leaf
