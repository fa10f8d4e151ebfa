"""Checks VLOCK's link (an ELF file linked with --emit-relocs through
src/platform/dos/resident.ld): no relocation in the resident part (.text,
.rodata, .data, .residentBss) may lead into the start-up part, whose bytes
DOS gets back when the program stays resident. A resident call, jump or
pointer into it would run into whatever DOS puts there later. Prints each
such reference and exits 1; exits 0 when there is none.

Usage: python3 tools/check_resident.py build/dos/elf/VLOCK.elf"""
import subprocess
import sys

RESIDENT = (".text", ".rodata", ".data", ".residentBss")


def main(path: str) -> int:
    symbols = {}
    listing = subprocess.run(["nm", "-n", path], capture_output=True, text=True, check=True).stdout
    for line in listing.splitlines():
        fields = line.split()
        if len(fields) == 3:
            symbols[fields[2]] = int(fields[0], 16)
    end = symbols.get("__residentEnd")
    if end is None:
        print(f"{path}: no __residentEnd: not linked with resident.ld")
        return 1
    relocations = subprocess.run(["readelf", "-rW", path], capture_output=True, text=True, check=True).stdout
    found = []
    section = None
    for line in relocations.splitlines():
        if line.startswith("Relocation section"):
            section = line.split("'")[1][len(".rel"):]
            continue
        fields = line.split()
        if section not in RESIDENT or len(fields) < 5 or not fields[0][:1].isalnum():
            continue
        try:
            value = int(fields[3], 16)
        except ValueError:
            continue
        name = fields[4]
        # The start-up code of crt0.S calls comMain, once, before it stays.
        if value >= end and name != "comMain" and not name.startswith("__"):
            found.append(f"{section} at {fields[0]}: {name} ({value:#06x}) lies in the start-up part")
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
