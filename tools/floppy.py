#!/usr/bin/env python3
"""The demo floppy: a copy of a FreeDOS 1.44 MB boot floppy with Vestrik
installed in A:\\VESTRIK on the demo password "vestrik" (one-minute
lockout) and wired into the start-up by vestrik-install, the installer the
owner runs (VINSTALL.COM on DOS): INSTALL=A:\\VESTRIK\\VSTART.COM and
SWITCHES=/N in the file the floppy's kernel reads, FDCONFIG.SYS when there
is one, else CONFIG.SYS, with a boot menu there made flat, so that no key at
boot skips the lock.

    python3 tools/floppy.py [--dos-dir build/dos] [--host-bin build/host/bin]
                            [--dist dist/VESTRIK] [--out build/vestrik-demo-1440k.img]
                            [--keep]   (keep the floppy while its release is unchanged)
    python3 tools/floppy.py --boot [--out IMAGE]     (QEMU, in a window or the terminal)

The FreeDOS floppy is ../shared/freedos/freedos-boot-1440k.img from the
repository's root, or the image that VESTRIK_FREEDOS_IMAGE names (your own
copy of a FreeDOS boot floppy: the kernel and its shell). It is not
changed, and it is not part of this repository or of the release: only
the demo floppy made here holds its files. Write the demo floppy to a real
one with `dd if=build/vestrik-demo-1440k.img of=/dev/fd0`, or boot it with
`qemu-system-i386 -fda build/vestrik-demo-1440k.img`.
"""

from __future__ import annotations

import argparse
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
from harness import freedos  # noqa: E402  (the one home of the floppy's mtools handling)

FLOPPY_SIZE = 1474560
DEMO_PASSWORD = "vestrik"
DEFAULT_OUT = ROOT / "build" / "vestrik-demo-1440k.img"
# What the floppy's start-up batch file runs once the lock let the boot go on.
AFTER_THE_LOCK = [
    "ECHO Vestrik: Zugang gewährt, der Start geht weiter.",
    "ECHO Das Paßwort der Demo ist vestrik; VSETUP in A:\\VESTRIK ändert es.",
]


def refuse(message: str) -> None:
    print(f"make floppy: {message}", file=sys.stderr)
    sys.exit(1)


def boot_floppy() -> Path:
    """The FreeDOS floppy to start from, checked, or a clear refusal."""
    image = freedos.image_path()
    if not image.is_file():
        refuse(f"no FreeDOS boot floppy at {image}.\n"
               f"  Point the build at your copy of a FreeDOS 1.44 MB boot floppy:\n"
               f"  make floppy {freedos.IMAGE_VARIABLE}=/path/to/freedos-boot.img")
    data = image.read_bytes()
    if len(data) != FLOPPY_SIZE or data[510:512] != b"\x55\xaa":
        refuse(f"{image} is not a bootable 1.44 MB floppy image "
               f"({len(data):,} bytes, boot signature {data[510:512].hex()})")
    for tool in ("mcopy", "mmd"):
        if shutil.which(tool) is None:
            refuse(f"{tool} is missing (Debian package mtools)")
    return image


def demo_installation(host_bin: Path) -> dict[str, bytes]:
    """Vestrik.001-003 for the demo password, as the configuration tool writes them."""
    with tempfile.TemporaryDirectory(prefix="vestrik-floppy-") as scratch:
        done = subprocess.run([str(host_bin / "vestrik-setup"), "--dir", scratch, "--password-stdin",
                               "--attempts", "3", "--review", "always", "--echo", "asterisk",
                               "--lockout", "1"],
                              input=(DEMO_PASSWORD + "\n").encode(), capture_output=True, timeout=30)
        if done.returncode != 0:
            refuse(f"vestrik-setup: {done.stderr.decode('utf-8', 'replace').strip()}")
        return {p.name: p.read_bytes() for p in sorted(Path(scratch).iterdir())}


SHELL_BATCH = re.compile(r"^\s*!?SHELL(HIGH)?\s*=.*?/P=(\S+)", re.I | re.M)


def install_the_gate(floppy: Path, dos_dir: Path, host_bin: Path) -> str:
    """The gate wired into the floppy's start-up by vestrik-install, the
    owner's own installer: VESTRIK.COM and VSTART.COM copied into
    A:\\VESTRIK, the demo password typed once, the start-up file that the
    floppy's kernel reads changed, and checked. What it said."""
    done = subprocess.run([str(host_bin / "vestrik-install"), "--image", str(floppy), "--boot-drive", "A:",
                           "--programs", str(dos_dir), "--password-stdin", "A:\\VESTRIK"],
                          input=(DEMO_PASSWORD + "\n").encode(), capture_output=True, timeout=60)
    if done.returncode != 0:
        refuse("vestrik-install: " + (done.stderr + done.stdout).decode("utf-8", "replace").strip())
    return done.stdout.decode("utf-8", "replace")


def start_up_batch(configuration: str) -> str:
    """The start-up batch file the shell runs: the one its SHELL line names
    with /P=, else AUTOEXEC.BAT (as a path on the floppy)."""
    found = SHELL_BATCH.search(configuration)
    if not found:
        return "AUTOEXEC.BAT"
    return found.group(2).split(":", 1)[-1].lstrip("\\").replace("\\", "/").upper()


def release_inputs(dos_dir: Path, host_bin: Path, dist: Path) -> str:
    """A digest of what the demo floppy is made from: the FreeDOS floppy,
    the programs and the release's texts, and this tool."""
    digest = hashlib.sha256()
    paths = [freedos.image_path(), Path(__file__), dos_dir / "VESTRIK.COM", dos_dir / "VSETUP.COM",
             dos_dir / "VSTART.COM", host_bin / "vestrik-setup", host_bin / "vestrik-install"]
    paths += sorted(dist.glob("*")) if dist.is_dir() else []
    for path in paths:
        digest.update(str(path.name).encode() + b"\0")
        digest.update(path.read_bytes() if path.is_file() else b"(missing)")
    return digest.hexdigest()


def make(out: Path, dos_dir: Path, host_bin: Path, dist: Path) -> None:
    image = boot_floppy()
    for program in ("VESTRIK.COM", "VSETUP.COM", "VSTART.COM"):
        if not (dos_dir / program).is_file():
            refuse(f"{dos_dir / program} is missing (make dos builds it)")
    if not (host_bin / "vestrik-install").is_file():
        refuse(f"{host_bin / 'vestrik-install'} is missing (make programs builds it)")
    files: dict[str, bytes] = {"VESTRIK/VSETUP.COM": (dos_dir / "VSETUP.COM").read_bytes()}
    for text in ("LIESMICH.TXT", "BEISPIEL.SYS", "BEISPIEL.BAT"):
        if (dist / text).is_file():
            files[f"VESTRIK/{text}"] = (dist / text).read_bytes()
    files.update({f"VESTRIK/{name}": data for name, data in demo_installation(host_bin).items()})
    out.parent.mkdir(parents=True, exist_ok=True)
    partial = out.with_name(out.name + ".part")
    disk = freedos.Floppy.from_image(partial, image)
    disk.put(files)
    said = install_the_gate(partial, dos_dir, host_bin)
    name = "FDCONFIG.SYS" if disk.read("FDCONFIG.SYS") is not None else "CONFIG.SYS"
    batch = start_up_batch((disk.read(name) or b"").decode("cp437"))
    before = (disk.read(batch) or b"").rstrip(b"\x1a")
    if before and not before.endswith(b"\r\n"):
        before += b"\r\n"
    disk.put({batch: before + "".join(line + "\r\n" for line in AFTER_THE_LOCK).encode("cp437")})
    partial.replace(out)
    out.with_name(out.name + ".made-from").write_text(release_inputs(dos_dir, host_bin, dist) + "\n")
    print(f"{out}: FreeDOS with Vestrik, demo password {DEMO_PASSWORD}")
    for line in said.splitlines():
        print(f"  {line}")
    print(f"  boot it: make run-dos, or qemu-system-i386 -fda {out}")


def keep_or_make(out: Path, dos_dir: Path, host_bin: Path, dist: Path) -> None:
    """The demo floppy left as it is while the release it was made from is
    unchanged (nothing said); else a new one, and a line that says so."""
    stamp = out.with_name(out.name + ".made-from")
    if out.is_file() and stamp.is_file() and stamp.read_text().strip() == release_inputs(dos_dir, host_bin, dist):
        return
    print(f"A new demo floppy ({'the release changed' if out.is_file() else 'there was none'}):")
    make(out, dos_dir, host_bin, dist)


def boot(out: Path) -> None:
    if not out.is_file():
        refuse(f"{out} is missing (make floppy makes it)")
    if shutil.which(freedos.QEMU) is None:
        refuse(f"{freedos.QEMU} is missing (Debian package qemu-system-x86)")
    command = [freedos.QEMU, "-m", "16", "-machine", "pc,accel=tcg",
               "-drive", f"if=floppy,index=0,format=raw,file={out}", "-boot", "a"]
    in_terminal = not (os.environ.get("DISPLAY") or os.environ.get("WAYLAND_DISPLAY"))
    if in_terminal:
        # No display: the PC's text screen in this terminal instead of a window.
        command += ["-display", "curses"]
        print("No display: QEMU shows the PC in this terminal; Alt+2 then 'quit' ends it.")
    print("The password is vestrik. A cold restart boots the floppy again.")
    if in_terminal and sys.stdin.isatty():
        # The PC's screen takes the whole terminal at once and would hide the
        # way out before it was read.
        try:
            input("Enter boots it: ")
        except (EOFError, KeyboardInterrupt):
            print()
            sys.exit(1)
    sys.exit(subprocess.run(command).returncode)


def main() -> None:
    parser = argparse.ArgumentParser(description="Makes (or boots) the Vestrik demo floppy.")
    parser.add_argument("--dos-dir", default=str(ROOT / "build" / "dos"))
    parser.add_argument("--host-bin", default=str(ROOT / "build" / "host" / "bin"))
    parser.add_argument("--dist", default=str(ROOT / "dist" / "VESTRIK"),
                        help="the plain release folder whose texts go onto the floppy too")
    parser.add_argument("--out", default=str(DEFAULT_OUT))
    parser.add_argument("--boot", action="store_true", help="boot the floppy in QEMU")
    parser.add_argument("--keep", action="store_true",
                        help="keep the floppy while the release it was made from is unchanged")
    args = parser.parse_args()
    if args.boot:
        boot(Path(args.out))
    making = keep_or_make if args.keep else make
    making(Path(args.out), Path(args.dos_dir), Path(args.host_bin), Path(args.dist))


if __name__ == "__main__":
    main()
