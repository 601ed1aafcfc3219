#!/usr/bin/env python3
"""What the modules cost in flash: each frozen module's image (and, from the linked program's
symbols, all of them together), and each native module library's code and read-only data, read
from its objects.

    tools/flash_cost.py [--build build] [--program lodestone] [LIBRARY...]

LIBRARY names a module library (ketch_mod_itertools); without any, every ketch_mod_* library
of the build is listed. Sizes are of the host build's 32-bit x86 code; Arm Thumb-2 code of the
board is usually smaller, read-only data the same. The output is a Markdown table.
"""
import argparse
import glob
import os
import re
import subprocess
import sys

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


def linked_image_bytes(program):
    out = subprocess.run(["nm", "-S", program], capture_output=True, text=True, check=True).stdout
    return sum(int(p[1], 16) for p in (line.split() for line in out.splitlines())
               if len(p) == 4 and p[3].startswith("kt_frozen_image_"))


def library_sizes(archive):
    """(code, read-only data) bytes of an archive's objects: what the firmware's flash holds."""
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
    print("| **all frozen, as linked into %s** | **%d** |" % (args.program, linked_image_bytes(program)))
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
    print("| native module library | code bytes | read-only data bytes |")
    print("|---|---:|---:|")
    for lib, archive in archives:
        code, rodata = library_sizes(archive)
        print("| %s | %d | %d |" % (lib, code, rodata))


if __name__ == "__main__":
    main()
