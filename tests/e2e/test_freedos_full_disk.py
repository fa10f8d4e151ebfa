"""A full disk on a FreeDOS PC (QEMU, see freedos.py): the floppy is filled
to its last cluster, so an entry of the attempt journal or the audit log
finds room only in the slack of the file's last cluster. The entry that
does not fit ends the run with error 101 and is taken back whole: the file
is as it was before it, with no torn line for a later entry to be glued to.
The report of that stop is readable also where it comes after a wipe of
the denial (black on black). Without the FreeDOS floppy, QEMU or mtools
the script fails with a line that says what is missing.

    PYTHONPATH=tests/e2e python3 tests/e2e/test_freedos_full_disk.py --dos-dir build/dos --host-bin build/host/bin
"""

from __future__ import annotations

import struct
import tempfile
import traceback
from pathlib import Path

from harness import freedos
from harness import cp437
from harness.checks import Checks
from harness.arguments import parse_arguments
from harness.checks import require

PROMPT = "Paßwort:"
STOPPED = "Vestrik konnte nicht laufen. Der Start wird angehalten."
AFTER = ["ECHO Der Start geht weiter."]
JOURNAL_ENTRY = b" Mittwoch der 5.6.1996 um  8:05 Uhr     \r\n"
FAILED_LABEL = cp437.encode(" " * 31 + "Falsches Paßwort: ")
REPORT = "Laufzeitfehler 101: Schreibfehler: Datenträger voll."


def cluster_size() -> int:
    """Bytes per cluster of the boot floppy, from its boot sector."""
    with open(freedos.image_path(), "rb") as f:
        boot = f.read(14)
    sector, sectors = struct.unpack_from("<HB", boot, 11)
    return sector * sectors


CLUSTER = cluster_size() if not freedos.missing() else 512


def with_slack(slack: int, line: bytes = b"." * 60 + b"\r\n") -> bytes:
    """Whole lines, then a partial one, so that the last cluster of the
    file has exactly `slack` bytes of room left."""
    size = 2 * CLUSTER + (CLUSTER - slack)
    text = line * (size // len(line))
    return text + b"-" * (size - len(text))


def full_floppy(path: Path, dos_dir: Path, files: dict[str, bytes]) -> freedos.Floppy:
    disk = freedos.lock_floppy(path, dos_dir, files, after=AFTER)
    disk.put({"FILL.BIN": b"\0" * disk.free_bytes()})
    if disk.free_bytes() != 0:
        raise RuntimeError("the floppy is not full")
    return disk


def no_room_for_the_journal_entry(c: Checks, scratch: Path, dos_dir: Path, host_bin: Path) -> None:
    what = "room for 16 bytes of the journal entry"
    journal = with_slack(16, JOURNAL_ENTRY)
    log = with_slack(300)
    files = freedos.installation(host_bin, "geheim", attempts=3, review="always", lockout=0)
    files.update({"Vestrik.004": journal, "Logbuch.log": log})
    disk = full_floppy(scratch / "journal.img", dos_dir, files)
    with freedos.PC(disk) as pc:
        pc.wait_for_text(PROMPT, row=12)
        pc.type("falsch<Enter>")
        screen = pc.wait_for_text(STOPPED, timeout=30)
        c.check(f"{what}: the stop 101 is reported", screen.contains(REPORT), screen.text())
        pc.power_off()
    after = disk.read("VESTRIK/VESTRIK.004")
    c.check(f"{what}: the journal is as it was", after == journal,
            repr(after[len(journal) - 20:]) if after else "gone")
    after = disk.read("VESTRIK/LOGBUCH.LOG") or b""
    c.check(f"{what}: the log holds its old text and the program start, nothing of the failure",
            after.startswith(log) and after.count(b"Programmstart") == 1 and b"Falsches" not in after,
            repr(after[len(log):]))


def no_room_for_the_restart_entry(c: Checks, scratch: Path, dos_dir: Path, host_bin: Path) -> None:
    what = "no room for the restart entry after the denial"
    log = with_slack(138 + 116 + 40)  # the start and the failure fit, the restart does not
    journal = with_slack(100, JOURNAL_ENTRY)
    files = freedos.installation(host_bin, "geheim", attempts=1, review="always", lockout=0)
    files.update({"Vestrik.004": journal, "Logbuch.log": log})
    disk = full_floppy(scratch / "restart.img", dos_dir, files)
    with freedos.PC(disk) as pc:
        pc.wait_for_text(PROMPT, row=12)
        pc.type("falsch<Enter>")
        # Message, two wipes, the ten-second notice, the last wipe: then the
        # restart entry, which does not fit.
        screen = pc.wait_for_text(REPORT, timeout=60)
        row = next(r for r in range(1, 26) if REPORT in screen.row_text(r))
        start = screen.row_text(row).index(REPORT) + 1
        colours = {screen.attr(col, row) for col in range(start, start + len(REPORT))}
        c.check(f"{what}: the report is light grey on black", colours == {0x07},
                "attributes %s" % sorted("%02X" % a for a in colours))
        c.check(f"{what}: no restart", pc.resets == 0, f"{pc.resets} resets")
        pc.power_off()
    after = disk.read("VESTRIK/LOGBUCH.LOG") or b""
    c.check(f"{what}: the log ends with the failure's open label line, the restart entry taken back",
            after.startswith(log) and after.endswith(FAILED_LABEL) and b"Computer wurde" not in after,
            repr(after[len(log):]))
    after = disk.read("VESTRIK/VESTRIK.004") or b""
    c.check(f"{what}: the journal holds the failure", after == journal + JOURNAL_ENTRY, repr(after[-60:]))


def main() -> None:
    args = parse_arguments()
    require("FreeDOS full-disk tests", "freedos")
    c = Checks()
    with tempfile.TemporaryDirectory(prefix="vestrik-fdfull-") as scratch:
        for test in (no_room_for_the_journal_entry, no_room_for_the_restart_entry):
            try:
                test(c, Path(scratch), args.dos_dir, args.host_bin)
            except Exception:  # noqa: BLE001 - a harness failure fails the test
                c.check(f"{test.__name__} runs to its end", False, traceback.format_exc())
    c.finish()


if __name__ == "__main__":
    main()
