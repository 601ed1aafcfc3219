#!/usr/bin/env python3
"""CPython's own standard library through lexer, parser and compiler (ketch-dump --check):
whatever the verdict, no file may crash the tool or hang it, and every file the parser
accepts must compile into well-formed code blocks (--check verifies them).

  stdlib_sweep.py KETCH_DUMP [--every N] [--budget SECONDS]

--every N takes every Nth file of the sorted list (CI bounds the run time this way); the
budget stops the sweep early, reporting how far it got."""
import argparse
import os
import subprocess
import sys
import sysconfig
import time

BATCH = 40


def library_files():
    root = sysconfig.get_paths()["stdlib"]
    files = []
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames[:] = sorted(d for d in dirnames if d != "site-packages")
        files.extend(os.path.join(dirpath, f) for f in sorted(filenames) if f.endswith(".py"))
    return sorted(files)


def check(dump, files, timeout):
    """The verdict line of each file; None when the tool died or hung on the batch."""
    try:
        r = subprocess.run([dump, "--check", *files], capture_output=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None, "timed out after %ds" % timeout
    if r.returncode != 0:
        return None, "exit status %d\n%s" % (r.returncode, r.stderr.decode(errors="replace")[-3000:])
    verdicts = {}
    for line in r.stdout.decode("utf-8", errors="replace").splitlines():
        path, _, verdict = line.partition(": ")
        verdicts[path] = verdict
    return verdicts, ""


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("dump")
    ap.add_argument("--every", type=int, default=1)
    ap.add_argument("--budget", type=float, default=0)
    ap.add_argument("--timeout", type=int, default=120)
    args = ap.parse_args()

    files = library_files()[::args.every]
    start = time.monotonic()
    accepted = rejected = 0
    failures = []
    for i in range(0, len(files), BATCH):
        if args.budget and time.monotonic() - start > args.budget:
            print("budget reached after %d of %d files" % (i, len(files)))
            files = files[:i]
            break
        batch = files[i:i + BATCH]
        verdicts, why = check(args.dump, batch, args.timeout)
        if verdicts is None:
            # Find the file that breaks the tool.
            for f in batch:
                v, why_one = check(args.dump, [f], args.timeout)
                if v is None:
                    failures.append("%s: %s" % (f, why_one))
                else:
                    accepted += v.get(f) == "ok"
                    rejected += v.get(f) != "ok"
            continue
        for f in batch:
            verdict = verdicts.get(f)
            if verdict is None:
                failures.append("%s: no verdict" % f)
            elif verdict == "ok":
                accepted += 1
            elif verdict.startswith("RuntimeError: bad code block"):
                failures.append("%s: %s" % (f, verdict))
            else:
                rejected += 1
    for f in failures:
        print("FAIL", f)
    print("%d files: %d accepted, %d rejected, %d failures, %.1fs" % (
        len(files), accepted, rejected, len(failures), time.monotonic() - start))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
