# A regular-expression workload over a generated server log: lines are matched against an
# anchored pattern with named groups, key=value pairs found, paths and durations searched,
# addresses masked by substitution and fields split; the tallies are checked.
import re
import sys

LEVELS = ("INFO", "WARN", "ERROR", "DEBUG")
USERS = ("alice", "bob", "carol", "dave", "eve", "mallory")
PATHS = ("/api/v1/items/%d", "/static/img/%d.png", "/login", "/api/v2/users/%d/orders", "/search?q=item%d")


class Random:
    """A small linear congruential generator, the same under every interpreter."""

    def __init__(self, seed):
        self.state = seed

    def below(self, n):
        self.state = (self.state * 25173 + 13849) & 0xFFFF
        return (self.state >> 4) % n


def make_log(lines):
    rng = Random(99)
    out = []
    for i in range(lines):
        path = PATHS[rng.below(len(PATHS))]
        if "%d" in path:
            path = path % rng.below(5000)
        user = USERS[rng.below(len(USERS))]
        out.append("2024-%02d-%02d %02d:%02d:%02d %s user=%s ip=10.%d.%d.%d path=%s took %dms mail=%s@example.org" % (
            1 + rng.below(12), 1 + rng.below(28), rng.below(24), rng.below(60), rng.below(60),
            LEVELS[rng.below(4)], user, rng.below(256), rng.below(256), rng.below(256), path,
            rng.below(2000), user))
    return out


LINE = re.compile(r"^(?P<date>\d{4}-\d\d-\d\d) (?P<time>[0-9:]{8}) (?P<level>[A-Z]+) (?P<rest>.*)$")
PAIR = re.compile(r"(\w+)=(\S+)")
DURATION = re.compile(r"took (\d+)ms")
ITEM = re.compile(r"/(?:items|users)/(\d+)")
ADDRESS = re.compile(r"\b\d{1,3}(?:\.\d{1,3}){3}\b")
MAIL = re.compile(r"[a-z]+@[a-z]+\.(?:org|com)", re.IGNORECASE)
SLOW = re.compile(r"took [1-9]\d{3}ms")


def analyse(log):
    levels = {}
    keys = {}
    total_ms = 0
    items = 0
    slow = 0
    masked_length = 0
    fields = 0
    for line in log:
        m = LINE.match(line)
        if m is None:
            raise RuntimeError("unparsed line")
        level = m.group("level")
        levels[level] = levels.get(level, 0) + 1
        rest = m.group("rest")
        for key, value in PAIR.findall(rest):
            keys[key] = keys.get(key, 0) + len(value)
        total_ms += int(DURATION.search(rest).group(1))
        found = ITEM.search(rest)
        if found:
            items += int(found.group(1))
        if SLOW.search(rest):
            slow += 1
        masked = MAIL.sub("<mail>", ADDRESS.sub("x.x.x.x", line))
        masked_length += len(masked)
        fields += len(re.split(r"\s+", rest))
    return levels, keys, total_ms, items, slow, masked_length, fields


def main(lines, rounds):
    log = make_log(lines)
    for _ in range(rounds):
        levels, keys, total_ms, items, slow, masked_length, fields = analyse(log)
    print("levels", sorted(levels.items()))
    print("keys", sorted(keys.items()))
    print("took %d ms, items %d, slow %d, masked length %d, fields %d" % (total_ms, items, slow, masked_length, fields))


SIZES = {"full": (2000, 24), "small": (500, 2), "board": (40, 1)}
main(*SIZES[sys.argv[1] if len(sys.argv) > 1 else "full"])
