"""The audit log and the attempt journal keep their history whatever their
DOS attributes: a hidden or system Logbuch.log or Vestrik.004 is appended
to like any other, never emptied and never refused as if it had to be made.

Each case puts an installation, a log with an earlier run and a journal
with an earlier failure on a FAT floppy image (mtools), sets the
attributes of both files, and runs the lock on it: one wrong password,
then the right one, with the review set to "never" so the journal keeps
its lines. Afterwards both files must begin with what they held, end with
this run's entries and keep their attributes.

- DOSBox: the image is drive C: (imgmount), the program runs from D:.
- FreeDOS in QEMU (when the boot floppy is there, see freedos.py): the
  files lie in A:\\VESTRIK of the boot floppy, the guide's start-up file
  runs the lock, and the boot must go on after the right password.

More cases, every data file hidden and system: the review set to
"always" (after the right password and the review the journal is emptied
in place: 0 bytes, its attributes kept, and the run ends with 0); the
configuration tool run over them (the new settings written, the
attributes kept); on FreeDOS also a denial cut by the power switch during
the lockout (the mark set in the hidden VESTRIK.003, and run again at the
next start).
"""

from __future__ import annotations

import tempfile
from pathlib import Path

from harness import freedos
from harness.dosbox import run_dos
from harness.arguments import parse_arguments
from harness.checks import Checks

CLOCK = "1996-06-05 08:05:00"  # a Wednesday; the run takes a few seconds

# An earlier run: its framed block, as the lock writes it.
EARLIER_LOG = (
    "\r\n"
    "    ┌" + "─" * 27 + " Programmstart " + "─" * 26 + "┐ \r\n"
    + " " * 24 + "Dienstag der 4.6.1996 um 17:30 Uhr\r\n"
    + " " * 69 + "\r\n"
    + " " * 31 + "Richtiges Paßwort  \r\n"
    + " " * 24 + "Dienstag der 4.6.1996 um 17:31 Uhr\r\n"
    + "    └" + "─" * 68 + "┘ \r\n"
).encode("cp437")
EARLIER_JOURNAL = b" Dienstag der 4.6.1996 um 17:29 Uhr     \r\n"
NEW_JOURNAL_ENTRY = b" Mittwoch der 5.6.1996 um  8:05 Uhr     \r\n"

# Attributes set on both files, as mattrib flags, and the letters mattrib
# shows for them.
CASES = [
    ("hidden", ("+h",), "H"),
    ("system", ("+s",), "S"),
    ("hidden and system", ("+h", "+s"), "HS"),
]


def wrong_then_right(pc) -> None:
    """At the lock's prompt on the FreeDOS PC: a wrong password, then the
    right one (TimeoutError when a prompt does not come)."""
    pc.wait_for_text("Paßwort:", row=12, timeout=30)
    pc.type("falsch<Enter>")
    pc.wait_for_text("Paßwort:", row=13, timeout=30)
    pc.type("geheim<Enter>")

def check_files(checks: Checks, where: str, log: bytes | None, journal: bytes | None) -> None:
    log = log or b""
    journal = journal or b""
    checks.check(f"{where}: the log still holds the earlier run", log.startswith(EARLIER_LOG),
                 repr(log[:200]))
    new = log[len(EARLIER_LOG):].decode("cp437", "replace") if log.startswith(EARLIER_LOG) else ""
    checks.check(f"{where}: the log gained this run's block after it",
                 new.count("Programmstart") == 1 and new.count("Falsches Paßwort") == 1
                 and new.count("Richtiges Paßwort") == 1 and "5.6.1996 um 8:05 Uhr" in new, repr(new))
    checks.check(f"{where}: the journal holds the earlier failure and this run's",
                 journal == EARLIER_JOURNAL + NEW_JOURNAL_ENTRY, repr(journal))


def check_attributes(checks: Checks, where: str, disk: freedos.Floppy, names: list[str], letters: str) -> None:
    for name in names:
        shown = disk.attributes_of(name)
        checks.check(f"{where}: {name.split('/')[-1]} keeps its attributes",
                     all(a in shown for a in letters), shown)


# Every data file of the lock, for the review case.
DATA_FILES = ["VESTRIK.001", "VESTRIK.002", "VESTRIK.003", "VESTRIK.004", "LOGBUCH.LOG"]


SETUP_LINE = b"neu\r\n"
SETUP_OPTIONS = "--password-stdin --lockout 7"
SEVEN_MINUTES = bytes([2, 0x30, 0x37, 2, 0x30, 0x30])  # 07, nothing pending
MARKED = bytes.fromhex("023031023031")  # one minute, pending


def check_setup(checks: Checks, where: str, disk: freedos.Floppy, folder: str, attributes: bool = True) -> None:
    checks.check(f"{where}: the new settings are written", disk.read(folder + "VESTRIK.003") == SEVEN_MINUTES,
                 repr(disk.read(folder + "VESTRIK.003")))
    if attributes:
        check_attributes(checks, where, disk, [folder + name for name in DATA_FILES[:3]], "HS")


def check_review_emptied(checks: Checks, where: str, disk: freedos.Floppy, folder: str) -> None:
    journal = disk.read(folder + "VESTRIK.004")
    checks.check(f"{where}: the review emptied the journal", journal == b"", repr(journal))
    check_attributes(checks, where, disk, [folder + name for name in DATA_FILES], "HS")


def on_dosbox(checks: Checks, dos_dir: Path, host_bin: Path, scratch: Path) -> None:
    if not checks.need("hidden and system records on DOSBox", "dosbox", "faketime"):
        return
    for what, flags, letters in CASES:
        where = f"DOSBox, {what}"
        disk = freedos.Floppy.blank(scratch / "dosbox.img")
        files = freedos.installation(host_bin, "geheim", review="never")
        files.update({"Logbuch.log": EARLIER_LOG, "Vestrik.004": EARLIER_JOURNAL})
        disk.put(files)
        for name in ("LOGBUCH.LOG", "VESTRIK.004"):
            disk.attributes(name, *flags)
        r = run_dos(dos_dir / "VESTRIK.COM", keys=b"falsch\rgeheim\r", clock=CLOCK, timeout=60,
                    c_image=disk.path)
        checks.check(f"{where}: the lock ends with ERRORLEVEL 0", r.errorlevel == 0, r.describe())
        check_files(checks, where, disk.read("LOGBUCH.LOG"), disk.read("VESTRIK.004"))
        check_attributes(checks, where, disk, ["LOGBUCH.LOG", "VESTRIK.004"], letters)

    where = "DOSBox, every file hidden and system, the review"
    disk = freedos.Floppy.blank(scratch / "dosbox.img")
    files = freedos.installation(host_bin, "geheim", review="always")
    files.update({"Logbuch.log": EARLIER_LOG, "Vestrik.004": EARLIER_JOURNAL})
    disk.put(files)
    for name in DATA_FILES:
        disk.attributes(name, "+h", "+s")
    r = run_dos(dos_dir / "VESTRIK.COM", keys=b"falsch\rgeheim\r\r", clock=CLOCK, timeout=60, c_image=disk.path)
    checks.check(f"{where}: the lock ends with ERRORLEVEL 0", r.errorlevel == 0, r.describe())
    check_review_emptied(checks, where, disk, "")

    where = "DOSBox, every file hidden and system, the configuration tool"
    disk = freedos.Floppy.blank(scratch / "dosbox.img")
    disk.put(freedos.installation(host_bin, "geheim"))
    for name in DATA_FILES[:3]:
        disk.attributes(name, "+h", "+s")
    r = run_dos(dos_dir / "VSETUP.COM", keys=SETUP_LINE, args=SETUP_OPTIONS, timeout=60, c_image=disk.path)
    checks.check(f"{where}: ERRORLEVEL 0", r.errorlevel == 0, r.describe())
    # DOSBox 0.74's drive over a disk image carries no attributes over to
    # the files that replace the old ones (seen: they come out plain); the
    # FreeDOS case below checks them.
    check_setup(checks, where, disk, "", attributes=False)


def on_freedos(checks: Checks, dos_dir: Path, host_bin: Path, scratch: Path) -> None:
    if not checks.need("hidden and system records on FreeDOS", "freedos"):
        return
    goes_on = "Der Start geht weiter."
    for what, flags, letters in CASES:
        where = f"FreeDOS, {what}"
        files = freedos.installation(host_bin, "geheim", review="never")
        files.update({"Logbuch.log": EARLIER_LOG, "Vestrik.004": EARLIER_JOURNAL})
        disk = freedos.lock_floppy(scratch / "freedos.img", dos_dir, files, after=["ECHO " + goes_on])
        for name in ("VESTRIK/LOGBUCH.LOG", "VESTRIK/VESTRIK.004"):
            disk.attributes(name, *flags)
        with freedos.PC(disk, clock=CLOCK) as pc:
            try:
                wrong_then_right(pc)
                screen = pc.wait_for_text(goes_on, timeout=30)
                checks.check(f"{where}: the boot goes on after the right password", screen.contains(goes_on))
            except TimeoutError as e:
                checks.check(f"{where}: the lock runs to the right password", False, str(e))
            pc.power_off()
        check_files(checks, where, disk.read("VESTRIK/LOGBUCH.LOG"), disk.read("VESTRIK/VESTRIK.004"))
        check_attributes(checks, where, disk, ["VESTRIK/LOGBUCH.LOG", "VESTRIK/VESTRIK.004"], letters)

    where = "FreeDOS, every file hidden and system, the review"
    files = freedos.installation(host_bin, "geheim", review="always")
    files.update({"Logbuch.log": EARLIER_LOG, "Vestrik.004": EARLIER_JOURNAL})
    disk = freedos.lock_floppy(scratch / "freedos.img", dos_dir, files, after=["ECHO " + goes_on])
    for name in DATA_FILES:
        disk.attributes("VESTRIK/" + name, "+h", "+s")
    with freedos.PC(disk, clock=CLOCK) as pc:
        try:
            wrong_then_right(pc)
            pc.wait_for_text("Mittwoch der 5.6.1996", timeout=30)  # the review shows this run's failure
            pc.type("<Enter>")
            screen = pc.wait_for_text(goes_on, timeout=30)
            checks.check(f"{where}: the boot goes on after the review", screen.contains(goes_on))
        except TimeoutError as e:
            checks.check(f"{where}: the lock runs through the review", False, str(e))
        pc.power_off()
    check_review_emptied(checks, where, disk, "VESTRIK/")

    where = "FreeDOS, every file hidden and system, a denial and the power switch"
    files = freedos.installation(host_bin, "geheim", attempts=1, lockout=1)
    files.update({"Logbuch.log": EARLIER_LOG, "Vestrik.004": EARLIER_JOURNAL})
    disk = freedos.lock_floppy(scratch / "freedos.img", dos_dir, files, after=["ECHO " + goes_on])
    for name in DATA_FILES:
        disk.attributes("VESTRIK/" + name, "+h", "+s")
    for start in ("the denial", "the next start"):
        with freedos.PC(disk, clock=CLOCK) as pc:
            try:
                if start == "the denial":
                    pc.wait_for_text("Paßwort:", row=12, timeout=30)
                    pc.type("falsch<Enter>")
                else:
                    pc.wait_for_text("Der Computer wurde ausgeschaltet", timeout=30)
                screen = pc.wait_for_text("Verbleibende Zeit", timeout=60)
                checks.check(f"{where}: {start} runs the lockout", freedos.shows(screen, "Verbleibende Zeit"),
                             screen.text())
            except TimeoutError as e:
                checks.check(f"{where}: {start} runs the lockout", False, str(e))
            pc.power_off()
        checks.check(f"{where}: after {start} the lockout is pending", disk.read("VESTRIK/VESTRIK.003") == MARKED,
                     repr(disk.read("VESTRIK/VESTRIK.003")))
    check_attributes(checks, where, disk, ["VESTRIK/" + name for name in DATA_FILES], "HS")

    where = "FreeDOS, every file hidden and system, the configuration tool"
    disk = freedos.Floppy.from_image(scratch / "freedos.img")
    done = "SETUP-DONE"
    disk.put({"VESTRIK/VSETUP.COM": (dos_dir / "VSETUP.COM").read_bytes(), "NEU.TXT": SETUP_LINE,
              **{"VESTRIK/" + name: data for name, data in freedos.installation(host_bin, "geheim").items()},
              "AUTOEXEC.BAT": ("@ECHO OFF\r\nCD \\VESTRIK\r\nVSETUP " + SETUP_OPTIONS + " < A:\\NEU.TXT\r\n"
                               "IF NOT ERRORLEVEL 1 ECHO " + done + "\r\n").encode("ascii")})
    for name in DATA_FILES[:3]:
        disk.attributes("VESTRIK/" + name, "+h", "+s")
    with freedos.PC(disk, clock=CLOCK) as pc:
        try:
            screen = pc.wait_for_text(done, timeout=60)
            checks.check(f"{where}: ERRORLEVEL 0", freedos.shows(screen, done), screen.text())
        except TimeoutError as e:
            checks.check(f"{where}: ERRORLEVEL 0", False, str(e))
        pc.power_off()
    check_setup(checks, where, disk, "VESTRIK/")


def main() -> None:
    args = parse_arguments()
    checks = Checks()
    dos_dir, host_bin = args.dos_dir, args.host_bin
    with tempfile.TemporaryDirectory(prefix="vestrik-hidden-") as scratch:
        on_dosbox(checks, dos_dir, host_bin, Path(scratch))
        on_freedos(checks, dos_dir, host_bin, Path(scratch))
    checks.finish()


if __name__ == "__main__":
    main()
