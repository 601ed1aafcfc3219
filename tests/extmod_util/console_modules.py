#!/usr/bin/env python3
"""getpass, select and asyncio's stream waits under ketch, with console input from a pipe and
with Python objects that answer the stream poll request themselves.

    console_modules.py --ketch build/ketch
"""
import argparse
import sys

import harness

POLL_OBJECTS = r'''
import select


class Pipe:
    # Readable while it holds data, always writable; "broken" reports an error.
    def __init__(self):
        self.data = b""
        self.broken = False

    def ioctl(self, request, arg):
        assert request == 3
        ready = (select.POLLIN if self.data else 0) | select.POLLOUT
        return (ready & arg) | (select.POLLERR if self.broken else 0)
'''

CASES = [
    ("getpass reads a line without echo", "import getpass\nprint(repr(getpass.getpass()))\n", b"secret\n",
     "Password: \n'secret'\n"),
    ("Backspace, Ctrl-U and arrow keys", "import getpass\nprint(repr(getpass.getpass('')))\n",
     b"sec\x7fret\x1b[Dx\x15new\x08w\n", "\n'new'\n"),
    ("Backspace removes a whole character", "import getpass\nprint(repr(getpass.getpass('')))\n",
     "é€\x7f\r".encode(), "\n'é'\n"),
    ("prompt to a stream", "import getpass, sys\nprint(repr(getpass.getpass('PIN: ', sys.stdout)))\n", b"1234\n",
     "PIN: \n'1234'\n"),
    ("end of input after some text", "import getpass\nprint(repr(getpass.getpass('')))\n", b"abc", "\n'abc'\n"),
    ("end of input at once", "import getpass\ntry:\n    getpass.getpass('')\nexcept EOFError:\n    print('EOFError')\n",
     b"", "\nEOFError\n"),
    ("Ctrl-D on an empty line", "import getpass\ntry:\n    getpass.getpass('')\nexcept EOFError:\n"
     "    print('EOFError')\n", b"\x04more\n", "\nEOFError\n"),
    ("Ctrl-C", "import getpass\ntry:\n    getpass.getpass('')\nexcept KeyboardInterrupt:\n"
     "    print('KeyboardInterrupt')\n", b"ab\x03cd\n", "KeyboardInterrupt\n"),
    ("select and poll on waiting console input",
     "import select, sys\n"
     "r, w, x = select.select([sys.stdin], [], [], 1)\nprint(r == [sys.stdin], w, x)\n"
     "p = select.poll()\np.register(sys.stdin, select.POLLIN)\nprint(p.poll(100) == [(sys.stdin, select.POLLIN)])\n"
     "print(repr(sys.stdin.read(3)))\n", b"hi\n", "True [] []\nTrue\n'hi\\n'\n"),
    ("poll over objects with an ioctl method", POLL_OBJECTS +
     "a, b = Pipe(), Pipe()\np = select.poll()\np.register(a, select.POLLIN)\np.register(b)\n"
     "print(p.poll(0) == [(b, select.POLLOUT)])\n"
     "a.data = b'x'\nprint(sorted(e for _, e in p.poll(0)))\n"
     "p.modify(b, select.POLLIN)\nprint(p.poll(0) == [(a, select.POLLIN)])\n"
     "b.broken = True\nprint(sorted(e for _, e in p.poll(0)))\n"
     "p.unregister(a)\np.unregister(b)\nprint(p.poll(0))\n"
     "for f in (lambda: p.unregister(a), lambda: p.modify(a, 1), lambda: p.register(5), lambda: p.register(object())):\n"
     "    try:\n        f()\n    except (KeyError, OSError, TypeError) as e:\n"
     "        print(type(e).__name__, e.args[0] if isinstance(e, OSError) else '')\n"
     "print(select.select([a, b], [a], [b], 0) == ([a, b], [a], [b]))\n",
     b"", "True\n[1, 4]\nTrue\n[1, 8]\n[]\nKeyError \nFileNotFoundError 2\nTypeError \nTypeError \nTrue\n"),
    ("asyncio waits for a stream to become readable", POLL_OBJECTS +
     "import asyncio\n"
     "async def reader(p):\n    await asyncio.wait_readable(p)\n    print('readable', p.data)\n"
     "async def writer(p):\n    await asyncio.sleep(0.02)\n    print('writing')\n    p.data = b'x'\n"
     "async def main():\n    p = Pipe()\n    await asyncio.gather(reader(p), writer(p))\n"
     "    t = asyncio.create_task(asyncio.wait_readable(Pipe()))\n    await asyncio.sleep(0.01)\n"
     "    t.cancel()\n    await asyncio.sleep(0.01)\n    print('cancelled waiter', t.cancelled())\n"
     "asyncio.run(main())\n",
     b"", "writing\nreadable b'x'\ncancelled waiter True\n"),
    ("asyncio waits for console input",
     "import asyncio, sys\n"
     "async def main():\n    await asyncio.wait_readable(sys.stdin)\n    print(repr(sys.stdin.read(2)))\n"
     "asyncio.run(main())\n", b"ok", "'ok'\n"),
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ketch", required=True)
    parser.add_argument("--package", required=True)
    args = parser.parse_args()
    failures = []
    for what, source, stdin, expected in CASES:
        out, status = harness.run_source(args.ketch, source, stdin=stdin, files=[args.package])
        if out != expected or status != 0:
            failures.append("%s: status %d, got %r, expected %r" % (what, status, out, expected))
    return harness.report(failures, "%d console cases" % len(CASES))


if __name__ == "__main__":
    sys.exit(main())
