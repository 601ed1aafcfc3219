from ..leaf import VALUE
from . import parent_leaf
from ..sibling import WHO as FAR
NAME = __name__
