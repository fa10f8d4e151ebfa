#!/usr/bin/env python3
"""The journal review on DOS, in DOSBox: VESTRIK.COM with an empty password
and journalReview "1" is given a journal of N entries (lines as the lock
writes them) and the key Enter; it lists the journal, draws the header and
waits for a second Enter, which the key file does not hold, so the run ends
there. TICKREP.COM takes the BIOS tick count just before and just after the
run, inside the emulated machine. The figure is that time for N entries;
the floor beside it is the same run with a journal of one entry (start,
password, header and end: everything but the listing). Run at a fixed cycle
count (3000 is roughly a 386) and at DOSBox's full speed.

    python3 bench/dos_review.py [--dos-dir build/dos] [--entries 10000 ...] [--cycles "fixed 3000" max]
"""

import argparse
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "e2e"))
from dosbox import run_dos, short_string_record, skip_unless_dosbox  # noqa: E402

SECONDS_PER_TICK = 65536 / 1193182
WEEKDAYS = ("Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag")


def journal(entries: int) -> bytes:
    lines = []
    for n in range(entries):
        lines.append(" %s der %d.%d.1996 um %2d:%02d Uhr     \r\n"
                     % (WEEKDAYS[n % 7], 1 + n % 28, 1 + n // 28 % 12, n // 60 % 24, n % 60))
    return "".join(lines).encode("ascii")


def installation(entries: int) -> dict[str, bytes]:
    settings = ("3", "1", "1", "9", "14", "5")  # journalReview "1": the journal is always shown
    return {
        "Vestrik.001": short_string_record(b"", 255),
        "Vestrik.002": b"".join(short_string_record(s, 2) for s in settings),
        "Vestrik.003": b"\x02\x30\x35\x02\x30\x30",
        "Vestrik.004": journal(entries),
    }


def review_seconds(dos_dir: Path, entries: int, cycles: str) -> float:
    """Start to the wait for the second Enter, in emulated seconds."""
    vestrik = (dos_dir / "VESTRIK.COM").read_bytes()
    r = run_dos(dos_dir / "TICKREP.COM", files=installation(entries), keys=b"\r",
                before=["d:\\TICKREP.COM", "d:\\VESTRIK.COM < d:\\KEYS.TXT"],
                extra_files={"VESTRIK.COM": vestrik}, cycles=cycles, timeout=60 + entries / 100)
    ticks = r.file("TICKS.TXT")
    if ticks is None or r.timed_out:
        raise SystemExit(r.describe() + "\n" + r.output[-500:])
    if r.file("Vestrik.004") != installation(entries)["Vestrik.004"]:
        raise SystemExit("the journal changed although no second Enter came")
    before, after = (int(x) for x in ticks.split())
    return (after - before) * SECONDS_PER_TICK


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--dos-dir", default="build/dos")
    parser.add_argument("--entries", type=int, nargs="*", default=[10000])
    parser.add_argument("--cycles", nargs="*", default=["fixed 3000", "max"])
    args = parser.parse_args()
    skip_unless_dosbox("review benchmark")
    dos_dir = Path(args.dos_dir)
    print("journal review on DOS: program start to the header, BIOS ticks (55 ms) inside DOSBox")
    print(f"{'cycles':>12} {'entries':>9} {'seconds':>9} {'floor: 1 entry':>15} {'ms per entry':>13}")
    for cycles in args.cycles:
        floor = review_seconds(dos_dir, 1, cycles)
        for entries in args.entries:
            seconds = review_seconds(dos_dir, entries, cycles)
            per_entry = (seconds - floor) / max(entries - 1, 1) * 1000
            print(f"{cycles:>12} {entries:>9} {seconds:>9.2f} {floor:>15.2f} {per_entry:>13.3f}")


if __name__ == "__main__":
    main()
