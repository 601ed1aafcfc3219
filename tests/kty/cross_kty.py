#!/usr/bin/env python3
"""The firmware's .kty files and tools/kty.py, in both directions.

    cross_kty.py --kty-py tools/kty.py --ketch build/ketch --compile build/ketch-compile
                 --listings tests/kty/listings --golden tests/kty/golden PROGRAM.py...

For each program, the file ketch-compile writes must pass kty.py's checks; kty.py must write
the same bytes again, both from its decoded model and through its listing; and the file with
every block's state and handler counts worked out again by kty.py must load in the firmware and
run as the source does. Each hand-written listing, assembled by kty.py, must run under ketch with
the status and output its '# expect-' lines give (or be refused, as some are written to be).
kty.py must give every golden header case the firmware's verdict.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

ADDRESS = re.compile(r"0x[0-9a-fA-F]+")
TIMEOUT = 60


def run(command, cwd):
    p = subprocess.run(command, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, timeout=TIMEOUT)
    return p.stdout.decode("utf-8", "replace"), p.returncode


class Cross:
    def __init__(self, args):
        self.kty_py = [sys.executable, os.path.abspath(args.kty_py)]
        self.ketch = os.path.abspath(args.ketch)
        self.compile = os.path.abspath(args.compile)
        self.work = tempfile.mkdtemp(prefix="kty-cross-")
        self.failures = []

    def fail(self, what, detail=""):
        self.failures.append(what)
        print("FAIL " + what + ("\n" + detail if detail else ""))

    def kty(self, *args):
        return run(self.kty_py + list(args), self.work)

    def program(self, path):
        name = os.path.splitext(os.path.basename(path))[0]
        source = os.path.abspath(path)
        original = os.path.join(self.work, name + ".kty")
        out, status = run([self.compile, source, "-s", source, "-o", original], self.work)
        if status != 0:
            return  # a source the compiler refuses; run_compiled.py covers that case
        out, status = self.kty("check", original)
        if status != 0:
            return self.fail(name + ": kty.py refuses ketch-compile's file", out)
        data = open(original, "rb").read()
        again = os.path.join(self.work, name + ".again.kty")
        self.kty("rewrite", original, "-o", again)
        if open(again, "rb").read() != data:
            return self.fail(name + ": kty.py's rewrite differs from the file")
        listing = os.path.join(self.work, name + ".kasm")
        out, status = self.kty("dump", original)
        open(listing, "w").write(out)
        self.kty("asm", listing, "-o", again)
        if status != 0 or open(again, "rb").read() != data:
            return self.fail(name + ": the listing does not assemble into the file", out[-2000:])
        # The file goes where the program's neighbours show through, as its imports need.
        here = tempfile.mkdtemp(dir=self.work)
        for entry in os.listdir(os.path.dirname(source)):
            if entry != os.path.basename(source) and not entry.endswith(".kty"):
                os.symlink(os.path.join(os.path.dirname(source), entry), os.path.join(here, entry))
        resized = os.path.join(here, name + ".kty")
        out, status = self.kty("rewrite", "--resize", original, "-o", resized)
        if status != 0:
            return self.fail(name + ": kty.py cannot size the blocks", out)
        want = run([self.ketch, source], tempfile.mkdtemp(dir=self.work))
        got = run([self.ketch, resized], tempfile.mkdtemp(dir=self.work))
        got = (got[0].replace(resized, source), got[1])
        if (ADDRESS.sub("0xADDR", want[0]), want[1]) != (ADDRESS.sub("0xADDR", got[0]), got[1]):
            self.fail(name + ": the file with kty.py's sizes runs differently",
                      "source:\n%s\nresized (status %d):\n%s" % (want[0][-1500:], got[1], got[0][-1500:]))

    def golden(self, path):
        """kty.py and the firmware give a golden header case the same verdict."""
        name = os.path.basename(path)
        text = open(path).read()
        expect = re.search(r"^# expect: (\S+)", text, re.M).group(1)
        data = bytes.fromhex("".join(re.sub(r"#[^\n]*", "", text).split()))
        f = os.path.join(self.work, name + ".kty")
        open(f, "wb").write(data)
        out, _ = self.kty("check", f)
        verdict = out.split(": ", 1)[1].strip() if ": " in out else out
        roles = {"ok": "ok", "plain-ketch": "a plain Ketch file", "native": "native code is not supported"}
        ok = verdict == roles[expect] if expect in roles else not any(verdict == r for r in roles.values())
        if not ok:
            self.fail(name + ": kty.py says '%s', the firmware's verdict is %s" % (verdict, expect))

    def listing(self, path):
        name = os.path.basename(path)
        text = open(path).read()
        status = int(re.search(r"^# expect-status: (\d+)", text, re.M).group(1))
        output = "".join(line + "\n" for line in re.findall(r"^# expect-output: (.*)$", text, re.M))
        kty = os.path.join(self.work, name + ".kty")
        out, code = self.kty("asm", os.path.abspath(path), "-o", kty)
        if code != 0:
            return self.fail(name + ": kty.py cannot assemble it", out)
        got, got_status = run([self.ketch, kty], self.work)
        # A refused file prints a traceback first; what is compared is the last lines.
        if got_status != status or not got.endswith(output):
            self.fail(name + ": status %d, expected %d" % (got_status, status), got)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--kty-py", required=True)
    ap.add_argument("--ketch", required=True)
    ap.add_argument("--compile", required=True)
    ap.add_argument("--listings", required=True)
    ap.add_argument("--golden", required=True)
    ap.add_argument("programs", nargs="+")
    args = ap.parse_args()
    cross = Cross(args)
    try:
        for p in args.programs:
            cross.program(p)
        listings = sorted(f for f in os.listdir(args.listings) if f.endswith(".kasm"))
        for f in listings:
            cross.listing(os.path.join(args.listings, f))
        golden = sorted(f for f in os.listdir(args.golden) if f.endswith(".hex"))
        for f in golden:
            cross.golden(os.path.join(args.golden, f))
    finally:
        shutil.rmtree(cross.work, ignore_errors=True)
    print("%d programs, %d listings, %d golden files: %d failures" % (len(args.programs), len(listings), len(golden),
                                                                     len(cross.failures)))
    return 1 if cross.failures else 0


if __name__ == "__main__":
    sys.exit(main())
