"""Shared pieces of the utility-module scripts: running a program under ketch or CPython, and
the Debian packages a script needs."""
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
TIMEOUT_SECONDS = 120


def ensure_tool(tool, package):
    """The tool's path, installing its Debian package when we may; None when it is not to be had."""
    if shutil.which(tool) is None and os.geteuid() == 0 and shutil.which("apt-get"):
        subprocess.run(["apt-get", "install", "-y", "-qq", "--no-install-recommends", package],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
    return shutil.which(tool)


def run(command, cwd=None, stdin=b""):
    """(output with standard error merged, exit status) of a command."""
    try:
        proc = subprocess.run(command, cwd=cwd, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              timeout=TIMEOUT_SECONDS)
    except subprocess.TimeoutExpired:
        return "<timed out>\n", -1
    return proc.stdout.decode("utf-8", "replace"), proc.returncode


def run_source(interpreter, source, stdin=b"", files=()):
    """Runs source text as a program file under interpreter (ketch or python3), in a fresh
    directory that also holds copies of the given files and directories."""
    with tempfile.TemporaryDirectory() as folder:
        for path in files:
            target = os.path.join(folder, os.path.basename(path))
            if os.path.isdir(path):
                shutil.copytree(path, target, ignore=shutil.ignore_patterns("__pycache__"))
            else:
                shutil.copy(path, target)
        program = os.path.join(folder, "program.py")
        with open(program, "w", encoding="utf-8") as f:
            f.write(source)
        interpreter = os.path.abspath(interpreter) if os.sep in interpreter else interpreter
        command = [interpreter, program] if interpreter != sys.executable else [interpreter, "-E", "-s", program]
        return run(command, cwd=folder, stdin=stdin)


def report(failures, what):
    """Exit status 0 when there were no failures; prints them otherwise."""
    for line in failures[:40]:
        print(line)
    if failures:
        print("%d of the %s differ" % (len(failures), what))
        return 1
    print("all %s agree" % what)
    return 0
