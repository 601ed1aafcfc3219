print("loading pkg.leaf")
VALUE = 42
from . import sibling
SIBLING = sibling.WHO
