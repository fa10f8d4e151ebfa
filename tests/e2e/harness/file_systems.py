"""What only the real system shows of a file that cannot be written: an
immutable file (chattr +i, which even root may not change) and a file
system that is really full (a small tmpfs, mounted in a mount namespace of
its own). The unit tests play both with their file port
(src/platform/host/file_faults.h); here the programs meet the real ones.
Each way tells why it cannot be had here, for the test to say so in one
line (Checks.not_run)."""

from __future__ import annotations

import contextlib
import fcntl
import os
import shutil
import struct
import subprocess
import tempfile
from pathlib import Path

PAGE = 4096  # a tmpfs gives room in pages


def set_immutable(path: Path, on: bool) -> bool:
    """chattr +i / -i: whether the flag could be set (or cleared)."""
    FS_IOC_GETFLAGS, FS_IOC_SETFLAGS, FS_IMMUTABLE_FL = 0x80086601, 0x40086602, 0x10
    try:
        fd = os.open(path, os.O_RDONLY)
    except OSError:
        return False
    try:
        flags = struct.unpack("l", fcntl.ioctl(fd, FS_IOC_GETFLAGS, struct.pack("l", 0)))[0]
        flags = flags | FS_IMMUTABLE_FL if on else flags & ~FS_IMMUTABLE_FL
        fcntl.ioctl(fd, FS_IOC_SETFLAGS, struct.pack("l", flags))
        return True
    except OSError:
        return False
    finally:
        os.close(fd)


@contextlib.contextmanager
def immutable(path: Path):
    """While the block runs, the file is immutable; the block gets None, or
    why the file could not be made so (and then it is as it was)."""
    if os.geteuid() != 0:
        yield "chattr +i needs root"
        return
    if not set_immutable(path, True):
        yield f"this file system has no immutable files (chattr +i on {path} failed)"
        return
    try:
        yield None
    finally:
        set_immutable(path, False)


def _unshare() -> list[str]:
    """A mount namespace of its own: as root directly, else in a user
    namespace of its own, where the user may mount a tmpfs."""
    return ["unshare", "-m"] if os.geteuid() == 0 else ["unshare", "-r", "-m"]


# Lays the files on the tmpfs, runs the command there with the keys on its
# standard input, and copies what it left out again; the mount goes with
# the namespace.
_ON_FULL_DISK = """
set -e
mount -t tmpfs -o "size=$1" tmpfs "$2"
cp -p "$3"/. "$2" -R
cd "$2"
shift 4
set +e
"$@" < "$KEYS" > /dev/null 2> "$OUT/.stderr"
echo $? > "$OUT/.status"
cp -p "$DISK"/. "$OUT" -R
"""


def run_on_full_disk(command: list[str], files: dict[str, bytes], pages: int, keys: bytes, env: dict[str, str],
                     scratch: Path) -> tuple[tuple[int, dict[str, bytes], str] | None, str]:
    """`command` in a directory of its own on a file system of `pages`
    pages (4 KiB each, of data: a file takes whole pages, an empty one
    none), which holds `files` at the start, with `keys` on its standard
    input and `env` as its environment. Returns ((exit status, the files it
    left, its standard error), "") or (None, why it cannot be run here)."""
    if shutil.which("unshare") is None:
        return None, "unshare is not installed (Debian package util-linux)"
    base = Path(tempfile.mkdtemp(dir=scratch, prefix="full-disk-"))
    before, disk, after = base / "before", base / "disk", base / "after"
    for d in (before, disk, after):
        d.mkdir()
    for name, data in files.items():
        (before / name).write_bytes(data)
    (base / "keys").write_bytes(keys)
    probe = subprocess.run(_unshare() + ["sh", "-c", 'mount -t tmpfs -o size=4k tmpfs "$1"', "-", str(disk)],
                           capture_output=True, text=True)
    if probe.returncode != 0:
        return None, f"no small file system can be mounted here ({' '.join(_unshare())}: {probe.stderr.strip()})"
    run_env = dict(env, KEYS=str(base / "keys"), OUT=str(after), DISK=str(disk),
                   PATH=env.get("PATH", "") + ":/usr/bin:/bin")
    subprocess.run(_unshare() + ["sh", "-c", _ON_FULL_DISK, "-", str(pages * PAGE), str(disk), str(before), "-",
                                 *command], env=run_env, capture_output=True, timeout=120)
    status_file = after / ".status"
    if not status_file.exists():
        return None, "the file system could not be laid out"
    status = int(status_file.read_text())
    stderr = (after / ".stderr").read_text(errors="replace")
    left = {p.name: p.read_bytes() for p in after.iterdir() if p.is_file() and not p.name.startswith(".")}
    return (status, left, stderr), ""
