#!/usr/bin/env python3
"""The message compressor's collector must find exactly the texts that gettext's extractor finds
for the keyword KT_ERROR_TEXT, in the source tree and in the message fixture.

  extractor_matches_xgettext.py SOURCE_ROOT FIXTURE_FILE
"""
import json
import os
import re
import shutil
import subprocess
import sys

AREAS = ["py", "lib", "extmod", "shared", "supervisor", "ports", "shared-bindings", "shared-module"]
SUFFIXES = (".c", ".cc", ".cpp", ".h", ".hpp", ".inc")


def ensure_xgettext():
    if shutil.which("xgettext"):
        return
    if os.geteuid() == 0 and shutil.which("apt-get"):
        subprocess.run(["apt-get", "install", "-y", "-qq", "--no-install-recommends", "gettext"], check=True,
                       env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
    if not shutil.which("xgettext"):
        sys.exit("xgettext is missing: install the Debian package gettext")


PO_ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "a": "\a", "b": "\b", "f": "\f", "v": "\v", "\\": "\\", '"': '"'}


def po_string(quoted):
    out, i = [], 0
    body = quoted[1:-1]
    while i < len(body):
        if body[i] == "\\":
            out.append(PO_ESCAPES[body[i + 1]])
            i += 2
        else:
            out.append(body[i])
            i += 1
    return "".join(out)


def xgettext_texts(files):
    if not files:
        return set()
    po = subprocess.run(["xgettext", "-L", "C++", "-k", "-kKT_ERROR_TEXT", "--from-code=UTF-8", "--no-location",
                         "-o", "-"] + files, check=True, capture_output=True, encoding="utf-8").stdout
    texts, current = set(), None
    for line in po.splitlines():
        if line.startswith("msgid "):
            current = [po_string(line[6:])]
        elif line.startswith('"') and current is not None:
            current.append(po_string(line))
        else:
            if current is not None:
                texts.add("".join(current))
            current = None
    if current is not None:
        texts.add("".join(current))
    return texts - {""}  # the empty msgid is the catalogue's header


def collector_texts(root, scan):
    tool = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "compress_messages.py")
    out = subprocess.run([sys.executable, tool, "--root", root, "--scan"] + scan + ["--list"], check=True,
                         capture_output=True, encoding="utf-8").stdout
    return set(json.loads(out)) - {""}


def tree_files(root):
    for area in AREAS:
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, area)):
            dirnames[:] = [d for d in dirnames if not d.startswith((".", "build"))]
            for name in filenames:
                if name.endswith(SUFFIXES):
                    yield os.path.join(dirpath, name)


def compare(what, ours, theirs):
    if ours == theirs:
        print(f"{what}: {len(ours)} texts, both extractors agree")
        return True
    for t in sorted(ours - theirs):
        print(f"{what}: only the collector found {t!r}")
    for t in sorted(theirs - ours):
        print(f"{what}: only xgettext found {t!r}")
    return False


def main():
    root, fixture = sys.argv[1], sys.argv[2]
    ensure_xgettext()
    ok = compare("tree", collector_texts(root, AREAS), xgettext_texts(sorted(tree_files(root))))
    fixture_dir = os.path.dirname(fixture)
    ok &= compare("fixture", collector_texts(fixture_dir, [os.path.basename(fixture)]), xgettext_texts([fixture]))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
