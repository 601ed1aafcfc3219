#!/usr/bin/env python3
"""What the modules cost in flash: each frozen module's image (and, from the linked program's
symbols, all of them together, with the read-only pool of their names), and each native module
library's code and read-only data, read from its objects.

    tools/flash_cost.py [--build build] [--program lodestone] [--arm] [LIBRARY...]

LIBRARY names a module library (ketch_mod_itertools); without any, every ketch_mod_* library
of the build is listed. Sizes are of the host build's 32-bit x86 code; with --arm each
library's sources are also compiled as the board's code (arm-none-eabi-g++, Thumb-2 for the
Cortex-M33, -Os; Debian package gcc-arm-none-eabi) and measured. The output is Markdown tables.
"""
import argparse
import glob
import json
import os
import re
import subprocess
import sys
import tempfile

SOURCE_ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

FLASH_SECTION = re.compile(r"^\.(text|rodata|data\.rel\.ro|data)(\.|$)")


def frozen_images(build):
    """Module name -> bytes of its precompiled image, from the build's frozen directory."""
    root = os.path.join(build, "frozen", "kty")
    images = {}
    for path in glob.glob(os.path.join(root, "**", "*.kty"), recursive=True):
        name = os.path.relpath(path, root)[:-len(".kty")].replace(os.sep, ".")
        if name.endswith(".__init__"):
            name = name[:-len(".__init__")]
        images[name] = os.path.getsize(path)
    return images


def linked_symbol_bytes(program, wanted):
    out = subprocess.run(["nm", "-S", program], capture_output=True, text=True, check=True).stdout
    return sum(int(p[1], 16) for p in (line.split() for line in out.splitlines())
               if len(p) == 4 and wanted(p[3]))


def frozen_names(build):
    """(count, bytes of text with terminators) of the frozen modules' names pool."""
    text = open(os.path.join(build, "frozen", "frozen_modules.generated.cpp")).read()
    m = re.search(r"frozen_lengths\[\] = \{([^}]*)\}", text)
    lengths = [int(v) for v in m.group(1).split(",")] if m else []
    return len(lengths), sum(n + 1 for n in lengths)


ARM_FLAGS = ["-mcpu=cortex-m33", "-mthumb", "-mfloat-abi=hard", "-Os", "-std=gnu++20", "-fno-exceptions",
             "-fno-rtti", "-ffunction-sections", "-fdata-sections", "-funsigned-char",
             # newlib has no _setjmp; its setjmp is the same there, with no signal mask to keep.
             "-D_setjmp=setjmp"]


def library_sources(build, lib):
    """The sources compiled into a library, from the build's compile commands."""
    commands = json.load(open(os.path.join(build, "compile_commands.json")))
    marker = "/%s.dir/" % lib
    return sorted({c["file"] for c in commands if marker in c.get("output", c.get("command", ""))})


def arm_sizes(build, lib):
    """(code, read-only data) bytes of the library compiled for the board."""
    code = rodata = 0
    with tempfile.TemporaryDirectory() as d:
        for i, source in enumerate(library_sources(build, lib)):
            obj = os.path.join(d, "%d.o" % i)
            subprocess.run(["arm-none-eabi-g++", *ARM_FLAGS, "-I" + SOURCE_ROOT, "-I" + build, "-c", source, "-o", obj],
                           check=True)
            c, r = library_sizes(obj)
            code += c
            rodata += r
    return code, rodata


def library_sizes(archive):
    """(code, read-only data) bytes of an archive's or object's sections that the flash holds."""
    out = subprocess.run(["size", "-A", archive], capture_output=True, text=True, check=True).stdout
    code = rodata = 0
    for line in out.splitlines():
        parts = line.split()
        if len(parts) >= 2 and FLASH_SECTION.match(parts[0]) and parts[1].isdigit():
            if parts[0].startswith(".text"):
                code += int(parts[1])
            else:
                rodata += int(parts[1])
    return code, rodata


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--program", default="lodestone")
    ap.add_argument("--arm", action="store_true", help="also compile each library for the board and measure it")
    ap.add_argument("libraries", nargs="*")
    args = ap.parse_args()
    program = os.path.join(args.build, args.program)
    if not os.path.exists(program):
        sys.exit("flash_cost: no program %s (build it first)" % program)

    images = frozen_images(args.build)
    print("| frozen module | image bytes |")
    print("|---|---:|")
    for name in sorted(images):
        print("| %s | %d |" % (name, images[name]))
    print("| **all frozen, as linked into %s** | **%d** |" % (
        args.program, linked_symbol_bytes(program, lambda name: name.startswith("kt_frozen_image_"))))
    n_names, text_bytes = frozen_names(args.build)
    tables = linked_symbol_bytes(program, lambda name: name in ("kt_qstr_frozen_pool", "frozen_hashes", "frozen_lengths"))
    print("| the pool of their %d names (texts, hashes, lengths, record) | %d |" % (n_names, text_bytes + tables))
    print()

    if args.libraries:
        archives = []
        for lib in args.libraries:
            found = glob.glob(os.path.join(args.build, "**", "lib%s.a" % lib), recursive=True)
            if not found:
                sys.exit("flash_cost: no library %s in %s" % (lib, args.build))
            archives.append((lib, found[0]))
    else:
        archives = sorted((os.path.basename(a)[3:-2], a)
                          for a in glob.glob(os.path.join(args.build, "**", "libketch_mod_*.a"), recursive=True))
    arm = " | Thumb-2 code | Thumb-2 read-only data" if args.arm else ""
    print("| native module library | x86 code | x86 read-only data%s |" % arm)
    print("|---|---:|---:|%s" % ("---:|---:|" if args.arm else ""))
    for lib, archive in archives:
        code, rodata = library_sizes(archive)
        extra = " | %d | %d" % arm_sizes(args.build, lib) if args.arm else ""
        print("| %s | %d | %d%s |" % (lib, code, rodata, extra))


if __name__ == "__main__":
    main()
