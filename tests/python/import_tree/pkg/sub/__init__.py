from .. import leaf as parent_leaf
