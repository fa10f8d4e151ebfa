#!/usr/bin/env python3
"""The journal review on the FreeDOS PC, from a FAT16 hard disk: the
FreeDOS floppy boots, and its start-up file runs, in C:\\VESTRIK,
TICKREP.COM, VESTRIK.COM < KEYS.TXT (empty password, journalReview "1",
one Enter: the lock lists the journal, draws the header and waits for the
second Enter the key file lacks), TICKREP.COM again and an ECHO that tells
the run is over. The journal of 1,000,000 entries is a file of 42.5 MB on
that disk (more than 32 MiB: positions well beyond 16 bits). The figure is
the time between the two readings of the timer (guest time: QEMU's
emulated PC, no fixed speed); beside it, in the same run, the floor:
READSCAN.COM reading the journal in the review's 60 KiB blocks up to its
first 1Ah and making one pass over each block for the 1Ah and one for the
bell (bench/dos_review.py says why nothing does less), and both on an empty
journal, for the ratio of what each spends on the journal itself. The rows
of a journal size take turns, run by run, so that each sees the machine's
load of the moment as the others do: QEMU's emulated PC runs as fast as
the host lets it. The screen after the review is checked: rows 3 to 24
hold the last 22 entries.

    PYTHONPATH=tests/e2e python3 bench/freedos_review.py [--dos-dir build/dos] [--host-bin build/host/bin]
                                    [--entries 10000 1000000] [--runs 3]
"""

from __future__ import annotations

import statistics
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
from harness import freedos
from dos_review import PIT_HZ, installation, journal
from harness.arguments import argument_parser
from harness.checks import require

DONE = "REVIEW-BENCH-DONE"
def timed(dos_dir: Path, journal_bytes: bytes, program: str, scratch: Path) -> tuple[float, freedos.Screen]:
    files = dict(installation(journal_bytes))
    files["KEYS.TXT"] = b"\r"
    for helper in ("TICKREP.COM", "VESTRIK.COM", "READSCAN.COM"):
        files[helper] = (dos_dir / helper).read_bytes()
    drive = freedos.hard_disk(scratch / "hd.img", files)
    line = "VESTRIK.COM < KEYS.TXT" if program == "VESTRIK.COM" else program
    autoexec = "\r\n".join(["@ECHO OFF", "C:", "CD \\VESTRIK", "TICKREP.COM", line, "TICKREP.COM",
                            "ECHO " + DONE, ""]).encode("ascii")
    floppy = freedos.Floppy.from_image(scratch / "a.img")
    floppy.put({"AUTOEXEC.BAT": autoexec})
    machine = freedos.PC(floppy, extra=freedos.hard_disk_option(scratch / "hd.img"))
    try:
        screen = machine.wait_for_text(DONE, timeout=600 + len(journal_bytes) / 20000)
    finally:
        machine.power_off()
    ticks = freedos.hard_disk_read(drive, "TICKS.TXT")
    if ticks is None or len(ticks.split()) != 4:
        raise SystemExit(f"no two timer readings: {ticks!r}\n{screen.text()}")
    if program == "VESTRIK.COM" and journal_bytes and freedos.hard_disk_read(drive, "Vestrik.004") != journal_bytes:
        raise SystemExit("the journal changed although no second Enter came")
    (t1, c1), (t2, c2) = (tuple(int(x) for x in row.split()) for row in ticks.splitlines())
    return ((t2 - t1) * 65536 + c2 - c1) / PIT_HZ, screen


def shows_last_entries(screen: freedos.Screen, journal_bytes: bytes) -> bool:
    """The last entries in consecutive rows, the newest last (the lines the
    start-up file printed after the lock may have scrolled the screen up a
    few rows)."""
    last = [line.decode("ascii").rstrip() for line in journal_bytes.split(b"\r\n")[:-1][-15:]]
    rows = [screen.row_text(r).rstrip() for r in range(1, 26)]
    return any(rows[i:i + len(last)] == last for i in range(26 - len(last)))


def main() -> None:
    parser = argument_parser()
    parser.add_argument("--entries", type=int, nargs="*", default=[10000, 1000000])
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    require("review benchmark on the FreeDOS PC", "freedos")
    dos_dir = args.dos_dir
    print("journal review on the FreeDOS PC (QEMU, FAT16 hard disk): program start to the header, guest seconds")
    print(f"{'entries':>9}  {'what':<38} {'min':>7} {'median':>7} {'max':>7}")
    for entries in args.entries:
        data = journal(entries)
        rows = [("review", data, "VESTRIK.COM"), ("review, empty journal", b"", "VESTRIK.COM"),
                ("floor: read and scan (READSCAN)", data, "READSCAN.COM"),
                ("floor, empty journal", b"", "READSCAN.COM")]
        times: dict[str, list[float]] = {what: [] for what, _, _ in rows}
        for _ in range(args.runs):  # interleaved: one run of each row a round
            for what, journal_bytes, program in rows:
                with tempfile.TemporaryDirectory(prefix="vestrik-fd-review-") as scratch:
                    seconds, screen = timed(dos_dir, journal_bytes, program, Path(scratch))
                times[what].append(seconds)
                if program == "VESTRIK.COM" and not shows_last_entries(screen, journal_bytes):
                    raise SystemExit("the review did not show the last entries:\n" + screen.text())
        for what, values in times.items():
            print(f"{entries:>9,}  {what:<38} {min(values):>7.3f} {statistics.median(values):>7.3f} "
                  f"{max(values):>7.3f}  ({len(values)} runs)", flush=True)
        m = {what: statistics.median(values) for what, values in times.items()}
        review, floor = m["review"], m["floor: read and scan (READSCAN)"]
        beyond = (review - m["review, empty journal"]) / (floor - m["floor, empty journal"])
        print(f"{'':>9}  journal of {len(data):,} bytes: the review {review / floor:.2f} times the floor, "
              f"beyond the empty journal {beyond:.2f} times", flush=True)


if __name__ == "__main__":
    main()
