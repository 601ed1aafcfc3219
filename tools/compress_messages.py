#!/usr/bin/env python3
"""Compress the firmware's messages.

Collects every text marked KT_ERROR_TEXT("...") in the source tree, chooses the dictionary words
and the three context code tables, and writes

  HEADER  the decoding tables and the index of texts that py/compressed.h looks messages up in
  SOURCE  the compressed messages and the decoding-table record

Each output is rewritten only when its content changes, so that an edit which does not touch a
message rebuilds nothing. Stored form of a message: a length byte, then canonical Huffman code
words, most significant bit first. The code of each character depends on the class of the
character before it.

  compress_messages.py --root DIR [--scan SUBDIR ...] [--qstrs qstrs.json] --header H --source S
  compress_messages.py --root DIR [--scan SUBDIR ...] --list      # the collected texts as JSON
"""

import argparse
import hashlib
import heapq
import json
import os
import re
import sys
from collections import Counter

MARKER = "KT_ERROR_TEXT"
SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".h", ".hpp", ".inc")
SKIP_DIRS = {".git", "__pycache__"}

MAX_LENGTH = 255
MAX_CODE_BITS = 13
ESCAPE = 1
ESCAPE_BITS = 11
WORD_FIRST = 128
MAX_WORDS = 98
MIN_WORD, MAX_WORD = 2, 11
# Estimated code lengths when choosing words: a character, a word.
CHAR_BITS, WORD_BITS = 4.5, 8.0
# The previous byte's class selects the table: start or space; lower case; upper case; digit;
# other; '%'; a byte of a multi-byte character.
CLASS_MAP = (0, 1, 1, 2, 2, 2, 1)
TABLES = 3
# Every table can code these, so that the compiler can compress a marked text this tool never
# saw (tests, texts built by macros) character by character.
BASE_SYMBOLS = [9, 10] + list(range(32, 127))


class MessageError(Exception):
    pass


# ---- Collecting the marked texts ----

SIMPLE_ESCAPES = {"n": 10, "t": 9, "r": 13, "a": 7, "b": 8, "f": 12, "v": 11, "\\": 92, "'": 39, '"': 34, "?": 63}


def decode_literal(body, where):
    """The bytes of a C string literal's body (between the quotes)."""
    out = bytearray()
    i = 0
    while i < len(body):
        c = body[i]
        if c != "\\":
            out += c.encode("utf-8", "surrogateescape")  # bytes as the file holds them
            i += 1
            continue
        i += 1
        e = body[i]
        if e in SIMPLE_ESCAPES:
            out.append(SIMPLE_ESCAPES[e])
            i += 1
        elif e == "x":
            m = re.match(r"[0-9A-Fa-f]+", body[i + 1:])
            if not m:
                raise MessageError(f"{where}: \\x without hex digits")
            out.append(int(m.group(0), 16) & 0xFF)
            i += 1 + len(m.group(0))
        elif e in "01234567":
            m = re.match(r"[0-7]{1,3}", body[i:])
            out.append(int(m.group(0), 8) & 0xFF)
            i += len(m.group(0))
        elif e in "uU":
            n = 4 if e == "u" else 8
            out += chr(int(body[i + 1:i + 1 + n], 16)).encode("utf-8")
            i += 1 + n
        elif e == "\n":
            i += 1
        else:
            raise MessageError(f"{where}: unknown escape \\{e}")
    return bytes(out)


TOKEN = re.compile(r"""
    (?P<ws>(?:\s|\\\n)+)
  | (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<string>(?:u8)?"(?:[^"\\\n]|\\.|\\\n)*")
  | (?P<number>\.?[0-9](?:[0-9A-Za-z_.]|'[0-9A-Za-z_]|[eEpP][+-])*)
  | (?P<char>'(?:[^'\\\n]|\\.)*')
  | (?P<raw>(?:u8|[uUL])?R"(?P<delim>[^(\s]*)\(.*?\)(?P=delim)")
  | (?P<ident>[A-Za-z_][A-Za-z0-9_]*)
  | (?P<other>.)
""", re.S | re.X)


def tokens(text):
    for m in TOKEN.finditer(text):
        kind = m.lastgroup
        if kind == "delim":
            kind = "raw"
        if kind not in ("ws", "comment"):
            yield kind, m.group(0), m.start()


def marked_texts(text, path):
    """(bytes, line) of every marker whose argument is string literals only."""
    found = []
    toks = list(tokens(text))
    for i, (kind, value, pos) in enumerate(toks):
        if kind != "ident" or value != MARKER or i + 1 >= len(toks) or toks[i + 1][1] != "(":
            continue
        j = i + 2
        parts = []
        while j < len(toks) and toks[j][0] == "string":
            parts.append(toks[j][1])
            j += 1
        if not parts or j >= len(toks) or toks[j][1] != ")":
            continue  # a macro parameter or a computed text: the compiler compresses it
        line = text.count("\n", 0, pos) + 1
        where = f"{path}:{line}"
        body = b"".join(decode_literal(p[p.index('"') + 1:-1], where) for p in parts)
        found.append((body, where))
    return found


def source_files(root, scan):
    for sub in scan:
        top = os.path.join(root, sub)
        if os.path.isfile(top):
            yield top
            continue
        for dirpath, dirnames, filenames in os.walk(top):
            dirnames[:] = sorted(d for d in dirnames if d not in SKIP_DIRS and not d.startswith("build"))
            for name in sorted(filenames):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.join(dirpath, name)


def collect(root, scan):
    messages = {}
    for path in source_files(root, scan):
        with open(path, encoding="utf-8", errors="surrogateescape") as f:
            text = f.read()
        if MARKER not in text:
            continue
        for body, where in marked_texts(text, os.path.relpath(path, root)):
            messages.setdefault(body, where)
    return messages


# ---- Symbols ----

def characters(message, where):
    """The message as (symbol, bytes) pairs of single characters."""
    out = []
    try:
        text = message.decode("utf-8")
    except UnicodeDecodeError:
        raise MessageError(f"{where}: message is not UTF-8")
    for ch in text:
        cp = ord(ch)
        if cp in (0, ESCAPE) or (WORD_FIRST <= cp < WORD_FIRST + MAX_WORDS) or cp > 0xFF:
            raise MessageError(f"{where}: the message code cannot store U+{cp:04X}")
        out.append((cp, ch.encode("utf-8")))
    if len(message) > MAX_LENGTH:
        raise MessageError(f"{where}: message longer than {MAX_LENGTH} bytes")
    return out


def context_class(previous):
    if previous is None or previous == 0x20:
        return 0
    if 0x61 <= previous <= 0x7A:
        return 1
    if 0x41 <= previous <= 0x5A:
        return 2
    if 0x30 <= previous <= 0x39:
        return 3
    if previous == 0x25:
        return 5
    if previous & 0x80:
        return 6
    return 4


def table_at(message, i):
    return CLASS_MAP[context_class(message[i - 1] if i else None)]


# ---- Choosing words and interned-string escapes ----

def escape_candidates(qstrs):
    """Interned strings worth an escape (12+ bits), by text: the lowest number wins."""
    out = {}
    for number, text in enumerate(qstrs[:1 << ESCAPE_BITS]):
        data = text.encode("utf-8")
        if number >= 2 and len(data) >= 3 and data not in out:
            out[data] = number
    return out


def segments_without_escapes(messages, escapes):
    """The parts of each message that long interned-string texts do not cover."""
    by_start = {}
    for data in escapes:
        by_start.setdefault(data[:2], []).append(data)
    for v in by_start.values():
        v.sort(key=len, reverse=True)
    segs = []
    for m in messages:
        start = i = 0
        while i < len(m):
            hit = next((d for d in by_start.get(m[i:i + 2], ()) if len(d) >= 5 and m.startswith(d, i)), None)
            if hit:
                if i > start:
                    segs.append(m[start:i])
                i += len(hit)
                start = i
            else:
                i += 1
        if start < len(m):
            segs.append(m[start:])
    return segs


def substrings(seg):
    for n in range(MIN_WORD, MAX_WORD + 1):
        for i in range(len(seg) - n + 1):
            s = seg[i:i + n]
            if max(s) < 0x80:
                yield s


def choose_words(messages, escapes):
    """Up to 98 ASCII words, greedily by estimated bits saved, counting only what is left."""
    segs = Counter(segments_without_escapes(messages, escapes))
    counts = Counter()
    for seg, k in segs.items():
        for s in substrings(seg):
            counts[s] += k

    def gain(s):
        return counts[s] * (len(s) * CHAR_BITS - WORD_BITS) - 8 * len(s)

    # Counts only fall as words are taken, so a stale heap entry is simply re-queued.
    heap = [(-gain(s), s) for s in counts]
    heapq.heapify(heap)
    words = []
    while len(words) < MAX_WORDS and heap:
        stored, best = heapq.heappop(heap)
        now = gain(best) if best in counts else float("-inf")
        if now != -stored:
            if now > 0:
                heapq.heappush(heap, (-now, best))
            continue
        if now <= 0:
            break
        words.append(best)
        for seg in [s for s in segs if best in s]:
            k = segs.pop(seg)
            for s in substrings(seg):
                counts[s] -= k
                if counts[s] <= 0:
                    del counts[s]
            for part in seg.split(best):
                if part:
                    segs[part] += k
                    for s in substrings(part):
                        counts[s] += k
    return sorted(words, key=lambda w: (len(w), w))


# ---- Huffman codes ----

def code_lengths(freqs):
    """Huffman code lengths of at most 13 bits for {symbol: weight}."""
    symbols = sorted(freqs)
    if len(symbols) == 1:
        return {symbols[0]: 1}
    heap = [(freqs[s], i, [s]) for i, s in enumerate(symbols)]
    heapq.heapify(heap)
    depth = Counter()
    tie = len(heap)
    while len(heap) > 1:
        f1, _, a = heapq.heappop(heap)
        f2, _, b = heapq.heappop(heap)
        for s in a + b:
            depth[s] += 1
        heapq.heappush(heap, (f1 + f2, tie, a + b))
        tie += 1
    counts = Counter(depth.values())
    top = max(counts)
    # Move over-long codes up while keeping the code complete (the classic adjustment).
    for i in range(top, MAX_CODE_BITS, -1):
        while counts[i] > 0:
            j = i - 2
            while counts[j] == 0:
                j -= 1
            counts[i] -= 2
            counts[i - 1] += 1
            counts[j + 1] += 2
            counts[j] -= 1
    by_weight = sorted(symbols, key=lambda s: (-freqs[s], s))
    out, k = {}, 0
    for bits in range(1, MAX_CODE_BITS + 1):
        for _ in range(counts[bits]):
            out[by_weight[k]] = bits
            k += 1
    return out


def canonical(lengths):
    """(counts per length, symbols in code order, {symbol: (code, bits)})."""
    order = sorted(lengths, key=lambda s: (lengths[s], s))
    counts = [0] * MAX_CODE_BITS
    codes, code, prev = {}, 0, 1
    for s in order:
        bits = lengths[s]
        code <<= bits - prev
        prev = bits
        codes[s] = (code, bits)
        counts[bits - 1] += 1
        code += 1
    return counts, order, codes


class Model:
    def __init__(self, words, escapes):
        self.words = words
        self.word_symbol = {w: WORD_FIRST + i for i, w in enumerate(words)}
        self.escapes = escapes
        self.starts = {}
        for w in words:
            self.starts.setdefault(w[:2], []).append((w, self.word_symbol[w], 0))
        for data, number in escapes.items():
            self.starts.setdefault(data[:2], []).append((data, ESCAPE, number))
        # A first guess of the bits per symbol, refined from the real frequencies.
        self.cost = [dict() for _ in range(TABLES)]

    def bits(self, table, symbol):
        c = self.cost[table].get(symbol)
        if c is not None:
            return c
        return 6.0 if symbol < WORD_FIRST else 7.0

    def tokenize(self, message, chars):
        """Cheapest split of the message into symbols: [(position, symbol, escape number)]."""
        n = len(message)
        best = [0.0] + [float("inf")] * n
        step = [None] * (n + 1)
        char_at = {}
        pos = 0
        for cp, data in chars:
            char_at[pos] = (cp, len(data))
            pos += len(data)
        for i in range(n):
            if best[i] == float("inf") or i not in char_at:
                continue
            t = table_at(message, i)
            cp, size = char_at[i]
            options = [(size, cp, 0)]
            for text, symbol, number in self.starts.get(message[i:i + 2], ()):
                if message.startswith(text, i):
                    options.append((len(text), symbol, number))
            for size, symbol, number in options:
                c = best[i] + self.bits(t, symbol) + (ESCAPE_BITS if symbol == ESCAPE else 0)
                if c < best[i + size]:
                    best[i + size] = c
                    step[i + size] = (i, symbol, number)
        out = []
        j = n
        while j > 0:
            i, symbol, number = step[j]
            out.append((i, symbol, number))
            j = i
        return out[::-1]


def build_tables(messages, words, escapes):
    model = Model(words, escapes)
    chars = {m: characters(m, where) for m, where in messages.items()}
    for _ in range(3):
        freqs = [Counter() for _ in range(TABLES)]
        tokenized = {}
        for m in messages:
            toks = model.tokenize(m, chars[m])
            tokenized[m] = toks
            for i, symbol, _ in toks:
                freqs[table_at(m, i)][symbol] += 1000
        codes = []
        for t in range(TABLES):
            for s in BASE_SYMBOLS:
                freqs[t][s] += 1
            codes.append(canonical(code_lengths(freqs[t])))
            model.cost[t] = {s: float(bits) for s, (_, bits) in codes[t][2].items()}
    return codes, tokenized


def encode(message, toks, codes):
    bits = []
    for i, symbol, number in toks:
        code, n = codes[table_at(message, i)][2][symbol]
        bits.append(format(code, f"0{n}b"))
        if symbol == ESCAPE:
            bits.append(format(number, f"0{ESCAPE_BITS}b"))
    stream = "".join(bits)
    stream += "0" * (-len(stream) % 8)
    return bytes([len(message)]) + bytes(int(stream[k:k + 8], 2) for k in range(0, len(stream), 8))


# ---- Output ----

def c_string(data):
    out = []
    for b in data:
        if b in (0x22, 0x5C):
            out.append("\\" + chr(b))
        elif 0x20 <= b < 0x7F:
            out.append(chr(b))
        else:
            out.append(f"\\{b:03o}")
    return '"' + "".join(out) + '"'


def c_array(values, per_line=16):
    values = list(values)
    lines = [", ".join(str(v) for v in values[k:k + per_line]) for k in range(0, len(values), per_line)]
    return "{\n    " + ",\n    ".join(lines) + ",\n}" if values else "{}"


def render(messages, qstrs, prefix, qstr_function, header_include):
    escapes = escape_candidates(qstrs)
    words = choose_words(list(messages), escapes)
    codes, tokenized = build_tables(messages, words, escapes)
    ordered = sorted(messages)
    data = bytearray()
    offsets = {}
    for m in ordered:
        offsets[m] = len(data)
        data += encode(m, tokenized[m], codes)
    used_escapes = sorted({n for toks in tokenized.values() for _, s, n in toks if s == ESCAPE})

    lengths = [c for t in range(TABLES) for c in codes[t][0]]
    values, values_offset = [], []
    for t in range(TABLES):
        values_offset.append(len(values))
        values += codes[t][1]
    wlencount = [sum(1 for w in words if len(w) == n) for n in range(MIN_WORD, MAX_WORD + 1)]
    while wlencount and wlencount[-1] == 0:
        wlencount.pop()
    macro = prefix.upper() + "DATA_SIZE"
    qstr_count = len(qstrs[:1 << ESCAPE_BITS])

    header = [
        "// Generated by tools/compress_messages.py from the marked messages of the tree. Do not edit.",
        "#pragma once",
        f"#define {macro} {len(data)}",
        f"inline constexpr uint8_t {prefix}generated_class_map[7] = {c_array(CLASS_MAP)};",
        f"inline constexpr uint8_t {prefix}generated_lengths[{len(lengths)}] = {c_array(lengths, 13)};",
        f"inline constexpr uint16_t {prefix}generated_values_offset[{TABLES}] = {c_array(values_offset)};",
        f"inline constexpr uint8_t {prefix}generated_values[{len(values)}] = {c_array(values)};",
        f"inline constexpr uint8_t {prefix}generated_wlencount[{max(len(wlencount), 1)}] = {c_array(wlencount or [0])};",
        f"inline constexpr char {prefix}generated_words[] = {c_string(b''.join(words))};",
        f"inline constexpr kt_compressed_index_entry {prefix}index[] = {{",
    ]
    header += [f"    {{{c_string(m)}, {offsets[m]}}}," for m in ordered] or ['    {"", 0},']
    header += ["};", ""]

    source = [
        "// Generated by tools/compress_messages.py from the marked messages of the tree. Do not edit.",
        '#include "py/compressed.h"',
        f'#include "{header_include}"',
        "",
        f"extern const compressed_string {prefix}data[{macro}] = {c_array(data)};",
        "",
        "// Texts of the interned strings that messages escape to, for programs linked without the",
        "// interned-string module; that module's own definition replaces this one.",
        "namespace {",
        "struct escape_text {",
        "    uint16_t index;",
        "    const char *text;",
        "};",
        "const escape_text escape_texts[] = {",
    ]
    source += [f"    {{{n}, {c_string(qstrs[n].encode('utf-8'))}}}," for n in used_escapes]
    source += [
        '    {0xFFFF, ""},',
        "};",
        "}  // namespace",
        f"__attribute__((weak)) const char *{qstr_function}(uint16_t index) {{",
        "    for (const escape_text &e : escape_texts) {",
        "        if (e.index == index) return e.text;",
        "    }",
        '    return "";',
        "}",
        "",
        f"extern const kt_compressed_tables_t {prefix}build_tables = {{",
        f"    {TABLES},",
        f"    {c_array(CLASS_MAP)},",
        f"    {prefix}generated_lengths,",
        f"    {prefix}generated_values_offset,",
        f"    {prefix}generated_values,",
        f"    {len(wlencount)},",
        f"    {prefix}generated_wlencount,",
        f"    {prefix}generated_words,",
        f"    {qstr_count},",
        f"    {qstr_function},",
        "};",
        "",
    ]
    plain = sum(len(m) + 1 for m in messages)
    tables = len(lengths) + 2 * TABLES + len(values) + len(wlencount) + sum(map(len, words)) + 7
    stats = (f"{len(messages)} messages: {plain} bytes plain, {len(data)} compressed + {tables} of tables "
             f"({len(words)} words, {len(values)} symbols, {len(used_escapes)} interned-string escapes)")
    return "\n".join(header), "\n".join(source), stats


def write_if_changed(path, content):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == content:
                return False
    except FileNotFoundError:
        pass
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(content)
    os.replace(tmp, path)
    return True


def digest_of(messages, qstrs, args):
    h = hashlib.sha256()
    with open(__file__, "rb") as f:
        h.update(f.read())
    h.update(json.dumps([sorted(m.hex() for m in messages), qstrs, args.prefix, args.qstr_function]).encode())
    return h.hexdigest()


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--root", required=True)
    ap.add_argument("--scan", nargs="*", default=["."], help="directories or files under the root")
    ap.add_argument("--qstrs", help="JSON list of the built-in interned strings in number order")
    ap.add_argument("--header")
    ap.add_argument("--source")
    ap.add_argument("--prefix", default="kt_compressed_")
    ap.add_argument("--qstr-function", default="kt_compressed_qstr_text")
    ap.add_argument("--list", action="store_true", help="print the collected texts as JSON and stop")
    ap.add_argument("--stats", action="store_true", help="print sizes")
    args = ap.parse_args()
    try:
        messages = collect(args.root, args.scan)
        if args.list:
            json.dump(sorted(m.decode("utf-8", "surrogateescape") for m in messages), sys.stdout, ensure_ascii=False, indent=0)
            print()
            return 0
        qstrs = []
        if args.qstrs and os.path.exists(args.qstrs):
            with open(args.qstrs, encoding="utf-8") as f:
                qstrs = json.load(f)
        messages.setdefault(b"", "(always present)")  # keeps the tables non-empty
        digest = digest_of(messages, qstrs, args)
        stamp = f"// digest {digest}\n"
        try:
            with open(args.header, encoding="utf-8") as f:
                unchanged = f.readline() == stamp and os.path.exists(args.source)
        except FileNotFoundError:
            unchanged = False
        if unchanged and not args.stats:
            return 0
        include = os.path.relpath(args.header, os.path.dirname(os.path.abspath(args.source)))
        header, source, stats = render(messages, qstrs, args.prefix, args.qstr_function, include)
        write_if_changed(args.source, source)
        write_if_changed(args.header, stamp + header)
        if args.stats:
            print(stats)
    except MessageError as e:
        print(f"compress_messages: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
