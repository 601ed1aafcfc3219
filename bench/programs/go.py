# Go by Monte-Carlo tree search: from the empty board, a search tree grows one node per game;
# each game descends the tree by an upper-confidence rule, then plays random legal moves to the
# end (no suicide, no immediate recapture of a ko), counts the area and backs up the result.
# Only integer arithmetic decides, so every interpreter plays the same games; the move chosen
# and the visit counts are checked.
import sys

EMPTY, BLACK, WHITE, EDGE = 0, 1, 2, 3
PASS = -1


def opponent(colour):
    return BLACK + WHITE - colour


class Random:
    """A small linear congruential generator, the same under every interpreter."""

    def __init__(self, seed):
        self.state = seed

    def below(self, n):
        self.state = (self.state * 25173 + 13849) & 0xFFFF
        return (self.state >> 4) % n


def isqrt(n):
    if n < 2:
        return n
    x = n
    y = (x + 1) // 2
    while y < x:
        x = y
        y = (x + n // x) // 2
    return x


class Board:
    def __init__(self, size, source=None):
        if source is not None:
            self.size, self.stride, self.points, self.around = source.size, source.stride, source.points, source.around
            self.cells = source.cells[:]
            self.ko, self.passes, self.to_move = source.ko, source.passes, source.to_move
            return
        self.size = size
        self.stride = size + 2
        self.points = [r * self.stride + c for r in range(1, size + 1) for c in range(1, size + 1)]
        self.cells = [EDGE] * (self.stride * self.stride)
        for p in self.points:
            self.cells[p] = EMPTY
        self.around = {}
        for p in self.points:
            self.around[p] = [q for q in (p - 1, p + 1, p - self.stride, p + self.stride)
                              if self.cells[q] != EDGE]
        self.ko = None
        self.passes = 0
        self.to_move = BLACK

    def copy(self):
        return Board(self.size, self)

    def group(self, p):
        """The stones connected to p and whether the group has a liberty."""
        colour = self.cells[p]
        stones = {p}
        todo = [p]
        free = False
        while todo:
            q = todo.pop()
            for r in self.around[q]:
                c = self.cells[r]
                if c == EMPTY:
                    free = True
                elif c == colour and r not in stones:
                    stones.add(r)
                    todo.append(r)
        return stones, free

    def is_eye(self, p, colour):
        for q in self.around[p]:
            if self.cells[q] != colour:
                return False
        return True

    def legal(self, p, colour):
        if self.cells[p] != EMPTY or p == self.ko:
            return False
        cells = self.cells
        enemy = opponent(colour)
        cells[p] = colour
        try:
            for q in self.around[p]:
                if cells[q] == EMPTY:
                    return True
            for q in self.around[p]:
                if cells[q] == enemy and not self.group(q)[1]:
                    return True
            return self.group(p)[1]
        finally:
            cells[p] = EMPTY

    def play(self, p):
        colour = self.to_move
        self.to_move = opponent(colour)
        if p == PASS:
            self.passes += 1
            self.ko = None
            return
        self.passes = 0
        cells = self.cells
        cells[p] = colour
        captured = []
        for q in self.around[p]:
            if cells[q] == opponent(colour):
                stones, free = self.group(q)
                if not free:
                    for s in stones:
                        cells[s] = EMPTY
                    captured.extend(stones)
        self.ko = captured[0] if len(captured) == 1 else None

    def random_move(self, rng):
        colour = self.to_move
        empties = [p for p in self.points if self.cells[p] == EMPTY]
        while empties:
            i = rng.below(len(empties))
            p = empties[i]
            if not self.is_eye(p, colour) and self.legal(p, colour):
                return p
            empties[i] = empties[-1]
            empties.pop()
        return PASS

    def score(self, komi):
        """Black's area minus White's, less komi (an empty point counts for the side that alone
        borders it)."""
        total = -komi
        for p in self.points:
            c = self.cells[p]
            if c == BLACK:
                total += 1
            elif c == WHITE:
                total -= 1
            else:
                sides = {self.cells[q] for q in self.around[p]}
                if sides == {BLACK}:
                    total += 1
                elif sides == {WHITE}:
                    total -= 1
        return total


class Node:
    def __init__(self, move, mover):
        self.move = move
        self.mover = mover  # who played the move leading here
        self.children = []
        self.untried = None
        self.wins = 0
        self.visits = 0

    def select(self):
        log = self.visits.bit_length()
        best, best_score = None, -1
        for child in self.children:
            score = child.wins * 1000 // child.visits + isqrt(2000000 * log // child.visits)
            if score > best_score:
                best, best_score = child, score
        return best


def play_game(root, board, rng, komi, max_moves):
    node = root
    path = [node]
    while node.untried is not None and not node.untried and node.children:
        node = node.select()
        board.play(node.move)
        path.append(node)
    if node.untried is None:
        colour = board.to_move
        node.untried = [p for p in board.points if board.legal(p, colour) and not board.is_eye(p, colour)]
    if node.untried and board.passes < 2:
        move = node.untried.pop(rng.below(len(node.untried)))
        child = Node(move, board.to_move)
        board.play(move)
        node.children.append(child)
        node = child
        path.append(node)
    moves = 0
    while board.passes < 2 and moves < max_moves:
        board.play(board.random_move(rng))
        moves += 1
    black_wins = board.score(komi) > 0
    for n in path:
        n.visits += 1
        if (n.mover == BLACK) == black_wins:
            n.wins += 1
    return black_wins


def main(size, games):
    rng = Random(1)
    start = Board(size)
    root = Node(None, WHITE)
    black = 0
    for _ in range(games):
        black += play_game(root, start.copy(), rng, 7, size * size * 3)
    best = max(root.children, key=lambda n: (n.visits, -n.move))
    stride = size + 2
    row, col = divmod(best.move, stride)
    print("%d games, black won %d; best first move (%d, %d) visited %d times, %d wins, %d nodes"
          % (games, black, row, col, best.visits, best.wins, len(root.children)))


SIZES = {"full": (9, 250), "small": (9, 30), "board": (5, 20)}
main(*SIZES[sys.argv[1] if len(sys.argv) > 1 else "full"])
