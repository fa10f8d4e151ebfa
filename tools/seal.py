#!/usr/bin/env python3
"""Seals a start program: writes the length and the CRC-32 of the lock into
the record behind the mark "VSTSEAL1" of VSTART.COM (src/control/lock_seal.h
describes the record), so that the start program runs only that lock.

    tools/seal.py UNSEALED-VSTART.COM VESTRIK.COM SEALED-VSTART.COM

Fails, writing nothing, when the mark is not there exactly once or the
record is not the unsealed one the build leaves."""

from __future__ import annotations

import struct
import sys
import zlib
from pathlib import Path

MARK = b"VSTSEAL1"
UNSEALED = struct.pack("<II", 0xFFFFFFFF, 0)


def seal(start: bytes, lock: bytes) -> bytes:
    at = start.find(MARK)
    if at < 0 or start.find(MARK, at + 1) >= 0:
        raise ValueError("the mark VSTSEAL1 is not in the start program exactly once")
    record = at + len(MARK)
    if start[record:record + 8] != UNSEALED:
        raise ValueError("the start program's seal is not the unsealed record of the build")
    fields = struct.pack("<II", len(lock), zlib.crc32(lock) & 0xFFFFFFFF)
    return start[:record] + fields + start[record + 8:]


def main() -> int:
    if len(sys.argv) != 4:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    unsealed, lock, out = (Path(a) for a in sys.argv[1:])
    try:
        sealed = seal(unsealed.read_bytes(), lock.read_bytes())
    except (OSError, ValueError) as e:
        print(f"seal.py: {e}", file=sys.stderr)
        return 1
    out.write_bytes(sealed)
    return 0


if __name__ == "__main__":
    sys.exit(main())
