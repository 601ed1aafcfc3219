"""Running ketch-dump from the oracle tests."""
import subprocess


class Dump:
    def __init__(self, path):
        self.path = path

    def run(self, mode, code, *extra, timeout=60):
        r = subprocess.run([self.path, mode, *extra, "-c", code], capture_output=True, timeout=timeout)
        if r.returncode not in (0, 1):
            raise RuntimeError("ketch-dump %s exited with %d on %r:\n%s" % (mode, r.returncode, code,
                                                                          r.stderr.decode(errors="replace")))
        return r.stdout.decode("utf-8", errors="surrogateescape")

    def verdict(self, code):
        """'ok', or the class name of what lexing, parsing and compiling raised."""
        line = self.run("--check", code).strip().splitlines()[-1]
        rest = line.split(": ", 1)[1]
        return "ok" if rest == "ok" else rest.split(":")[0].split(" ")[0]


def unescape(text):
    """The bytes of a text ketch-dump printed with backslash escapes."""
    out = bytearray()
    i = 0
    raw = text.encode("utf-8", errors="surrogateescape")
    while i < len(raw):
        c = raw[i]
        if c == 0x5C and raw[i + 1:i + 2] == b"\\":
            out.append(0x5C)
            i += 2
        elif c == 0x5C and raw[i + 1:i + 2] == b"x":
            out.append(int(raw[i + 2:i + 4], 16))
            i += 4
        else:
            out.append(c)
            i += 1
    return bytes(out)
