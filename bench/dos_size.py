#!/usr/bin/env python3
"""Sizes of the DOS programs: the .COM image, the parts of the 64 KiB segment (code, constants, data,
zeroed data, the stack room the linker script keeps), and the largest
pieces of VESTRIK.COM, from the linked ELF files beside the images: the
functions, constants and data that make up the file, and apart from them
the largest zeroed variables, which take memory at run time but no byte of
the file (the start-up code clears them).

    PYTHONPATH=tests/e2e python3 bench/dos_size.py [--dos-dir build/dos] [--top 15]
"""

import subprocess
from pathlib import Path
from harness.arguments import argument_parser

SEGMENT_END = 0xFFF0  # the linker script's bound for the stack's top
STACK = 0x2000  # STACK_SIZE in src/platform/dos/com.ld


def sections(elf: Path) -> dict[str, int]:
    out = subprocess.run(["objdump", "-h", str(elf)], capture_output=True, text=True, check=True).stdout
    sizes = {}
    for line in out.splitlines():
        parts = line.split()
        if len(parts) >= 3 and parts[0].isdigit():
            sizes[parts[1]] = int(parts[2], 16)
    return sizes


def largest(elf: Path, top: int, kinds: str) -> list[tuple[int, str, str]]:
    """The `top` largest symbols whose nm kind is one of `kinds`."""
    out = subprocess.run(["nm", "-C", "--size-sort", "-S", str(elf)], capture_output=True, text=True,
                         check=True).stdout
    symbols = []
    for line in out.splitlines():
        parts = line.split(maxsplit=3)
        if len(parts) == 4 and parts[2] in kinds:
            symbols.append((int(parts[1], 16), parts[2], parts[3]))
    return sorted(symbols, reverse=True)[:top]


def main() -> None:
    parser = argument_parser(top=15)
    args = parser.parse_args()
    dos = args.dos_dir
    for com in sorted(dos.glob("*.COM")):
        elf = dos / "elf" / (com.stem + ".elf")
        size = com.stat().st_size
        line = f"{com.name:<13} {size:>6} bytes"
        print(line)
        if elf.is_file():
            s = sections(elf)
            used = 0x100 + size + s.get(".bss", 0) + STACK
            print(f"{'':13} code {s.get('.text', 0)}, constants {s.get('.rodata', 0)}, data {s.get('.data', 0)},"
                  f" zeroed {s.get('.bss', 0)}; segment with PSP and stack room {used} of {SEGMENT_END},"
                  f" about {SEGMENT_END - used} bytes to spare")
    vestrik = dos / "elf" / "VESTRIK.elf"
    if vestrik.is_file():
        print("\nlargest pieces of the file VESTRIK.COM:")
        for size, kind, name in largest(vestrik, args.top, "tTrRdD"):
            where = "code" if kind in "tT" else "constant" if kind in "rR" else "data"
            print(f"{size:>7}  {where:<8} {name}")
        print("\nlargest zeroed variables of VESTRIK.COM (memory at run time, not in the file):")
        for size, _, name in largest(vestrik, args.top, "bB"):
            print(f"{size:>7}  {name}")


if __name__ == "__main__":
    main()
