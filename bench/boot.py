#!/usr/bin/env python3
"""Host CPU time of one boot of the simulated board on the fast clock: power-up, the safe-mode
window, boot.py and code.py (the drive's Hello World), then the switch-off at the end of input.

    bench/boot.py [--lodestone build/lodestone] [--runs 20]

Prints the median and the fastest run's user + system time in milliseconds (the whole process,
so it bounds the time to code.py from above). The drive is made by a first boot not counted.
"""
import argparse
import os
import statistics
import subprocess
import tempfile


def cpu_ms(command):
    with open(os.devnull, "rb") as no_input, open(os.devnull, "wb") as no_output:
        process = subprocess.Popen(command, stdin=no_input, stdout=no_output, stderr=no_output)
        _, status, usage = os.wait4(process.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit("%s failed" % " ".join(command))
    return (usage.ru_utime + usage.ru_stime) * 1000


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lodestone", default="build/lodestone")
    parser.add_argument("--runs", type=int, default=20)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as d:
        command = [os.path.abspath(args.lodestone), "--flash", os.path.join(d, "drive.img"), "--clock", "fast"]
        cpu_ms(command)
        times = [cpu_ms(command) for _ in range(args.runs)]
    print("boot to switch-off, host CPU: median %.1f ms, fastest %.1f ms (%d runs)" %
          (statistics.median(times), min(times), len(times)))


if __name__ == "__main__":
    main()
