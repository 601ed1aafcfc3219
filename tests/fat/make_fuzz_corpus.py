#!/usr/bin/env python3
"""Writes the seed images of the FAT fuzz target (fuzz_corpus/) from volumes made by mkfs.fat
and mtools. Each seed keeps only the non-zero sectors; see fat_fuzz.cpp for the format.
Run from anywhere: python3 tests/fat/make_fuzz_corpus.py"""
import os, struct, subprocess, tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "fuzz_corpus")
ENV = dict(os.environ, MTOOLS_SKIP_CHECK="1", LC_ALL="C.UTF-8")


def sh(*args):
    subprocess.run(args, check=True, env=ENV, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def sparse(image, flags):
    out = bytearray([flags]) + struct.pack("<I", len(image) // 512)[:3]
    for s in range(len(image) // 512):
        block = image[s * 512:(s + 1) * 512]
        if any(block):
            out += struct.pack("<I", s)[:3] + block
    return bytes(out)


def volume(tmp, name, mkfs_args, kib, fill):
    img = os.path.join(tmp, name)
    sh("mkfs.fat", "-C", *mkfs_args, img, str(kib))
    fill(img, tmp)
    return bytearray(open(img, "rb").read())


def put(img, tmp, path, data):
    host = os.path.join(tmp, "src")
    open(host, "wb").write(data)
    sh("mcopy", "-i", img, host, "::" + path)


def small_tree(img, tmp):
    sh("mmd", "-i", img, "::sub", "::sub/A Long Directory", "::lib")
    put(img, tmp, "code.py", b'print("Hello World!")\n')
    put(img, tmp, "A long file name.txt", b"x" * 1500)
    put(img, tmp, "sub/A Long Directory/deep.bin", bytes(range(256)) * 9)
    put(img, tmp, "lib/\u00fcn\u00efc\u00f6d\u00e9.py", b"# utf-8 name\n")


def fragmented(img, tmp):
    for i in range(6):
        put(img, tmp, "f%d" % i, bytes([i]) * 1024)
    sh("mdel", "-i", img, "::f0", "::f2", "::f4")
    put(img, tmp, "fragmented", b"F" * 3000)


def loops(image):
    # FAT12, 512-byte clusters: make the first file's chain and the first directory's chain
    # point back at themselves.
    fat = 512
    def set12(c, v):
        o = fat + c + c // 2
        w = image[o] | image[o + 1] << 8
        w = (w & 0x000F) | (v << 4) if c & 1 else (w & 0xF000) | v
        image[o], image[o + 1] = w & 0xFF, w >> 8
    set12(2, 2)
    set12(4, 3)
    return image


def partitioned(image):
    mbr = bytearray(512)
    mbr[446:462] = bytes([0, 0xFF, 0xFF, 0xFF, 6, 0xFF, 0xFF, 0xFF]) + struct.pack("<II", 1, len(image) // 512)
    mbr[510:512] = b"\x55\xaa"
    return mbr + image


def main():
    os.makedirs(OUT, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        seeds = {
            "fat12_tree": sparse(volume(tmp, "a", ["-F", "12"], 1440, small_tree), 2),
            "fat16_tree": sparse(volume(tmp, "b", ["-F", "16", "-s", "2"], 8156, small_tree), 2),
            "fat32_tree": sparse(volume(tmp, "c", ["-F", "32", "-s", "1"], 36864, small_tree), 2),
            "fat16_partition": sparse(partitioned(volume(tmp, "d", ["-F", "16", "-s", "2"], 8156, small_tree)), 3),
            "fat12_fragmented": sparse(volume(tmp, "e", ["-F", "12", "-s", "2", "-f", "1"], 360, fragmented), 0),
            "fat12_loops": sparse(loops(volume(tmp, "f", ["-F", "12", "-s", "1", "-f", "1"], 360, small_tree)), 2),
        }
    for name, data in seeds.items():
        open(os.path.join(OUT, name + ".seed"), "wb").write(data)
        print(name, len(data))


main()
