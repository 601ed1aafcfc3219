#!/usr/bin/env python3
"""Boot the board image under QEMU, run Python programs through its raw prompt and compare each
program's output with the host build's; then report the image's size and the main stack's
high-water mark, and fail when the image outgrows the board's flash or its static RAM leaves
less than the heap and stacks need.

    tools/m33/run_conformance.py --image build-m33/lodestone-m33.elf --ketch build/ketch FILE.py...
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import time

FLASH_BYTES = 2048 * 1024
RAM_BYTES = 320 * 1024
# The main stack and room for the interpreter's first heap area, frame stack and the compiler.
STACK_BYTES = 24288
MIN_FREE_RAM_BYTES = 64 * 1024
# The host build runs each program with the board's first heap area and frame stack, and the
# heap limit the board's memory gives it with the supervisor running.
HOST_HEAP_LIMIT = "90K"
CTRL_D = b"\x04"


def read_until(proc, marker, deadline):
    """What the board prints up to and including marker (all it printed if it stopped first)."""
    got = b""
    while not got.endswith(marker):
        if time.monotonic() > deadline:
            raise TimeoutError(f"no {marker!r} from the board; it printed {got[-300:]!r}")
        byte = proc.stdout.read(1)
        if not byte:
            break
        got += byte
    return got


def board_session(image, program_text, timeout, qemu_args=()):
    """Boots the image, waits for its prompt (bytes sent before the UART is on are lost), sends
    one program, then ends the run. Returns everything the board printed."""
    proc = subprocess.Popen(["qemu-system-arm", "-M", "mps2-an505", "-nographic", "-semihosting",
                             *qemu_args, "-kernel", image], stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    deadline = time.monotonic() + timeout
    try:
        text = read_until(proc, b">", deadline)
        proc.stdin.write(program_text + CTRL_D)
        proc.stdin.flush()
        text += read_until(proc, b" us\r\n>", deadline)
        proc.stdin.write(CTRL_D)
        proc.stdin.flush()
        text += proc.stdout.read()
        proc.wait(timeout=max(1, deadline - time.monotonic()))
    finally:
        proc.kill()
        proc.wait()
    return text.replace(b"\r\n", b"\n")


def run_on_board(image, program, timeout):
    """The program's output and error text, and the run's closing report."""
    text = board_session(image, open(program, "rb").read(), timeout)
    m = re.search(rb">OK(.*?)\x04(.*?)\x04", text, re.S)
    tail = text[text.rfind(b">") + 1:].decode(errors="replace")
    return (m.group(1), m.group(2)) if m else None, tail


def run_on_host(ketch, program):
    """Output and error text as the console shows them, in order."""
    # In a scratch directory: programs write files where they run.
    with tempfile.TemporaryDirectory() as scratch:
        proc = subprocess.run([os.path.abspath(ketch), "--heap", "8K", "--heap-limit", HOST_HEAP_LIMIT, "--pystack", "2K", "-"],
                              stdin=open(program, "rb"), stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              cwd=scratch, timeout=60)
    return proc.stdout


# Objects printed with their addresses (" at 0x38204db0>") differ between the two memories.
ADDRESS = re.compile(rb" at 0x[0-9a-f]+>")


def same_run(board, host):
    """The board's run matches the host's; where the host ran out of memory, the board (which
    may have more) must have printed at least what the host printed before it did."""
    board, host = ADDRESS.sub(b" at 0x...>", board), ADDRESS.sub(b" at 0x...>", host)
    if board == host:
        return True
    if b"MemoryError" in host:
        cut = host.rfind(b"Traceback (most recent call last):")
        return cut >= 0 and board.startswith(host[:cut])
    return False


def image_size(image):
    """text, data and bss as arm-none-eabi-size counts them, and the part of bss in the main RAM
    bank (the port heap's pool in the second bank is bss too)."""
    out = subprocess.run(["arm-none-eabi-size", image], stdout=subprocess.PIPE, check=True, text=True).stdout
    text, data, bss = (int(v) for v in out.splitlines()[1].split()[:3])
    sections = subprocess.run(["arm-none-eabi-size", "-A", image], stdout=subprocess.PIPE, check=True,
                              text=True).stdout
    main_bss = sum(int(line.split()[1]) for line in sections.splitlines() if line.startswith(".bss "))
    return text, data, bss, main_bss


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--image", required=True)
    ap.add_argument("--ketch", required=True)
    ap.add_argument("--timeout", type=float, default=600)
    ap.add_argument("--expected-differences", help="file naming programs that differ on purpose")
    ap.add_argument("programs", nargs="+")
    args = ap.parse_args()

    expected = set()
    if args.expected_differences:
        for line in open(args.expected_differences):
            if line.strip() and not line.startswith("#"):
                expected.add(line.split()[0])

    text, data, bss, main_bss = image_size(args.image)
    print(f"image: text {text} data {data} bss {bss} (in the main RAM bank: {main_bss})")
    failures = []
    if text + data > FLASH_BYTES:
        failures.append(f"image of {text + data} bytes outgrows the {FLASH_BYTES}-byte flash")
    free_ram = RAM_BYTES - data - main_bss - STACK_BYTES
    if free_ram < MIN_FREE_RAM_BYTES:
        failures.append(f"static RAM leaves {free_ram} bytes, less than {MIN_FREE_RAM_BYTES}")

    passed = 0
    high_water = 0
    # One boot per program, as the host build runs one process per program.
    for program in args.programs:
        name = os.path.basename(program)
        try:
            result, tail = run_on_board(args.image, program, args.timeout)
        except TimeoutError as e:
            failures.append(f"{name}: {e}")
            continue
        m = re.search(r"stack high water (\d+) bytes", tail)
        if result is None or m is None:
            failures.append(f"{name}: no answer from the board: {tail[-300:]!r}")
            continue
        high_water = max(high_water, int(m.group(1)))
        board = result[0] + result[1]
        host = run_on_host(args.ketch, program)
        if name in expected:
            print(f"{name}: differs on purpose, not compared")
        elif not same_run(board, host):
            failures.append(f"{name}: differs from the host build\n  board: {board[-300:]!r}\n  host:  {host[-300:]!r}")
        else:
            passed += 1
    print(f"main stack high water: {high_water} of {STACK_BYTES} bytes")
    print(f"{passed} of {len(args.programs)} programs match the host build, {len(expected & set(map(os.path.basename, args.programs)))} differ on purpose")
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
