# A deep copy of an object graph and a walk over it: instances holding lists, dicts, tuples,
# sets and each other, with shared parts and cycles (parent links), are copied by a memoising
# copier that dispatches on each value's class, then the copy is compared with the original
# node by node. The node counts and a checksum are checked.
import sys

ATOMS = (int, float, str, bool, type(None))


class Node:
    def __init__(self, name, parent):
        self.name = name
        self.parent = parent
        self.children = []
        self.attributes = {}
        self.position = (0, 0)


class Style:
    def __init__(self, colour, weight):
        self.colour = colour
        self.weight = weight
        self.flags = {"bold", "wide"} if weight > 2 else set()


def copy_list(value, memo):
    result = []
    memo[id(value)] = result
    for item in value:
        result.append(deep_copy(item, memo))
    return result


def copy_tuple(value, memo):
    items = [deep_copy(item, memo) for item in value]
    for a, b in zip(items, value):
        if a is not b:
            return tuple(items)
    return value


def copy_dict(value, memo):
    result = {}
    memo[id(value)] = result
    for key, item in value.items():
        result[deep_copy(key, memo)] = deep_copy(item, memo)
    return result


def copy_set(value, memo):
    result = set()
    memo[id(value)] = result
    for item in value:
        result.add(deep_copy(item, memo))
    return result


def copy_instance(value, memo):
    result = object.__new__(type(value))
    memo[id(value)] = result
    for key, item in value.__dict__.items():
        setattr(result, key, deep_copy(item, memo))
    return result


COPIERS = {list: copy_list, tuple: copy_tuple, dict: copy_dict, set: copy_set}


def deep_copy(value, memo):
    cls = type(value)
    if cls in ATOMS:
        return value
    done = memo.get(id(value))
    if done is not None:
        return done
    copier = COPIERS.get(cls, copy_instance)
    return copier(value, memo)


def same_graph(a, b, seen):
    """Whether a and b have the same shape and atoms, a being the original and b its copy."""
    if type(a) is not type(b):
        return False
    if type(a) in ATOMS:
        return a == b
    if id(a) in seen:
        return seen[id(a)] is b
    seen[id(a)] = b
    if isinstance(a, (list, tuple)):
        return len(a) == len(b) and all(same_graph(x, y, seen) for x, y in zip(a, b))
    if isinstance(a, dict):
        return same_items(a, b, seen)
    if isinstance(a, set):
        return a == b
    return same_items(a.__dict__, b.__dict__, seen)


def same_items(a, b, seen):
    # Not remembered in seen: an instance's __dict__ may be made afresh on each use, so its id
    # may come back for another one.
    return len(a) == len(b) and all(k in b and same_graph(a[k], b[k], seen) for k in a)


def build(depth, fanout, styles):
    root = Node("root", None)
    todo = [(root, 0)]
    count = 1
    while todo:
        node, level = todo.pop()
        if level == depth:
            continue
        for i in range(fanout):
            child = Node("%s.%d" % (node.name, i), node)
            child.position = (level, i, (count % 7, count % 11))
            child.attributes = {"index": count, "style": styles[count % len(styles)], "tags": ["t%d" % (count % 5)]}
            node.children.append(child)
            todo.append((child, level + 1))
            count += 1
    return root, count


def count_nodes(node):
    return 1 + sum(count_nodes(c) for c in node.children)


def checksum(node):
    total = len(node.name) + node.attributes.get("index", 0) * 3
    for c in node.children:
        total = (total * 7 + checksum(c)) % 1000003
    return total


def main(depth, fanout, rounds):
    styles = [Style("c%d" % i, i % 5) for i in range(6)]
    tree, made = build(depth, fanout, styles)
    for _ in range(rounds):
        copy = deep_copy(tree, {})
        if not same_graph(tree, copy, {}):
            raise RuntimeError("the copy differs")
        if copy.children[0].attributes["style"] is tree.children[0].attributes["style"]:
            raise RuntimeError("the copy shares a style")
    print("%d nodes made, %d copied, checksum %d" % (made, count_nodes(copy), checksum(copy)))


SIZES = {"full": (6, 4, 8), "small": (5, 4, 2), "board": (2, 4, 2)}
main(*SIZES[sys.argv[1] if len(sys.argv) > 1 else "full"])
