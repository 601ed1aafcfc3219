#!/usr/bin/env python3
"""Generate the built-in interned-string pools.

Collects every KT_QSTR_<name> used in the given sources and every text listed in the given
text files, then writes:
  qstrdefs.generated.h    the KT_QSTR_* numbers
  qstrdefs.generated.cpp  the two read-only pools with their hash and length arrays
  qstrs.json              all built-in texts in number order (for the message compressor)
Files are rewritten only when their content changes, so unrelated edits rebuild nothing.

The first 217 numbers are fixed (precompiled files and byte-wide tables use them); every other
text goes to the main pool, sorted by its bytes.
"""
import argparse
import json
import os
import re
import sys

STATIC_FIXED = [
    None, "", "__dir__", "\n", " ", "*", "/", "<module>", "_", "__call__", "__class__",
    "__delitem__", "__enter__", "__exit__", "__getattr__", "__getitem__", "__hash__", "__init__",
    "__int__", "__iter__", "__len__", "__main__", "__module__", "__name__", "__new__", "__next__",
    "__qualname__", "__repr__", "__setitem__", "__str__", "ArithmeticError", "AssertionError",
    "AttributeError", "BaseException", "EOFError", "Ellipsis", "Exception", "GeneratorExit",
    "ImportError", "IndentationError", "IndexError", "KeyError", "KeyboardInterrupt",
    "LookupError", "MemoryError", "NameError", "NoneType", "NotImplementedError", "OSError",
    "OverflowError", "RuntimeError", "StopIteration", "SyntaxError", "SystemExit", "TypeError",
    "ValueError", "ZeroDivisionError", "abs", "all", "any", "append", "args", "bool", "builtins",
    "bytearray", "bytecode", "bytes", "callable", "chr", "classmethod", "clear", "close", "const",
    "copy", "count", "dict", "dir", "divmod", "end", "endswith", "eval", "exec", "extend", "find",
    "format", "from_bytes", "get", "getattr", "globals", "hasattr", "hash", "id", "index",
    "insert", "int", "isalpha", "isdigit", "isinstance", "islower", "isspace", "issubclass",
    "isupper", "items", "iter", "join", "key", "keys", "len", "list", "little", "locals", "lower",
    "lstrip", "main", "map", "ketch", "next", "object", "open", "ord", "pop", "popitem", "pow",
    "print", "range", "read", "readinto", "readline", "remove", "replace", "repr", "reverse",
    "rfind", "rindex", "round", "rsplit", "rstrip", "self", "send", "sep", "set", "setattr",
    "setdefault", "sort", "sorted", "split", "start", "startswith", "staticmethod", "step",
    "stop", "str", "strip", "sum", "super", "throw", "to_bytes", "tuple", "type", "update",
    "upper", "utf-8", "value", "values", "write", "zip",
]
STATIC_SORTED = [
    "<dictcomp>", "<genexpr>", "<lambda>", "<listcomp>", "<setcomp>", "__abs__", "__add__",
    "__and__", "__bool__", "__complex__", "__contains__", "__delete__", "__divmod__", "__eq__",
    "__float__", "__floordiv__", "__ge__", "__get__", "__gt__", "__iadd__", "__invert__",
    "__isub__", "__le__", "__lshift__", "__lt__", "__matmul__", "__mod__", "__mul__", "__ne__",
    "__neg__", "__or__", "__pos__", "__pow__", "__radd__", "__rand__", "__rfloordiv__",
    "__rlshift__", "__rmatmul__", "__rmod__", "__rmul__", "__ror__", "__rpow__", "__rrshift__",
    "__rshift__", "__rsub__", "__rtruediv__", "__rxor__", "__set__", "__sub__", "__truediv__",
    "__xor__",
]
STATIC_ALLOC_SEED = 10

ESCAPES = {
    "<": "lt", ">": "gt", " ": "space", "*": "star", "/": "slash", ".": "dot", "-": "hyphen",
    ":": "colon", "%": "percent", "#": "hash", "{": "brace_open", "}": "brace_close",
}
IDENT_CHARS = re.compile(r"^[A-Za-z0-9_]*$")


def ident_of(text):
    if text is None:
        return "KT_QSTRnull"
    out = []
    for byte in text.encode("utf-8"):
        ch = chr(byte)
        if byte < 128 and (ch.isalnum() or ch == "_"):
            out.append(ch)
        elif ch in ESCAPES:
            out.append("_%s_" % ESCAPES[ch])
        else:
            out.append("_0x%02x_" % byte)
    return "KT_QSTR_" + "".join(out)


def compute_hash(data):
    h = 5381
    for byte in data:
        h = ((h * 33) ^ byte) & 0xFFFFFFFF
    h &= 0xFF
    return h if h else 1


def parse_text_line(line):
    """A line is a text as it stands, or a double-quoted string with C escapes."""
    if len(line) >= 2 and line[0] == '"' and line[-1] == '"':
        body = line[1:-1].encode("utf-8")
        return body.decode("unicode_escape").encode("latin-1").decode("utf-8")
    return line


def read_texts(path):
    texts = []
    with open(path, encoding="utf-8") as f:
        for raw in f:
            line = raw.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            texts.append(parse_text_line(line))
    return texts


def scan_sources(paths):
    found = set()
    pattern = re.compile(r"\bKT_QSTR_(\w*)")
    for path in paths:
        with open(path, encoding="utf-8", errors="replace") as f:
            for m in pattern.finditer(f.read()):
                found.add("KT_QSTR_" + m.group(1))
    return found


def c_literal(text):
    out = ['"']
    for byte in text.encode("utf-8"):
        ch = chr(byte)
        if ch in '"\\':
            out.append("\\" + ch)
        elif 32 <= byte < 127 and ch != "?":
            out.append(ch)
        else:
            out.append("\\%03o" % byte)
    out.append('"')
    return "".join(out)


def write_if_changed(path, content):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == content:
                return
    except FileNotFoundError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(content)
    os.replace(tmp, path)


def build_pools(source_paths, text_paths):
    static = STATIC_FIXED + STATIC_SORTED
    assert len(static) == 217
    by_ident = {}
    for text in static:
        by_ident.setdefault(ident_of(text), text)
    main = set()
    for path in text_paths:
        main.update(read_texts(path))
    for ident in scan_sources(source_paths):
        if ident in by_ident:
            continue
        suffix = ident[len("KT_QSTR_"):]
        known = [t for t in main if ident_of(t) == ident]
        if not known:
            if not IDENT_CHARS.match(suffix):
                raise SystemExit("gen_qstrs: cannot derive a text for %s" % ident)
            main.add(suffix)
    main -= set(t for t in static if t is not None)
    main_sorted = sorted(main, key=lambda t: t.encode("utf-8"))
    all_texts = static + main_sorted
    seen = {}
    for number, text in enumerate(all_texts):
        if text is not None and len(text.encode("utf-8")) > 255:
            raise SystemExit("gen_qstrs: text longer than 255 bytes: %r" % text[:40])
        ident = ident_of(text)
        if ident in seen:
            raise SystemExit("gen_qstrs: %r and %r share the name %s" % (seen[ident], text, ident))
        seen[ident] = text
    return static, main_sorted


def header(all_texts):
    lines = ["// Generated by tools/gen_qstrs.py; do not edit.", "#pragma once", "",
             "enum : size_t {"]
    for number, text in enumerate(all_texts):
        lines.append("    %s = %d," % (ident_of(text), number))
    lines.append("    KT_QSTRnumber_of = %d," % len(all_texts))
    lines.append("};")
    lines.append("#define KT_QSTR_STATIC_COUNT (%d)" % 217)
    return "\n".join(lines) + "\n"


def pool_source(static, main):
    def arrays(suffix, texts):
        hashes = [0 if t is None else compute_hash(t.encode("utf-8")) for t in texts]
        lengths = [0 if t is None else len(t.encode("utf-8")) for t in texts]
        out = ["constinit const qstr_hash_t kt_qstr_const_hashes%s[] = {%s};" % (
                   suffix, ", ".join(str(h) for h in hashes) or "0"),
               "constinit const qstr_len_t kt_qstr_const_lengths%s[] = {%s};" % (
                   suffix, ", ".join(str(n) for n in lengths) or "0")]
        return out

    def pool(name, suffix, prev, total_prev, sorted_flag, texts):
        out = ["extern constinit const qstr_pool_with_entries_t<%d> %s_record __asm__(\"%s\") = {" % (
                   len(texts), name, name),
               "    %s," % prev,
               "    %d, // total_prev_len" % total_prev,
               "    %d, // is_sorted" % sorted_flag,
               "    %d, // alloc (seed for the first run-time pool)" % STATIC_ALLOC_SEED,
               "    %d, // len" % len(texts),
               "    kt_qstr_const_hashes%s," % suffix,
               "    kt_qstr_const_lengths%s," % suffix,
               "    {"]
        for text in texts:
            out.append("        %s," % c_literal("" if text is None else text))
        out.append("    },")
        out.append("};")
        return out

    lines = ["// Generated by tools/gen_qstrs.py; do not edit.", '#include "py/qstr.h"', "",
             "extern const qstr_hash_t kt_qstr_const_hashes_static[];",
             "extern const qstr_len_t kt_qstr_const_lengths_static[];",
             "extern const qstr_hash_t kt_qstr_const_hashes[];",
             "extern const qstr_len_t kt_qstr_const_lengths[];", ""]
    lines += arrays("_static", static)
    lines += arrays("", main)
    lines.append("")
    lines += pool("kt_qstr_const_pool_static", "_static", "nullptr", 0, 0, static)
    lines.append("")
    lines += pool("kt_qstr_const_pool", "", "&kt_qstr_const_pool_static", len(static), 1, main)
    return "\n".join(lines) + "\n"


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--out-dir", required=True)
    ap.add_argument("--texts", nargs="*", default=[], help="files listing texts, one a line")
    ap.add_argument("--sources-file", help="file naming the sources to scan, one a line")
    ap.add_argument("sources", nargs="*")
    args = ap.parse_args()
    sources = list(args.sources)
    if args.sources_file:
        with open(args.sources_file, encoding="utf-8") as f:
            sources += [line.strip() for line in f if line.strip()]
    static, main_pool = build_pools(sources, args.texts)
    all_texts = static + main_pool
    os.makedirs(args.out_dir, exist_ok=True)
    write_if_changed(os.path.join(args.out_dir, "qstrdefs.generated.h"), header(all_texts))
    write_if_changed(os.path.join(args.out_dir, "qstrdefs.generated.cpp"), pool_source(static, main_pool))
    write_if_changed(os.path.join(args.out_dir, "qstrs.json"),
                     json.dumps(["" if t is None else t for t in all_texts], indent=0) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
