"""The console on DOS against the portable console's cell store.

CONSEQ.COM runs the fixed console sequence of tests/shared on the real text
screen (video memory at B800:0000, the cursor through the video BIOS) and
writes video memory and the cursor to SCREEN.BIN; conseq-sim runs the same
sequence on the simulated machine and writes its cells in the same layout.
The two must be equal byte for byte: every character, every attribute, the
cursor. A second run starts from a screen in 40-column text mode, which the
console must replace by 80x25 colour text before it draws.
"""

from __future__ import annotations

import subprocess
import tempfile
from pathlib import Path

from harness.arguments import parse_arguments
from harness.dosbox import run_dos
from harness.checks import Checks
from harness.checks import require


def differences(expected: bytes, actual: bytes, limit: int = 12) -> str:
    lines = []
    for i in range(0, min(len(expected), len(actual), 4000), 2):
        if expected[i:i + 2] != actual[i:i + 2]:
            row, column = divmod(i // 2, 80)
            lines.append(f"({column + 1},{row + 1}): sim {expected[i]:02x}/{expected[i + 1]:02x}"
                         f" DOS {actual[i]:02x}/{actual[i + 1]:02x}")
            if len(lines) == limit:
                break
    if expected[4000:] != actual[4000:]:
        lines.append(f"cursor: sim {list(expected[4000:])} DOS {list(actual[4000:])}")
    if len(expected) != len(actual):
        lines.append(f"sizes: sim {len(expected)} DOS {len(actual)}")
    return "\n     ".join(lines)


def main() -> None:
    args = parse_arguments()
    require("DOS console", "dosbox", args.host_bin / "conseq-sim", args.dos_dir / "CONSEQ.COM")
    dos_dir, host_bin = args.dos_dir, args.host_bin
    checks = Checks()

    with tempfile.TemporaryDirectory() as scratch:
        expected_file = Path(scratch) / "SIM.BIN"
        subprocess.run([str(host_bin / "conseq-sim"), str(expected_file)], check=True, timeout=30)
        expected = expected_file.read_bytes()
    checks.check("the sim gives 4000 bytes of cells and the cursor", len(expected) == 4002)

    r = run_dos(dos_dir / "CONSEQ.COM", keys=b"", timeout=30)
    actual = r.file("SCREEN.BIN")
    checks.check("CONSEQ.COM ends with ERRORLEVEL 0", r.errorlevel == 0, r.describe())
    checks.check("CONSEQ.COM writes SCREEN.BIN", actual is not None and len(actual) == 4002, r.describe())
    if actual is not None:
        checks.check("video memory equals the sim's cells, byte for byte", actual[:4000] == expected[:4000],
                     differences(expected, actual))
        checks.check("the hardware cursor stands where the sim's does", actual[4000:] == expected[4000:],
                     f"sim {list(expected[4000:])} DOS {list(actual[4000:])}")
    # The screen as DOS shows it after the program: what it drew stays.
    shown = r.screen
    checks.check("the screen after the program still shows the sequence",
                 shown is not None and shown.cells[:4000] == expected[:4000],
                 differences(expected, shown.cells + bytes(2)) if shown else r.describe())

    # Started in 40-column text mode (set by a six-byte program: mov ax,1;
    # int 10h; ret), the console switches to 80x25 colour text first; the
    # result is the same.
    r = run_dos(dos_dir / "CONSEQ.COM", keys=b"", timeout=30, before=["d:\\MODE40.COM"],
                extra_files={"MODE40.COM": bytes([0xB8, 0x01, 0x00, 0xCD, 0x10, 0xC3])})
    actual = r.file("SCREEN.BIN")
    checks.check("from 40-column text mode: video memory equals the sim's cells",
                 actual is not None and actual[:4000] == expected[:4000],
                 differences(expected, actual) if actual else r.describe())

    checks.finish()


if __name__ == "__main__":
    main()
