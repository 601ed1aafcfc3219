"""Shared pieces of the display scripts: running programs under ketch, the Debian tools they
compare with (ImageMagick's convert, Pillow), and RGB565 quantisation."""
import os
import shutil
import subprocess
import sys

SKIP = 77
CONVERT = "/usr/bin/convert"  # Debian's ImageMagick, by its own path


def ensure_package(path, package):
    """True when path exists, installing its Debian package first when we may."""
    if not os.path.exists(path) and os.geteuid() == 0 and shutil.which("apt-get"):
        subprocess.run(["apt-get", "install", "-y", "-qq", "--no-install-recommends", package],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
    return os.path.exists(path)


def require_tools(pillow=False):
    """Exits with the skip status when ImageMagick (or Pillow) cannot be had."""
    if not ensure_package(CONVERT, "imagemagick"):
        print("ImageMagick is not installed (apt-get install imagemagick)")
        sys.exit(SKIP)
    if pillow:
        try:
            import PIL  # noqa: F401
        except ImportError:
            print("Pillow is not available: run this script with Debian's /usr/bin/python3 (python3-pil)")
            sys.exit(SKIP)


def convert(*args):
    """Runs ImageMagick's convert; its standard output as bytes."""
    proc = subprocess.run([CONVERT] + [str(a) for a in args], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if proc.returncode != 0:
        raise RuntimeError("convert %s: %s" % (" ".join(map(str, args)), proc.stderr.decode(errors="replace")))
    return proc.stdout


def run_ketch(ketch, program, cwd, timeout=120):
    """(output with standard error merged, exit status) of program.py run by ketch in cwd."""
    proc = subprocess.run([os.path.abspath(ketch), program], cwd=cwd, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=timeout)
    return proc.stdout.decode("utf-8", "replace"), proc.returncode


def rgb565(r, g, b):
    return (r >> 3, g >> 2, b >> 3)


def quantised(rgb_bytes):
    """The RGB565 fields of every pixel of a packed RGB888 picture."""
    return [rgb565(rgb_bytes[i], rgb_bytes[i + 1], rgb_bytes[i + 2]) for i in range(0, len(rgb_bytes), 3)]
