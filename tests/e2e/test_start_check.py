"""The start program trusts only its own lock's grant, on a FreeDOS PC (QEMU,
see freedos.py) and in DOSBox.

VSTART.COM carries the length and CRC-32 of the VESTRIK.COM it was built
with and lets the boot go on only when that lock answers the word it was
handed with a grant. Every lock below that is not the whole one of the
build (missing, 0 bytes, 1 byte, cut to a half, to three quarters, all but
its last byte, a byte added, 2 KiB zeroed, a bit flipped, VSETUP.COM under
its name) and a VSTART.COM sealed for another lock hold the boot with the
reason and the way out, and no key reaches a shell; on the FreeDOS PC the
screen says why, in DOSBox the line after VSTART never runs. The whole
lock grants and refuses as before, from INSTALL= and from the older batch
file. A full disk, a write-protected floppy, a missing data file and a data
file cut short each hold the boot with their own reason. `VSTART /?` and
`--version` print and end with 0 without running anything.

    PYTHONPATH=tests/e2e python3 tests/e2e/test_start_check.py --dos-dir build/dos --host-bin build/host/bin [NAME ...]
"""

from __future__ import annotations

import struct
import sys
import zlib
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

from harness import dosbox, freedos
from harness.checks import Checks

PROMPT = "Paßwort:"
HELD = "Vestrik konnte nicht laufen. Der Start wird angehalten."
DENIED = "ZUGRIFF VERWEIGERT"
GOES_ON = "Der Start geht weiter."
MISSING = "VESTRIK.COM fehlt."
DAMAGED = "ist beschädigt oder nicht die Sperre"
CONFIG = ("SWITCHES=/N\r\nDOS=HIGH\r\nFILES=20\r\nBUFFERS=20\r\n"
          "INSTALL=A:\\VESTRIK\\VSTART.COM\r\nSHELL=A:\\COMMAND.COM /E:512 /P\r\n").encode()
AUTOEXEC = b"@ECHO OFF\r\nECHO weiter> A:\\WEITER.TXT\r\nECHO Der Start geht weiter.\r\n"


def damaged_locks(dos_dir: Path) -> list[tuple[str, bytes | None]]:
    """The table of locks that are not the whole one: (what, bytes or None
    for no file)."""
    lock = (dos_dir / "VESTRIK.COM").read_bytes()
    zeroed = bytearray(lock)
    zeroed[8192:10240] = bytes(2048)
    flipped = bytearray(lock)
    flipped[len(lock) // 2] ^= 0x08
    return [
        ("missing", None),
        ("0 bytes", b""),
        ("1 byte", lock[:1]),
        ("cut to a half", lock[:len(lock) // 2]),
        ("cut to three quarters", lock[:len(lock) * 3 // 4]),
        ("all but its last byte", lock[:-1]),
        ("one byte added", lock + b"\0"),
        ("2 KiB zeroed", bytes(zeroed)),
        ("one bit flipped", bytes(flipped)),
        ("VSETUP.COM renamed", (dos_dir / "VSETUP.COM").read_bytes()),
    ]


def foreign_start(dos_dir: Path) -> bytes:
    """A VSTART.COM of another build: the same program with the seal of a
    lock one byte longer (the record behind the mark VSTSEAL1: length and
    CRC-32, little-endian)."""
    start = (dos_dir / "VSTART.COM").read_bytes()
    other = (dos_dir / "VESTRIK.COM").read_bytes() + b"\x90"
    at = start.index(b"VSTSEAL1") + 8
    return start[:at] + struct.pack("<II", len(other), zlib.crc32(other)) + start[at + 8:]


def reason_row(screen: freedos.Screen) -> str:
    rows = [screen.row_text(r) for r in range(1, 26)]
    for i, row in enumerate(rows):
        if row.startswith("Grund: "):
            # A reason may go on on the next row, indented.
            return row + (" " + rows[i + 1].strip() if i + 1 < len(rows) and rows[i + 1].startswith("   ")
                          and not rows[i + 1].strip().startswith("Abhilfe") else "")
    return ""


class Context(freedos.Cases):
    def __init__(self, dos_dir: Path, host_bin: Path):
        super().__init__(dos_dir, host_bin, "vestrik-startcheck-")
        self.files = freedos.installation(host_bin, lockout=0)

    def programs(self) -> dict[str, bytes]:
        return {f"VESTRIK/{n}": (self.dos_dir / n).read_bytes() for n in ("VESTRIK.COM", "VSTART.COM")}

    def floppy(self, lock: bytes | None | str = "whole", start: bytes | None = None,
               batch: bool = False, files: dict[str, bytes] | None = None) -> freedos.Floppy:
        """A boot floppy that starts the lock from INSTALL= (or, with
        `batch`, from the guide's start-up batch file); `lock` replaces
        VESTRIK.COM (None: none), `start` VSTART.COM."""
        disk = freedos.Floppy.from_image(self.path("start"))
        content = self.programs()
        content.update({f"VESTRIK/{n}": d for n, d in (files if files is not None else self.files).items()})
        if lock != "whole":
            del content["VESTRIK/VESTRIK.COM"]
            if lock is not None:
                content["VESTRIK/VESTRIK.COM"] = lock
        if start is not None:
            content["VESTRIK/VSTART.COM"] = start
        if batch:
            content["AUTOEXEC.BAT"] = freedos.guide_autoexec("A:", ["ECHO weiter> A:\\WEITER.TXT",
                                                                    "ECHO Der Start geht weiter."])
        else:
            content["CONFIG.SYS"] = CONFIG
            content["AUTOEXEC.BAT"] = AUTOEXEC
        disk.put(content)
        return disk


def held(t: Checks, disk: freedos.Floppy, what: str, reason: str, write_protected: bool = False) -> None:
    """The boot is held with `reason` in the start program's lines, break
    keys and a typed command reach no shell, and the line after the
    start-up never runs."""
    with freedos.PC(disk, write_protected=write_protected) as pc:
        try:
            pc.wait_for_text(HELD, timeout=40)
        except TimeoutError as e:
            t.check(f"{what}: the boot is held", False, str(e))
            pc.power_off()
            return
        pc.let_run(0.5)
        for keys in (["ctrl", "c"], ["ctrl", "pause"], ["ctrl", "c"]):
            pc.press(*keys)
            freedos.key_pause(0.1)
        pc.type("ECHO x> A:\\TYPED.TXT<Enter>")
        pc.let_run(1)
        screen = pc.screen()
        pc.power_off()
    text = screen.text()
    t.check(f"{what}: held with the message", freedos.shows(screen, HELD), text)
    t.check(f"{what}: the reason says {reason!r}", reason in reason_row(screen), text)
    t.check(f"{what}: the way out follows", any(screen.row_text(r).startswith("Abhilfe: ") for r in range(1, 26)),
            text)
    t.check(f"{what}: and the installer's check of it",
            any(screen.row_text(r).strip().startswith("VINSTALL --check A:\\VESTRIK nennt jeden Fehler")
                for r in range(1, 26)), text)
    t.check(f"{what}: no shell, the line after the start-up never ran",
            GOES_ON not in text and "A:\\>" not in text and disk.read("WEITER.TXT") is None, text)
    t.check(f"{what}: no typed command ran", disk.read("TYPED.TXT") is None)


# --- the FreeDOS PC -----------------------------------------------------------------------

def test_damaged_locks_hold_the_boot(t: Checks, c: Context) -> None:
    cases = damaged_locks(c.dos_dir)

    def one(case):
        what, lock = case
        disk = c.floppy(lock)
        held(t, disk, f"VESTRIK.COM {what}", MISSING if lock is None else DAMAGED)
        t.check(f"VESTRIK.COM {what}: the lock never ran (no log)", disk.read("VESTRIK/LOGBUCH.LOG") is None)

    with ThreadPoolExecutor(max_workers=5) as pool:
        list(pool.map(one, cases))


def test_a_start_program_of_another_build_holds_the_boot(t: Checks, c: Context) -> None:
    disk = c.floppy(start=foreign_start(c.dos_dir))
    held(t, disk, "VSTART.COM of another build", DAMAGED)
    t.check("VSTART.COM of another build: the lock never ran", disk.read("VESTRIK/LOGBUCH.LOG") is None)


def test_the_batch_file_start_holds_a_damaged_lock_too(t: Checks, c: Context) -> None:
    lock = (c.dos_dir / "VESTRIK.COM").read_bytes()
    held(t, c.floppy(lock[:len(lock) // 2], batch=True), "from the batch file, VESTRIK.COM cut to a half", DAMAGED)


def test_the_whole_lock_grants(t: Checks, c: Context) -> None:
    for batch in (False, True):
        what = "from the batch file" if batch else "from INSTALL="
        disk = c.floppy(batch=batch)
        with freedos.PC(disk) as pc:
            screen = pc.log_in("geheim", GOES_ON)
            pc.power_off()
        t.check(f"{what}: the right password lets the boot go on", freedos.shows(screen, GOES_ON), screen.text())
        t.check(f"{what}: the start-up's next line ran", disk.read("WEITER.TXT") == b"weiter\r\n")


def test_the_whole_lock_refuses(t: Checks, c: Context) -> None:
    disk = c.floppy()
    with freedos.PC(disk) as pc:
        for row, word in ((12, "eins"), (13, "zwei"), (14, "drei")):
            pc.wait_for_text(PROMPT, row=row)
            pc.type(word + "<Enter>")
        pc.wait_for_text(DENIED, row=18)
        pc.wait_for_resets(1, timeout=60)
        t.check("three wrong passwords restart the PC", pc.resets >= 1)
        pc.power_off()
    t.check("the boot never went on", disk.read("WEITER.TXT") is None)


def full_floppy(c: Context) -> freedos.Floppy:
    disk = c.floppy()
    disk.put({"FILL.BIN": b"\0" * disk.free_bytes()})
    if disk.free_bytes() != 0:
        raise RuntimeError("the floppy is not full")
    return disk


def test_each_held_boot_says_why(t: Checks, c: Context) -> None:
    missing = dict(c.files)
    del missing["Vestrik.002"]
    cut = dict(c.files)
    cut["Vestrik.002"] = cut["Vestrik.002"][:-1]
    cases = [
        ("a full disk", lambda: full_floppy(c), "Datenträger voll oder nicht beschreibbar (Laufzeitfehler 101)",
         False),
        # The FreeDOS kernel refuses the lock's first opening for writing
        # with 5, as for a read-only file.
        ("a write-protected floppy", lambda: c.floppy(), "Datenträger oder Datei schreibgeschützt (Laufzeitfehler 5)",
         True),
        ("VESTRIK.002 missing", lambda: c.floppy(files=missing), "ist unvollständig", False),
        ("VESTRIK.002 cut short", lambda: c.floppy(files=cut),
         "eine Datei der Sperre ist beschädigt (zu kurz) (Laufzeitfehler 100)", False),
    ]

    def one(case):
        what, make, reason, protected = case
        held(t, make(), what, reason, write_protected=protected)

    with ThreadPoolExecutor(max_workers=4) as pool:
        list(pool.map(one, cases))


def test_help_at_the_prompt(t: Checks, c: Context) -> None:
    disk = freedos.Floppy.from_image(c.path("help"))
    content = c.programs()
    content["AUTOEXEC.BAT"] = (b"@ECHO OFF\r\nA:\\VESTRIK\\VSTART.COM /? > A:\\HELP.TXT\r\n"
                               b"IF NOT ERRORLEVEL 1 ECHO 0> A:\\EL.TXT\r\n"
                               b"A:\\VESTRIK\\VSTART.COM --version > A:\\VERSION.TXT\r\n"
                               b"ECHO fertig\r\n")
    disk.put(content)
    with freedos.PC(disk) as pc:
        pc.wait_for_text("fertig", timeout=30)
        pc.power_off()
    text = (disk.read("HELP.TXT") or b"").decode("cp437")
    lines = text.split("\r\n")
    t.check("VSTART /? prints its help", "INSTALL=C:\\VESTRIK\\VSTART.COM" in text and "VSTART /?" in text, text)
    t.check("the help fits a DOS screen", len(lines) <= 24 and all(len(line) <= 79 for line in lines), text)
    t.check("VSTART /? ends with 0", disk.read("EL.TXT") == b"0\r\n", repr(disk.read("EL.TXT")))
    version = (disk.read("VERSION.TXT") or b"").decode("cp437")
    t.check("VSTART --version prints the version", version.startswith("Vestrik "), version)
    t.check("neither ran the lock", disk.read("VESTRIK/LOGBUCH.LOG") is None)


# --- DOSBox ---------------------------------------------------------------------------------

def dosbox_start(c: Context, lock: bytes | None | str = "whole", program: Path | None = None) -> dosbox.DosResult:
    """VSTART.COM (or `program`, with SCRDUMP.COM beside it) in DOSBox, the
    installation and `lock` as VESTRIK.COM on drive C:, the keys of the
    right password; a held boot runs until the time-out."""
    files = dict(c.files)
    lock_bytes = (c.dos_dir / "VESTRIK.COM").read_bytes() if lock == "whole" else lock
    if lock_bytes is not None:
        files["VESTRIK.COM"] = lock_bytes
    return dosbox.run_dos(program or c.dos_dir / "VSTART.COM", files=files, keys=b"geheim\r\r", args="C:\\",
                          timeout=8)


def test_dosbox(t: Checks, c: Context) -> None:
    cases = [(f"VESTRIK.COM {what}", lock, None) for what, lock in damaged_locks(c.dos_dir)]
    cases.append(("VSTART.COM of another build", "whole", foreign_start(c.dos_dir)))

    def one(case):
        what, lock, start = case
        program = None
        if start is not None:
            folder = c.scratch / "foreign"
            folder.mkdir(exist_ok=True)
            (folder / "SCRDUMP.COM").write_bytes((c.dos_dir / "SCRDUMP.COM").read_bytes())
            program = folder / "VSTART.COM"
            program.write_bytes(start)
        result = dosbox_start(c, lock, program)
        t.check(f"DOSBox, {what}: held (VSTART does not come back)",
                result.timed_out and result.errorlevel is None, result.describe())
        t.check(f"DOSBox, {what}: the lock never ran (no log)", result.file("LOGBUCH.LOG") is None,
                result.describe())

    with ThreadPoolExecutor(max_workers=4) as pool:
        list(pool.map(one, cases))

    granted = dosbox_start(c)
    log = (granted.file("LOGBUCH.LOG") or b"").decode("cp437")
    t.check("DOSBox, the whole lock: the right password, VSTART ends with 0",
            granted.errorlevel == 0 and "Richtiges Paßwort" in log, granted.describe() + "\n" + log)
    help_run = dosbox.run_dos(c.dos_dir / "VSTART.COM", files={}, keys=None, args="/? > C:\\HELP.TXT", timeout=30)
    text = (help_run.file("HELP.TXT") or b"").decode("cp437")
    t.check("DOSBox, VSTART /?: its help, status 0", help_run.errorlevel == 0 and "VSTART /?" in text,
            help_run.describe() + "\n" + text)


def main() -> int:
    return freedos.run_cases(
        [test_damaged_locks_hold_the_boot, test_a_start_program_of_another_build_holds_the_boot,
         test_the_batch_file_start_holds_a_damaged_lock_too, test_the_whole_lock_grants, test_the_whole_lock_refuses,
         test_each_held_boot_says_why, test_help_at_the_prompt, test_dosbox],
        Context, "the start program's check")


if __name__ == "__main__":
    sys.exit(main())
