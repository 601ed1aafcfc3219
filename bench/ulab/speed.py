#!/usr/bin/env python3
"""Speed of ulab against pure Python on ketch: sum, a*b+c and the fft of 1024 floats.

    bench/ulab/speed.py [--ketch build/ketch] [--repeats 200] [--no-callgrind]

For each kernel, the time per call with ulab and with the same work written in Python over
lists (both under ketch, timed by the program around its loop, medians of three runs), their
ratio, and the host instructions per element of the ulab call counted by callgrind (the
difference between runs of 20 and 10 calls, so start-up and conversion cancel out).
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
KERNELS = ("sum", "multiply_add", "fft")
N = 1024


def seconds_per_call(ketch, kernel, form, repeats):
    """The median over three runs of the time per call the program measures itself."""
    times = []
    for _ in range(3):
        out = subprocess.run([ketch, os.path.join(HERE, "kernels.py"), kernel, form, str(repeats)], check=True,
                             stdout=subprocess.PIPE, text=True).stdout.split()
        times.append(float(out[1]))
    return statistics.median(times)


def instructions(ketch, kernel, repeats):
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "callgrind.out")
        subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out, ketch,
                        os.path.join(HERE, "kernels.py"), kernel, "ulab", str(repeats)], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(out) as f:
            for line in f:
                m = re.match(r"(summary|totals): (\d+)", line)
                if m:
                    return int(m.group(2))
    raise RuntimeError("no totals in the callgrind output")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--ketch", default=os.path.join(HERE, "..", "..", "build", "ketch"))
    ap.add_argument("--repeats", type=int, default=2000)
    ap.add_argument("--no-callgrind", action="store_true")
    args = ap.parse_args()
    ketch = os.path.abspath(args.ketch)
    print("%-13s %12s %12s %8s %14s" % ("kernel", "ulab us", "python us", "ratio", "instr/element"))
    for kernel in KERNELS:
        # Pure Python is far slower: fewer repeats keep the run short.
        fast = seconds_per_call(ketch, kernel, "ulab", args.repeats)
        slow = seconds_per_call(ketch, kernel, "python", max(args.repeats // 20, 5))
        per_element = "-"
        if not args.no_callgrind:
            per_element = "%.1f" % ((instructions(ketch, kernel, 20) - instructions(ketch, kernel, 10)) / (10 * N))
        print("%-13s %12.1f %12.1f %8.1f %14s" % (kernel, fast * 1e6, slow * 1e6, slow / fast if fast else 0,
                                                  per_element))
    return 0


if __name__ == "__main__":
    sys.exit(main())
