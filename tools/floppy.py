#!/usr/bin/env python3
"""The demo floppy: a copy of a FreeDOS 1.44 MB boot floppy with Vestrik
installed in A:\\VESTRIK on the demo password "vestrik" (one-minute
lockout) and the user guide's start-up file as AUTOEXEC.BAT, so that the
PC shows the lock at boot.

    python3 tools/floppy.py [--dos-dir build/dos] [--host-bin build/host/bin]
                            [--dist dist/VESTRIK] [--out build/vestrik-demo-1440k.img]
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
import os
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
# What the start-up file runs once the lock has let the boot go on.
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


def make(out: Path, dos_dir: Path, host_bin: Path, dist: Path) -> None:
    image = boot_floppy()
    files: dict[str, bytes] = {}
    for program in ("VESTRIK.COM", "VSETUP.COM"):
        path = dos_dir / program
        if not path.is_file():
            refuse(f"{path} is missing (make dos builds it)")
        files[f"VESTRIK/{program}"] = path.read_bytes()
    for text in ("LIESMICH.TXT", "BEISPIEL.BAT"):
        if (dist / text).is_file():
            files[f"VESTRIK/{text}"] = (dist / text).read_bytes()
    files.update({f"VESTRIK/{name}": data for name, data in demo_installation(host_bin).items()})
    files["AUTOEXEC.BAT"] = freedos.guide_autoexec("A:", AFTER_THE_LOCK)
    out.parent.mkdir(parents=True, exist_ok=True)
    partial = out.with_name(out.name + ".part")
    disk = freedos.Floppy.from_image(partial, image)
    disk.put(files)
    partial.replace(out)
    print(f"{out}: FreeDOS with Vestrik, demo password {DEMO_PASSWORD}")
    print(f"  boot it: make run-dos, or qemu-system-i386 -fda {out}")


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
    args = parser.parse_args()
    if args.boot:
        boot(Path(args.out))
    make(Path(args.out), Path(args.dos_dir), Path(args.host_bin), Path(args.dist))


if __name__ == "__main__":
    main()
