"""The interrupt primitive of the DOS platform (intcall) against services
that behave as careless BIOSes do: INTCHECK.COM hooks INT 16h with a
stand-in service (tests/dos/intcheck) that leaves the flags as it found
them, changes the upper half of ESP, fails with carry set, or succeeds with
new registers, and calls it through the primitive. Its ERRORLEVEL is the
sum of the checks that failed. Run in DOSBox and, when the FreeDOS boot
floppy is there, on the FreeDOS PC in QEMU (a real processor model, where
32-bit addressing beyond the stack segment's limit faults).
"""

from __future__ import annotations

import re
import tempfile
from pathlib import Path

from harness import freedos
from harness.dosbox import run_dos
from harness.arguments import parse_arguments
from harness.checks import Checks

CHECKS = [
    (1, "a service that leaves the flags alone reports success"),
    (2, "every service is entered with the carry flag clear"),
    (4, "ESP's upper half is zero after every call"),
    (8, "after a service that changed ESP's upper half, the registers come back right"),
    (16, "a failure (carry set) is reported with its AX"),
    (32, "every register a service returns is passed back"),
]


def judge(checks: Checks, where: str, errorlevel: int | None, detail: str) -> None:
    if errorlevel is None or errorlevel >= 64:
        checks.check(f"{where}: INTCHECK.COM runs to its end", False, detail)
        return
    for bit, what in CHECKS:
        checks.check(f"{where}: {what}", errorlevel & bit == 0, detail)


def on_freedos(checks: Checks, dos_dir: Path) -> None:
    if not checks.need("the interrupt primitive on FreeDOS", "freedos"):
        return
    with tempfile.TemporaryDirectory(prefix="vestrik-intcheck-") as scratch:
        disk = freedos.Floppy.from_image(Path(scratch) / "a.img")
        # The start-up file shows the ERRORLEVEL on the screen.
        levels = [f"IF ERRORLEVEL {n} IF NOT ERRORLEVEL {n + 1} ECHO Ergebnis {n}." for n in range(256)]
        autoexec = "\r\n".join(["@ECHO OFF", "A:\\INTCHECK.COM"] + levels) + "\r\n"
        disk.put({"INTCHECK.COM": (dos_dir / "INTCHECK.COM").read_bytes(), "AUTOEXEC.BAT": autoexec.encode()})
        with freedos.PC(disk) as pc:
            errorlevel = None
            try:
                screen = pc.wait_for(lambda s: re.search(r"Ergebnis \d+\.", s.text()) is not None, timeout=30)
                detail = screen.text()
                errorlevel = int(re.search(r"Ergebnis (\d+)\.", detail).group(1))
            except TimeoutError as e:  # the program faulted or hangs
                detail = str(e)
            pc.power_off()
        judge(checks, "FreeDOS", errorlevel, detail)


def main() -> None:
    args = parse_arguments()
    checks = Checks()
    dos_dir = args.dos_dir
    if checks.need("the interrupt primitive on DOSBox", "dosbox"):
        r = run_dos(dos_dir / "INTCHECK.COM", keys=b"", timeout=30)
        judge(checks, "DOSBox", r.errorlevel, r.describe())
    on_freedos(checks, dos_dir)
    checks.finish()


if __name__ == "__main__":
    main()
