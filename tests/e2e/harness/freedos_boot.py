"""The boot cycle of the lock on a FreeDOS PC as the boot tests and the
soak of bench/freedos_power_cuts.py drive it: floppies that boot into the
lock (from INSTALL= in CONFIG.SYS, as the guide recommends, or from the
older AUTOEXEC.BAT), what its screens and its lockout file show, the next
start recorded, and one power cut at a random instant of a denial."""

from __future__ import annotations

import re
import time
from pathlib import Path

from harness import freedos
from harness.records import settings_file
from harness.screens import DUMP_BYTES, screen_from_dump

GOES_ON = "Der Start geht weiter."
AFTER = ["ECHO weiter> A:\\WEITER.TXT", "ECHO " + GOES_ON]
# After the installation message, which ends without a line end, it wraps
# at column 80 (freedos.shows reads across the rows).
STOPPED = "Vestrik konnte nicht laufen. Der Start wird angehalten."
PROMPT = "Paßwort:"
SETTINGS_SEVEN_RECORDS = settings_file("1", "2", "1", "14", "15", "0", "1")


class Context(freedos.Cases):
    def __init__(self, dos_dir: Path, host_bin: Path):
        super().__init__(dos_dir, host_bin, "vestrik-fdboot-")

    def floppy(self, files: dict[str, bytes], after=AFTER, autoexec: bytes | None = None,
               start: str = "install") -> freedos.Floppy:
        """A floppy that boots into the lock through VSTART.COM: from
        INSTALL= (start="install"), or from the guide's AUTOEXEC.BAT
        (start="batch"); `after` runs once the boot goes on."""
        return freedos.lock_floppy(self.path("disk"), self.dos_dir, files, after=after, autoexec=autoexec,
                                   start=start)

    def installation(self, **settings) -> dict[str, bytes]:
        return freedos.installation(self.host_bin, "geheim", **settings)


MARKED = bytes.fromhex("023031023031")   # one minute, pending
CLEARED = bytes.fromhex("023031023030")  # one minute, nothing pending
DENIED = "» ZUGRIFF VERWEIGERT «"
SWITCHED_OFF = "Der Computer wurde ausgeschaltet bevor die angegebene Zeit abgelaufen war."
NOTICE = "Sekunden neu gestartet."
CREATION_FAILED = "Fehler beim Erzeugen der Datei."


def box_time(screen) -> str | None:
    """The time in the lockout box ("0:59"), or None when no box shows one
    (a time half drawn counts as none)."""
    found = re.search(r"Verbleibende Zeit (\d+:\d\d)\b", screen.row_text(11))
    return found.group(1) if found else None


def valid_pair(data: bytes | None) -> bool:
    """Six bytes: one minute, pending or not; never torn or cut short."""
    return data in (MARKED, CLEARED)


def log_text(disk: freedos.Floppy) -> str:
    return (disk.read("VESTRIK/LOGBUCH.LOG") or b"").decode("cp437")


CHECK_END = "VESTRIK-PRUEFSTART-ENDE"


def next_start(c: Context, disk: freedos.Floppy) -> tuple[list, str]:
    """The next start of the lock on this floppy, recorded: SCREC.COM runs
    the lock (no keys: a prompt ends the run at once), and its recordings
    come back from the floppy, so the first second of a countdown is seen
    however busy the machine is. The screens in order, and what they
    show: "lockout 0:59" (the first time in the box, with the start's
    message lines), or "prompt", or "nothing"."""
    # The recordings go to the root folder: a folder the recorder made
    # itself could still lie in the kernel's buffers when the power goes.
    # The start-up configuration keeps all but its INSTALL= line, so that
    # the recorder's run is the lock's next start.
    config = (disk.read("CONFIG.SYS") or b"").decode("cp437").splitlines()
    disk.put({"CONFIG.SYS": freedos.crlf([line for line in config if not line.strip().upper().startswith("INSTALL=")]),
              "SCREC.COM": (c.dos_dir / "SCREC.COM").read_bytes(), "NOKEYS.TXT": b"",
              "AUTOEXEC.BAT": ("@ECHO OFF\r\nA:\r\nCD \\VESTRIK\r\n"
                               "A:\\SCREC.COM A: VESTRIK.COM < A:\\NOKEYS.TXT\r\n"
                               f"ECHO {CHECK_END}\r\n").encode("ascii")})
    for name in disk.files(""):
        if re.fullmatch(r"S\d{4}\.BIN", name):
            disk.remove(name)
    with freedos.PC(disk) as pc:
        # Two steps on, the recording of the first second is on the disk.
        last = pc.wait_for(lambda s: (box_time(s) or "9") <= "0:57" or freedos.shows(s, CHECK_END), timeout=60)
    dumps = sorted((screen_from_dump(d) for name, d in disk.files("").items()
                    if re.fullmatch(r"S\d{4}\.BIN", name) and len(d) == DUMP_BYTES), key=lambda d: d[2])
    screens = [d[0] for d in dumps]
    for screen in screens:
        if box_time(screen) is not None:
            shown = "lockout " + box_time(screen)
            return screens, shown if freedos.shows(screen, SWITCHED_OFF) else shown + " without the start's lines"
        if PROMPT in screen.row_text(12):
            return screens, "prompt"
    return [last], f"nothing recorded ({len(screens)} recordings); at the end the screen showed"


# Where a cut comes: (the screen it waits for, the longest delay after it
# in seconds). The marking right after the message, the clearing after
# 0:00, the restart notice, and anywhere.
CUT_MOMENTS = (("denied", 4.0), ("box", 1.0), ("0:01", 2.5), ("notice", 10.0), ("denied", 80.0))


def cut_once(c: Context, n: int, rng, moment: tuple[str, float]) -> tuple[bool, str]:
    """One power cut at a random instant of a denial, then the next start.
    (ok, what happened)."""
    disk = c.floppy(c.installation(attempts=1, lockout=1))
    try:
        return _cut(c, disk, n, rng, moment)
    finally:
        disk.path.unlink(missing_ok=True)


def _cut(c: Context, disk: freedos.Floppy, n: int, rng, moment: tuple[str, float]) -> tuple[bool, str]:
    wait_for, longest = moment
    conditions = {"denied": lambda s: freedos.shows(s, DENIED), "box": lambda s: box_time(s) is not None,
                  "0:01": lambda s: box_time(s) in ("0:01", "0:00") or freedos.shows(s, NOTICE),
                  "notice": lambda s: freedos.shows(s, NOTICE)}
    delay = rng.uniform(0, longest)
    with freedos.PC(disk) as pc:
        pc.wait_for_text(PROMPT, row=12)
        pc.type("falsch<Enter>")
        pc.wait_for(conditions[wait_for], timeout=120)
        time.sleep(delay)
        # The guest stopped first: the screen read is the one at the cut,
        # however long the harness takes to read it.
        pc.pause()
        last = pc.screen()
        pc.power_off()
    data = disk.read("VESTRIK/VESTRIK.003")
    shown = box_time(last)
    what = f"cut {n} at {delay:.2f} s after '{wait_for}' (box {shown}, notice {freedos.shows(last, NOTICE)}): {data!r}"
    if not valid_pair(data):
        return False, what + ": torn or short"
    if shown is not None and shown not in ("0:00", "0:01") and data != MARKED:
        return False, what + ": the countdown ran, but no mark"
    if freedos.shows(last, NOTICE) and data != CLEARED:
        return False, what + ": the restart notice showed, but the mark stayed"
    screens, shown = next_start(c, disk)
    if data == MARKED and shown != "lockout 0:59":
        return False, what + f": marked, but the next start shows {shown}"
    if data == CLEARED and shown != "prompt":
        return False, what + f": nothing pending, but the next start shows {shown}"
    return True, what
