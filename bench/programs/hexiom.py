# A hexagonal tile puzzle: numbered tiles go on the cells of a hexagonal board so that every
# tile's number is the count of its occupied neighbours; some tiles are given in place. The
# solver keeps a set of candidate values per cell, propagates the counting constraints and
# backtracks on the cell with the fewest candidates. Solutions are counted and checked.
import sys

EMPTY = -1
DIRECTIONS = ((1, 0), (-1, 0), (0, 1), (0, -1), (1, -1), (-1, 1))


class Board:
    def __init__(self, side):
        self.cells = [(q, r) for q in range(-side + 1, side) for r in range(-side + 1, side)
                      if abs(q + r) < side]
        present = set(self.cells)
        self.neighbours = {}
        for q, r in self.cells:
            self.neighbours[(q, r)] = [(q + dq, r + dr) for dq, dr in DIRECTIONS if (q + dq, r + dr) in present]


class State:
    def __init__(self, board, counts, domains):
        self.board = board
        self.counts = counts    # value -> tiles of that value still to place (EMPTY: empty cells)
        self.domains = domains  # cell -> set of values still possible

    def copy(self):
        return State(self.board, dict(self.counts), {c: set(d) for c, d in self.domains.items()})

    def decided(self, cell):
        return len(self.domains[cell]) == 1

    def value(self, cell):
        for v in self.domains[cell]:
            return v

    def assign(self, cell, v):
        self.domains[cell] = {v}
        self.counts[v] -= 1
        if self.counts[v] == 0:
            for other, d in self.domains.items():
                if other != cell and len(d) > 1:
                    d.discard(v)

    def propagate(self):
        """Narrows the domains until nothing changes; False when some cell has none left."""
        changed = True
        while changed:
            changed = False
            for cell in self.board.cells:
                d = self.domains[cell]
                if not d:
                    return False
                occupied = undecided = 0
                for n in self.board.neighbours[cell]:
                    nd = self.domains[n]
                    if len(nd) > 1:
                        undecided += 1
                    elif EMPTY not in nd:
                        occupied += 1
                if len(d) > 1:
                    keep = {v for v in d if v == EMPTY or occupied <= v <= occupied + undecided}
                    if keep != d:
                        if not keep:
                            return False
                        self.domains[cell] = keep
                        changed = True
                        if len(keep) == 1:
                            v = self.value(cell)
                            self.counts[v] -= 1
                            if self.counts[v] < 0:
                                return False
                    continue
                v = self.value(cell)
                if v == EMPTY or undecided == 0:
                    if v != EMPTY and occupied != v:
                        return False
                    continue
                if v < occupied or v > occupied + undecided:
                    return False
                if v == occupied or v == occupied + undecided:
                    # The undecided neighbours must all be empty, or all be tiles.
                    for n in self.board.neighbours[cell]:
                        nd = self.domains[n]
                        if len(nd) > 1:
                            keep = {EMPTY} if v == occupied else nd - {EMPTY}
                            if keep != nd:
                                if not keep:
                                    return False
                                self.domains[n] = keep
                                changed = True
                                if len(keep) == 1:
                                    w = self.value(n)
                                    self.counts[w] -= 1
                                    if self.counts[w] < 0:
                                        return False
        return True


def solve(state, found):
    if not state.propagate():
        return
    open_cells = [c for c in state.board.cells if not state.decided(c)]
    if not open_cells:
        found.append(tuple(state.value(c) for c in state.board.cells))
        return
    cell = min(open_cells, key=lambda c: (len(state.domains[c]), c))
    for v in sorted(state.domains[cell]):
        if state.counts[v] > 0:
            child = state.copy()
            child.assign(cell, v)
            solve(child, found)


class Random:
    """A small linear congruential generator, the same under every interpreter."""

    def __init__(self, seed):
        self.state = seed

    def below(self, n):
        self.state = (self.state * 25173 + 13849) & 0xFFFF
        return (self.state >> 4) % n


def make_puzzle(board, rng, tiles, hints):
    cells = list(board.cells)
    occupied = set()
    while len(occupied) < tiles:
        occupied.add(cells[rng.below(len(cells))])
    answer = {}
    for c in cells:
        answer[c] = sum(1 for n in board.neighbours[c] if n in occupied) if c in occupied else EMPTY
    counts = {v: 0 for v in range(-1, 7)}
    for v in answer.values():
        counts[v] += 1
    domains = {c: set(v for v in counts if counts[v]) for c in cells}
    state = State(board, counts, domains)
    given = sorted(occupied)
    for i in range(hints):
        c = given[rng.below(len(given))]
        if not state.decided(c):
            state.assign(c, answer[c])
    return state, tuple(answer[c] for c in cells)


def main(side, puzzles, tiles, hints):
    board = Board(side)
    rng = Random(2024)
    total = 0
    checksum = 0
    for _ in range(puzzles):
        state, answer = make_puzzle(board, rng, tiles, hints)
        found = []
        solve(state, found)
        if answer not in found:
            raise RuntimeError("the puzzle's own answer was not found")
        total += len(found)
        for solution in found:
            checksum = (checksum * 7 + sum(i * (v + 2) for i, v in enumerate(solution))) % 1000003
    print("%d puzzles, %d solutions, checksum %d" % (puzzles, total, checksum))


SIZES = {"full": (3, 54, 12, 3), "small": (3, 2, 12, 3), "board": (2, 4, 4, 1)}
main(*SIZES[sys.argv[1] if len(sys.argv) > 1 else "full"])
