#!/usr/bin/env python3
"""aesio under ketch against the published vectors (SP 800-38A) and against OpenSSL for
random keys, IVs and messages in ECB, CBC and CTR with 128-, 192- and 256-bit keys: whole
messages, messages in pieces, in place and through overlapping views, after rekey and a change
of mode; and the errors of bad arguments.

    aes_against_openssl.py --ketch build/ketch
"""
import argparse
import random
import subprocess
import sys

import harness

MODES = {"ecb": 1, "cbc": 2, "ctr": 6}

SP800_38A_PLAIN = ("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                   "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710")
SP800_38A_KEY = "2b7e151628aed2a6abf7158809cf4f3c"
# (mode, IV, cipher text) for AES-128, from SP 800-38A appendix F.
SP800_38A = [
    ("ecb", "", "3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf"
                "43b1cd7f598ece23881b00e3ed0306887b0c785e27e8ad3f8223207104725dd4"),
    ("cbc", "000102030405060708090a0b0c0d0e0f", "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
                                                "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"),
    ("ctr", "f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff", "874d6191b620e3261bef6864990db6ce9806f66b7970fdff8617187bb9fffdff"
                                                "5ae4df3edbd5d35e5b4f09020db03eab1e031dda2fbe03d1792170a0f3009cee"),
]

PROGRAM = r'''
import aesio


def b(h):
    return bytes.fromhex(h)


def aes(key, mode, iv):
    return aesio.AES(b(key), mode, b(iv)) if iv else aesio.AES(b(key), mode)


def encrypt(key, mode, iv, plain, split):
    """Whole, in two pieces, in place and back again: all four must agree."""
    data = b(plain)
    whole = bytearray(len(data))
    aes(key, mode, iv).encrypt_into(data, whole)
    pieces = bytearray(len(data))
    a = aes(key, mode, iv)
    first = memoryview(pieces)[:split]
    a.encrypt_into(data[:split], first)
    a.encrypt_into(data[split:], memoryview(pieces)[split:])
    in_place = bytearray(data)
    aes(key, mode, iv).encrypt_into(in_place, in_place)
    back = bytearray(len(data))
    aes(key, mode, iv).decrypt_into(whole, back)
    agree = pieces == whole and in_place == whole and back == data
    return whole.hex() + (" ok" if agree else " DISAGREE")


for key, mode, iv, plain, split in CASES:
    print(encrypt(key, mode, iv, plain, split))

# Views of one buffer that overlap: the source must be read before it is overwritten.
key = "000102030405060708090a0b0c0d0e0f"
for mode in (1, 2, 6):
    store = bytearray(range(64))
    expected = bytearray(32)
    aes(key, mode, "00" * 16).encrypt_into(bytes(store[:32]), expected)
    view = memoryview(store)
    aes(key, mode, "00" * 16).encrypt_into(view[:32], view[16:48])
    print("overlap", mode, store[16:48] == expected)

# rekey and a change of mode start again from the IV.
a = aesio.AES(b(key), aesio.MODE_CBC, b("11" * 16))
first, again, other = bytearray(32), bytearray(32), bytearray(32)
a.encrypt_into(bytes(32), first)
a.rekey(b(key), b("11" * 16))
a.encrypt_into(bytes(32), again)
a.mode = aesio.MODE_CBC
a.encrypt_into(bytes(32), other)
print("rekey", first == again == other, a.mode == aesio.MODE_CBC)
a.mode = aesio.MODE_ECB
a.encrypt_into(bytes(32), other)
print("mode change", other[:16] == other[16:], other != first)

for text, make in (
        ("key 15", lambda: aesio.AES(bytes(15))),
        ("key 33", lambda: aesio.AES(bytes(33))),
        ("iv 8", lambda: aesio.AES(bytes(16), aesio.MODE_CBC, bytes(8))),
        ("mode 3", lambda: aesio.AES(bytes(16), 3)),
        ("ecb 15", lambda: aesio.AES(bytes(16)).encrypt_into(bytes(15), bytearray(15))),
        ("cbc 17", lambda: aesio.AES(bytes(16), aesio.MODE_CBC).decrypt_into(bytes(17), bytearray(17))),
        ("dest short", lambda: aesio.AES(bytes(16)).encrypt_into(bytes(32), bytearray(16))),
        ("dest read-only", lambda: aesio.AES(bytes(16)).encrypt_into(bytes(16), bytes(16))),
        ("set mode 5", lambda: setattr(aesio.AES(bytes(16)), "mode", 5))):
    try:
        make()
        print(text, "no error")
    except Exception as e:
        print(text, type(e).__name__)
'''

EXPECTED_TAIL = [
    "overlap 1 True", "overlap 2 True", "overlap 6 True", "rekey True True", "mode change True True",
    "key 15 ValueError", "key 33 ValueError", "iv 8 ValueError", "mode 3 NotImplementedError",
    "ecb 15 ValueError", "cbc 17 ValueError", "dest short ValueError", "dest read-only TypeError",
    "set mode 5 NotImplementedError",
]


def random_cases(rng):
    cases = []
    for key_bytes in (16, 24, 32):
        for mode in MODES:
            for _ in range(6):
                blocks = rng.randint(1, 6)
                length = 16 * blocks if mode != "ctr" else rng.randint(1, 100)
                split = 16 * rng.randint(0, blocks) if mode != "ctr" else rng.randint(0, length)
                iv = "" if mode == "ecb" else rng.randbytes(16).hex()
                cases.append((rng.randbytes(key_bytes).hex(), mode, iv, rng.randbytes(length).hex(), split))
    return cases


def openssl_encrypt(openssl, key, mode, iv, plain):
    command = [openssl, "enc", "-aes-%d-%s" % (len(key) * 4, mode), "-K", key, "-nopad"]
    if iv:
        command += ["-iv", iv]
    return subprocess.run(command, input=bytes.fromhex(plain), stdout=subprocess.PIPE, check=True).stdout.hex()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ketch", required=True)
    args = parser.parse_args()
    openssl = harness.ensure_tool("openssl", "openssl")
    # Known answers first; OpenSSL's answers for the random cases when it is installed.
    known = [(SP800_38A_KEY, mode, iv, SP800_38A_PLAIN, 32) for mode, iv, _ in SP800_38A]
    expected = [cipher + " ok" for _, _, cipher in SP800_38A]
    cases = known + (random_cases(random.Random(1220)) if openssl else [])
    for key, mode, iv, plain, _ in cases[len(known):]:
        expected.append(openssl_encrypt(openssl, key, mode, iv, plain) + " ok")
    table = "CASES = [\n" + "".join("    (%r, %d, %r, %r, %d),\n" % (k, MODES[m], iv, p, s)
                                    for k, m, iv, p, s in cases) + "]\n"
    out, status = harness.run_source(args.ketch, table + PROGRAM)
    got = out.splitlines()
    want = expected + EXPECTED_TAIL
    failures = ["exit status %d" % status] if status != 0 else []
    described = ["%s %s key %d bits, %d bytes" % (c[1], "vector" if i < len(known) else "random", len(c[0]) * 4,
                                                  len(c[3]) // 2) for i, c in enumerate(cases)]
    described += ["check %d" % i for i in range(len(EXPECTED_TAIL))]
    for i, what in enumerate(described):
        g = got[i] if i < len(got) else "<missing>"
        if g != want[i]:
            failures.append("%s: ketch %s, expected %s" % (what, g, want[i]))
    if not openssl:
        print("openssl is not installed: only the published vectors were checked")
    return harness.report(failures, "%d AES results" % len(want))


if __name__ == "__main__":
    sys.exit(main())
