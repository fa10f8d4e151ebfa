"""The cases of the file layer with the DOS files.

FILECASE.COM runs the cases of tests/shared/file_cases.cpp (the same that
the unit tests run with the Linux files) in DOSBox, on a folder of the
host as drive C:. The run must end with ERRORLEVEL 0 and a report in which
every case of the table is "ok", or skipped for a reason the table gives
(Linux only; or DOS attributes, which a folder drive does not keep), and
none "FAIL".

The cases of DOS attributes need "FILECASE /A" on a drive that keeps
them. DOSBox 0.74's own FAT code over a disk image is no such drive: it
sets no attribute through INT 21h 4301h, honours no read-only attribute,
and ignores the write of 0 bytes that cuts a file. So every case runs on
the FreeDOS PC in QEMU as well (the boot floppy, QEMU and mtools are
needed: see harness/freedos.py): FILECASE /A from the floppy's start-up file, in a
folder of the floppy, with the same demands on its report.
"""

from __future__ import annotations

import re
import tempfile
from pathlib import Path

from harness import freedos
from harness.arguments import parse_arguments
from harness.checks import Checks, require
from harness.dosbox import run_dos

CASES_SOURCE = Path(__file__).resolve().parent.parent / "shared" / "file_cases.cpp"


def table() -> dict[str, tuple[str, bool]]:
    """The cases of the table: name -> (where, needs attributes)."""
    rows = re.findall(r"^\s*CASE\((\w+), (\w+), (true|false)\),", CASES_SOURCE.read_text(), re.M)
    return {name: (where, needs == "true") for name, where, needs in rows}


def check_report(checks: Checks, where: str, report: bytes | None, attributes: bool) -> None:
    text = (report or b"").decode("cp437")
    checks.check(f"{where}: the report is complete", text.endswith("done\r\n"), text[-2000:])
    results = {name: result for result, name in re.findall(r"^(ok|FAIL|skip) (\w+)", text, re.M)}
    cases = table()
    checks.check(f"{where}: the table of cases is read from its source", bool(cases), str(CASES_SOURCE))
    for name, (place, needs_attributes) in cases.items():
        if place == "linuxOnly":
            expected = "skip"
        elif needs_attributes and not attributes:
            expected = "skip"
        else:
            expected = "ok"
        start = text.find(f" {name} (")
        detail = text[start:text.find("\r\n", start)] if start >= 0 else "not in the report"
        checks.check(f"{where}: {name}: {expected}", results.get(name) == expected, detail)
    checks.check(f"{where}: no case failed", "FAIL" not in text,
                 "\n     ".join(line for line in text.split("\r\n") if line.startswith(("FAIL", "  line"))))


def on_freedos(checks: Checks, program: Path) -> None:
    if not checks.need("the file layer's cases on FreeDOS", "freedos"):
        return
    passed, failed = "FILECASE-OK", "FILECASE-FAILED"
    with tempfile.TemporaryDirectory(prefix="vestrik-filecase-") as scratch:
        disk = freedos.Floppy.from_image(Path(scratch) / "freedos.img")
        disk.put({"CASES/FILECASE.COM": program.read_bytes(),
                  "AUTOEXEC.BAT": ("@ECHO OFF\r\nCD \\CASES\r\nFILECASE /A\r\n"
                                   f"IF ERRORLEVEL 1 GOTO FAILED\r\nECHO {passed}\r\nGOTO END\r\n"
                                   f":FAILED\r\nECHO {failed}\r\n:END\r\n").encode("ascii")})
        with freedos.PC(disk) as pc:
            try:
                screen = pc.wait_for(lambda s: freedos.shows(s, passed) or freedos.shows(s, failed), timeout=300)
                checks.check("FreeDOS: FILECASE.COM /A ends with ERRORLEVEL 0", freedos.shows(screen, passed))
            except TimeoutError as e:
                checks.check("FreeDOS: FILECASE.COM /A ends", False, str(e))
            pc.power_off()
        check_report(checks, "FreeDOS", disk.read("CASES/FILECASE.TXT"), attributes=True)


def main() -> None:
    args = parse_arguments()
    program = args.dos_dir / "FILECASE.COM"
    require("the file layer's cases on DOS", "dosbox", program)
    checks = Checks()

    r = run_dos(program, keys=b"", timeout=300)
    checks.check("folder drive: FILECASE.COM ends with ERRORLEVEL 0", r.errorlevel == 0, r.describe())
    report = next((data for name, data in r.files.items() if name.upper() == "FILECASE.TXT"), None)
    check_report(checks, "folder drive", report, attributes=False)
    on_freedos(checks, program)

    checks.finish()


if __name__ == "__main__":
    main()
