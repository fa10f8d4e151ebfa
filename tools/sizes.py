#!/usr/bin/env python3
"""The sizes of the DOS programs as the README states them:

    python3 tools/sizes.py [--dos-dir build/dos]

prints the README's line, for instance
`VESTRIK.COM` is 33.3 KiB (34,086 bytes), `VSETUP.COM` 37.5 KiB (38,390 bytes); ... 1,626 and 8,006 bytes to spare
The limit is the platform's: a .COM program's code, data and stack share
one 64 KiB segment, and the linker script keeps 8 KiB of stack above the
data (it refuses to link a program that does not fit); the bytes to spare
are what is left of the segment then, from the linker's map beside the
image. tests/e2e/test_readme_sizes.py checks the README against the build;
bench/dos_size.py breaks the programs down. For VLOCK.COM, the lock of the
running PC, the line also gives the memory it keeps resident: from its
program segment prefix to the end of its resident part (__residentEnd in
its map, src/platform/dos/resident.ld), as DOS's memory block of it holds.
"""

from __future__ import annotations

import argparse
import re
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SEGMENT_END = 0xFFF0  # the linker script's bound for the stack's top (src/platform/dos/com.ld)


def kib(size: int) -> str:
    return f"{size / 1024:.1f}"


def symbols(dos_dir: Path, program: str, *names: str) -> list[int]:
    """The addresses the linker's map of the program gives its symbols."""
    text = (dos_dir / "elf" / f"{program}.map").read_text()
    found = {name: re.search(rf"0x([0-9a-f]+)\s+{name} = ", text) for name in names}
    missing = [name for name, match in found.items() if not match]
    if missing:
        raise RuntimeError(f"{program}.map names no {' or '.join(missing)}")
    return [int(match.group(1), 16) for match in found.values()]


def spare(dos_dir: Path, program: str) -> int:
    """Bytes of the segment left above the program's stack room."""
    return SEGMENT_END - symbols(dos_dir, program, "__stack_limit")[0]


def resident_bytes(dos_dir: Path) -> int:
    """The bytes VLOCK keeps: its PSP and resident part, whole paragraphs."""
    return (symbols(dos_dir, "VLOCK", "__residentEnd")[0] + 15) // 16 * 16


def resident_line(dos_dir: Path) -> str:
    image = (dos_dir / "VLOCK.COM").stat().st_size
    kept = resident_bytes(dos_dir)
    return f"`VLOCK.COM` is {kib(image)} KiB ({image:,} bytes) and keeps {kib(kept)} KiB ({kept:,} bytes) resident"


def stack_room(dos_dir: Path, program: str) -> int:
    """The stack room the linker kept above the program's data."""
    limit, end = symbols(dos_dir, program, "__stack_limit", "__bss_end")
    return limit - end


def readme_line(dos_dir: Path) -> str:
    lock = (dos_dir / "VESTRIK.COM").stat().st_size
    setup = (dos_dir / "VSETUP.COM").stat().st_size
    install = (dos_dir / "VINSTALL.COM").stat().st_size
    return (f"`VESTRIK.COM` is {kib(lock)} KiB ({lock:,} bytes), `VSETUP.COM` {kib(setup)} KiB ({setup:,} bytes), "
            f"`VINSTALL.COM` {kib(install)} KiB ({install:,} bytes); each fits its 64 KiB segment with its data "
            f"and {stack_room(dos_dir, 'VESTRIK') // 1024} KiB of stack ({stack_room(dos_dir, 'VINSTALL') / 1024:.1f} "
            f"KiB for VINSTALL.COM, which needs under 2), with {spare(dos_dir, 'VESTRIK'):,}, "
            f"{spare(dos_dir, 'VSETUP'):,} and {spare(dos_dir, 'VINSTALL'):,} bytes to spare")


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--dos-dir", default=str(ROOT / "build/dos"))
    dos_dir = Path(parser.parse_args().dos_dir)
    print(readme_line(dos_dir))
    print(resident_line(dos_dir))


if __name__ == "__main__":
    main()
