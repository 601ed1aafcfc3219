# hashlib: MD5, SHA-1 and SHA-256 over generated data of lengths around the block and padding
# boundaries, fed whole and in pieces, with copies and the errors of bad arguments.
import hashlib


def data(n, seed):
    # A linear congruential generator, so both interpreters hash the same bytes.
    out = bytearray(n)
    x = seed
    for i in range(n):
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        out[i] = x >> 16 & 0xFF
    return bytes(out)


lengths = [0, 1, 3, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 1000, 4099]
for name in ("md5", "sha1", "sha256"):
    for n in lengths:
        msg = data(n, n + 7)
        whole = hashlib.new(name, msg).hexdigest()
        # Pieces of ragged sizes, with a digest asked for on the way.
        h = getattr(hashlib, name)()
        i, step = 0, 1
        while i < n:
            h.update(msg[i:i + step])
            h.digest()
            i += step
            step = step * 3 % 71 + 1
        print(name, n, whole, h.hexdigest() == whole, h.digest() == bytes.fromhex(whole))

h = hashlib.sha256(b"abc")
c = h.copy()
c.update(b"def")
print(h.hexdigest(), c.hexdigest(), hashlib.sha256(b"abcdef").hexdigest() == c.hexdigest())
print(h.name, h.digest_size, h.block_size, hashlib.sha1().name, hashlib.sha1().digest_size)
print(hashlib.sha1(bytearray(b"xyz")).hexdigest(), hashlib.sha1(memoryview(b"xyz")).hexdigest())
print(hashlib.new("SHA256", b"x").hexdigest() == hashlib.sha256(b"x").hexdigest())

# The test suite of RFC 1321, whose digests are printed there.
RFC1321 = [
    (b"", "d41d8cd98f00b204e9800998ecf8427e"),
    (b"a", "0cc175b9c0f1b6a831c399e269772661"),
    (b"abc", "900150983cd24fb0d6963f7d28e17f72"),
    (b"message digest", "f96b697d7cb7938d525a2f31aaf161d0"),
    (b"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"),
    (b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"),
    (b"1234567890" * 8, "57edf4a22be3c955ac49da2e2107b67a"),
]
print([hashlib.md5(m).hexdigest() == want for m, want in RFC1321])
m = hashlib.md5(b"ab")
print(m.name, m.digest_size, m.block_size, m.copy().hexdigest() == m.hexdigest(), hashlib.new("MD5", b"ab").digest() == m.digest(),
      hashlib.md5(b"x", usedforsecurity=False).hexdigest())

for bad in (lambda: hashlib.sha256("text"), lambda: hashlib.sha1(5), lambda: hashlib.new("nope"),
            lambda: hashlib.sha256().update("text"), lambda: hashlib.md5("text"), lambda: hashlib.md5().update(1)):
    try:
        bad()
        print("no error")
    except (TypeError, ValueError) as e:
        print(type(e).__name__)

# new() takes its data and usedforsecurity by keyword, as the constructors do.
print(hashlib.new("MD5", data=b"abc", usedforsecurity=False).hexdigest(),
      hashlib.new(name="sha1", usedforsecurity=True).hexdigest(), hashlib.md5(b"x", usedforsecurity=False).hexdigest())
