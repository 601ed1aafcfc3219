"""A simulated board for end-to-end tests: the host program with its console on pipes, its
control channel and its event log, and drive images prepared with mtools."""

import array
import atexit
import fcntl
import json
import os
import re
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import termios
import threading
import time
import unittest

MTOOLS_ENV = dict(os.environ, MTOOLS_SKIP_CHECK="1")


def ensure_tools(tools):
    """tools: command -> Debian package. Installs what is missing when it can, else stops."""
    missing = [package for command, package in tools.items() if shutil.which(command) is None]
    if missing and os.geteuid() == 0 and shutil.which("apt-get"):
        subprocess.run(["apt-get", "install", "-y", "-qq", "--no-install-recommends", *missing], check=True,
                       env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
    still = [command for command in tools if shutil.which(command) is None]
    if still:
        raise SystemExit("missing %s: install the Debian packages %s" % (", ".join(still), ", ".join(missing)))


def mtools(*args, check=True):
    return subprocess.run(args, env=MTOOLS_ENV, capture_output=True, check=check)


def put_file(image, name, content):
    with tempfile.NamedTemporaryFile() as f:
        f.write(content.encode() if isinstance(content, str) else content)
        f.flush()
        mtools("mcopy", "-o", "-i", image, f.name, "::" + name)


def read_file(image, name):
    done = mtools("mtype", "-i", image, "::" + name, check=False)
    return done.stdout if done.returncode == 0 else None


def format_drive(program, image):
    """Boots a board once on a blank flash: it formats the drive with the default files."""
    subprocess.run([program, "--flash", image, "--clock", "fast", "--max-seconds", "60"],
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True, timeout=120)


class Board:
    """One run of the host program. Its console input stays open until close_input()."""

    def __init__(self, program, image, *options, clock="fast", files=None, remove=()):
        self.dir = tempfile.mkdtemp(prefix="board-")
        self.image = image
        for name in remove:
            mtools("mdel", "-i", image, "::" + name, check=False)
        for name, content in (files or {}).items():
            put_file(image, name, content)
        self.clock = clock
        self.events_path = os.path.join(self.dir, "events.jsonl")
        self.events_seen, self.events_read, self.torn_reads = [], 0, 0
        control = os.path.join(self.dir, "control.sock")
        self.process = subprocess.Popen(
            [program, "--flash", image, "--clock", clock, "--events", self.events_path,
             "--control", "unix:" + control, "--max-seconds", "120", *options],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.output = b""
        self.reading = False
        self.pos = 0
        self.lock = threading.Lock()
        self.errors = b""
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.error_reader = threading.Thread(target=self._read_errors, daemon=True)
        self.error_reader.start()
        self.sock = self._connect(control)
        self.replies = b""

    def _read(self):
        fd = self.process.stdout.fileno()
        while True:
            select.select([fd], [], [])
            # From here until the bytes are in self.output, a drain waits for them.
            self.reading = True
            chunk = os.read(fd, 65536)
            with self.lock:
                self.output += chunk
                self.reading = False
            if not chunk:
                return

    def _drain_output(self, timeout=30):
        """Waits until what the board has written to its console so far is in self.output."""
        fd = self.process.stdout.fileno()
        deadline = time.monotonic() + timeout
        while self.reader.is_alive() and time.monotonic() < deadline:
            waiting = array.array("i", [0])
            fcntl.ioctl(fd, termios.FIONREAD, waiting)
            if waiting[0] == 0 and not self.reading:
                return
            time.sleep(0.001)

    def _read_errors(self):
        while True:
            chunk = os.read(self.process.stderr.fileno(), 65536)
            if not chunk:
                return
            self.errors += chunk

    def _connect(self, path):
        deadline = time.monotonic() + 30
        while True:
            try:
                sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                sock.connect(path)
                sock.settimeout(60)
                return sock
            except OSError:
                sock.close()
                if time.monotonic() > deadline or self.process.poll() is not None:
                    raise
                time.sleep(0.01)

    # --- Control channel and events ---

    def control(self, line):
        self.sock.sendall(line.encode() + b"\n")
        while b"\n" not in self.replies:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise EOFError("control channel closed")
            self.replies += chunk
        reply, self.replies = self.replies.split(b"\n", 1)
        return reply.decode()

    def ok(self, line):
        reply = self.control(line)
        if not reply.startswith("ok"):
            raise AssertionError("%s -> %s" % (line, reply))
        return reply[3:]

    def events(self, name=None):
        """The events logged so far. The log is read on from where the last call stopped; a
        line read while the board was still writing it can come out torn, so a line that does
        not parse is read again at the next call (and only a line that stays bad is an error)."""
        try:
            with open(self.events_path, "rb") as f:
                f.seek(self.events_read)
                data = f.read()
        except FileNotFoundError:
            return []
        for line in data.split(b"\n")[:-1]:
            try:
                self.events_seen.append(json.loads(line))
            except ValueError:
                self.torn_reads += 1
                if self.torn_reads > 20:
                    raise
                break
            self.events_read += len(line) + 1
            self.torn_reads = 0
        return [e for e in self.events_seen if name is None or e["event"] == name]

    def wait_event(self, predicate, timeout=30, advance_ms=50):
        deadline = time.monotonic() + timeout
        while True:
            found = [e for e in self.events() if predicate(e)]
            if found:
                return found[0]
            if time.monotonic() > deadline:
                raise AssertionError("no such event in %s" % self.events())
            self._let_time_pass(advance_ms)

    # --- Console ---

    def send(self, data):
        self.process.stdin.write(data.encode() if isinstance(data, str) else data)
        self.process.stdin.flush()

    def close_input(self):
        self.process.stdin.close()

    def _let_time_pass(self, advance_ms):
        if self.clock == "manual" and self.process.poll() is None:
            self.ok("clock advance %d" % advance_ms)
            # The board has settled, so its output up to now is in the pipe: have all of it read
            # before looking again, or the next advance would run past what is awaited.
            self._drain_output()
        else:
            time.sleep(0.01)

    def expect(self, pattern, timeout=30, advance_ms=50):
        """Waits for pattern (bytes or str, a regular expression) in the output after the last
        match; returns the match."""
        if isinstance(pattern, str):
            pattern = pattern.encode()
        regex = re.compile(pattern, re.S)
        deadline = time.monotonic() + timeout
        while True:
            with self.lock:
                m = regex.search(self.output, self.pos)
                if m:
                    self.pos = m.end()
                    return m
            if time.monotonic() > deadline or (self.process.poll() is not None and not self.reader.is_alive()):
                raise AssertionError("%r not in output after %d: %r" % (pattern, self.pos, self.output[self.pos:]))
            self._let_time_pass(advance_ms)

    def text_since(self, start):
        with self.lock:
            return self.output[start:]

    def wait_exit(self, timeout=60):
        rc = self.process.wait(timeout)
        self.reader.join(10)
        return rc

    def close(self):
        if self.sock is None:
            return
        if self.process.poll() is None:
            try:
                self.control("power-off")
            except (OSError, EOFError):
                pass
            try:
                self.process.wait(30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.sock.close()
        self.sock = None
        self.reader.join(10)
        self.error_reader.join(10)
        for f in (self.process.stdin, self.process.stdout, self.process.stderr):
            try:
                f.close()
            except OSError:
                pass
        shutil.rmtree(self.dir, ignore_errors=True)
        # The sanitizers report on standard error; any report fails the test.
        if b"Sanitizer" in self.errors or b"runtime error:" in self.errors:
            raise AssertionError(self.errors.decode(errors="replace"))


class DriveTemplate:
    """A formatted drive made once, copied for each test."""

    def __init__(self, program):
        ensure_tools({"mcopy": "mtools", "fsck.fat": "dosfstools"})
        self.dir = tempfile.mkdtemp(prefix="drives-")
        self.template = os.path.join(self.dir, "template.img")
        format_drive(program, self.template)
        self.count = 0

    def fresh(self):
        self.count += 1
        path = os.path.join(self.dir, "drive%d.img" % self.count)
        shutil.copyfile(self.template, path)
        return path

    def cleanup(self):
        shutil.rmtree(self.dir, ignore_errors=True)


# The program under test and the drives of one test run.
_program = None
_drives = None


def program():
    return _program


def fresh_drive():
    """A copy of a drive formatted once per test run."""
    global _drives
    if _drives is None:
        _drives = DriveTemplate(_program)
        atexit.register(_drives.cleanup)
    return _drives.fresh()


def main():
    """Runs the calling script's tests on the program named by the first argument."""
    global _program
    _program = os.path.abspath(sys.argv.pop(1))
    unittest.main(module="__main__", verbosity=2)
