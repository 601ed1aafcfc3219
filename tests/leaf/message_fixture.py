#!/usr/bin/env python3
"""Writes a small message set and interned-string list that reach the corners of the message
code: every first-character class, the lowest and highest escape numbers, the longest text.

  message_fixture.py OUT_DIR   -> OUT_DIR/messages.txt, OUT_DIR/qstrs.json
"""
import json
import os
import sys

QSTRS = [""] * 2048
QSTRS[1] = ""
QSTRS[2] = "__dir__"
QSTRS[1000] = "display"
QSTRS[2047] = "topmost_interned"

MESSAGES = [
    "",
    " leading space",
    "lower case first",
    "Upper case first",
    "42 starts with a digit",
    "%q starts with a conversion",
    "%d%% of %s",
    "é starts with a two-byte character",
    "ends with two-byte characters âÿ",
    "__dir__ takes the lowest escape",
    "the highest escape: topmost_interned",
    "display",
    "a display on a display",
    "line one\nline two\ttabbed",
    "quotes \" and backslash \\ and '%q'",
    "x" * 255,
    "The quick brown fox jumps over the lazy dog; the lazy dog sleeps on.",
]


def c_literal(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n").replace("\t", "\\t") + '"'


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "messages.txt"), "w", encoding="utf-8") as f:
        for m in MESSAGES:
            f.write(f"KT_ERROR_TEXT({c_literal(m)});\n")
        # Split literals, comments between them and escapes are joined as the compiler joins them.
        f.write('KT_ERROR_TEXT("split " /* a comment */ "across" "\\x20literals");\n')
    with open(os.path.join(out, "qstrs.json"), "w", encoding="utf-8") as f:
        json.dump(QSTRS, f)


if __name__ == "__main__":
    main()
