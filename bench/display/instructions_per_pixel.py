#!/usr/bin/env python3
"""Instructions per pixel of composing the frames of compose_frame.py, counted by callgrind.

    bench/display/instructions_per_pixel.py [--ketch build/ketch] [--frames 10]

Counts the host's x86 instructions (the proxy for the board's core) spent in the compositor
(displayio_group_fill_area) and in the whole refresh loop of the harness (which also clears
the buffers and turns the pixels into the RGB888 picture), and divides by the pixels composed.
Needs valgrind (apt-get install valgrind).
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
PIXELS_PER_FRAME = 320 * 240
BOARD_HZ = 150e6


def instructions_in(ketch, frames, function):
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "callgrind.out")
        subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out,
                        "--toggle-collect=" + function + "*", ketch, os.path.join(HERE, "compose_frame.py"),
                        str(frames)], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(out) as f:
            for line in f:
                m = re.match(r"(summary|totals): (\d+)", line)
                if m:
                    return int(m.group(2))
    raise RuntimeError("no totals in the callgrind output")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ketch", default=os.path.join(HERE, "..", "..", "build", "ketch"))
    parser.add_argument("--frames", type=int, default=10)
    args = parser.parse_args()
    pixels = args.frames * PIXELS_PER_FRAME
    for what, function in (("compositor", "displayio_group_fill_area"), ("refresh loop", "sim_scene_refresh")):
        per_pixel = instructions_in(args.ketch, args.frames, function) / pixels
        ms = per_pixel * PIXELS_PER_FRAME / BOARD_HZ * 1000
        print("%-12s %6.1f instructions per pixel, %5.1f ms per frame at 150 MHz (one instruction a cycle)"
              % (what, per_pixel, ms))
    return 0


if __name__ == "__main__":
    sys.exit(main())
