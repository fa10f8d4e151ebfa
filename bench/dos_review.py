#!/usr/bin/env python3
"""The journal review on DOS, in DOSBox: VESTRIK.COM with an empty password
and journalReview "1" is given a journal of N entries (lines as the lock
writes them) and the key Enter; it lists the journal, draws the header and
waits for a second Enter, which the key file does not hold, so the run ends
there. TICKREP.COM takes the BIOS tick count and the timer's count within the
tick just before and just after the run, inside the emulated machine
(to the timer's clock, under a microsecond). The figure is that time for
N entries, from the program's start to the header.

Floors in the same run, timed the same way, their runs interleaved with
the review's:
  - one entry: start, password, header and end, everything but the
    listing (one screen drawn);
  - READALL.COM reading the same journal once in blocks of 16 KiB;
  - READSCAN.COM reading it so and making one full REPNE SCASB pass over
    each block for the end-of-text mark and one for the bell, the two
    characters the review must find; and READSCAN.COM on one entry, its
    start and end alone.
The last lines compare the review with the read-and-scan floor: their
medians, and what each takes beyond the same program on one entry.

At a fixed cycle count DOSBox charges each DOS read call about 0.8 ms
whatever its size, and a long string instruction (a REPNE SCASB over
thousands of bytes) about what is left of its millisecond: these figures
count calls more than bytes.

Each figure is run --runs times (at least 30 where it is a time under a
few seconds; a journal of 100,000 entries or more takes --big-runs runs),
several DOSBox at once: at a fixed cycle count the emulated time does not
depend on how busy the machine is. Printed: min, median and p99 in seconds.

    PYTHONPATH=tests/e2e python3 bench/dos_review.py [--dos-dir build/dos] [--entries 10000 100000 1000000]
                                [--cycles "fixed 3000"] [--runs 30] [--big-runs 3] [--jobs N]
"""

import os
import statistics
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

from harness.dosbox import run_dos
from harness.records import installation_files
from harness.arguments import argument_parser
from harness.checks import require

PIT_HZ = 1193182
WEEKDAYS = ("Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag")
BIG = 100_000  # from this many entries on, a figure takes --big-runs runs


def journal(entries: int) -> bytes:
    lines = []
    for n in range(entries):
        lines.append(" %s der %d.%d.1996 um %2d:%02d Uhr     \r\n"
                     % (WEEKDAYS[n % 7], 1 + n % 28, 1 + n // 28 % 12, n // 60 % 24, n % 60))
    return "".join(lines).encode("ascii")


def installation(journal_bytes: bytes) -> dict[str, bytes]:
    # journalReview "1": the journal is always shown
    return installation_files(settings=("3", "1", "1", "9", "14", "5"), journal=journal_bytes)


def timed(dos_dir: Path, journal_bytes: bytes, cycles: str, program: str) -> float:
    """Seconds between the two tick counts around `program` (emulated time)."""
    files = installation(journal_bytes)
    if program == "VESTRIK.COM":
        line = "d:\\VESTRIK.COM < d:\\KEYS.TXT"
    else:
        line = "d:\\" + program
    r = run_dos(dos_dir / "TICKREP.COM", files=files, keys=b"\r",
                before=["d:\\TICKREP.COM", line],
                extra_files={program: (dos_dir / program).read_bytes()}, cycles=cycles,
                timeout=120 + len(journal_bytes) / 2000)
    ticks = r.file("TICKS.TXT")
    if ticks is None or r.timed_out:
        raise SystemExit(r.describe() + "\n" + r.output[-500:])
    if r.file("Vestrik.004") != journal_bytes:
        raise SystemExit("the journal changed although no second Enter came")
    if program == "VESTRIK.COM" and r.file("Logbuch.log") is None:
        raise SystemExit("the lock did not get to the review: " + r.describe())
    (t1, c1), (t2, c2) = (tuple(int(x) for x in line.split()) for line in ticks.splitlines())
    return ((t2 - t1) * 65536 + c2 - c1) / PIT_HZ


def spread(times: list[float]) -> str:
    times = sorted(times)
    p99 = times[min(len(times) - 1, round(0.99 * (len(times) - 1)))]
    return f"{times[0]:>7.3f} {statistics.median(times):>7.3f} {p99:>7.3f}  ({len(times)} runs)"


def main() -> None:
    parser = argument_parser()
    parser.add_argument("--entries", type=int, nargs="*", default=[10000])
    parser.add_argument("--cycles", nargs="*", default=["fixed 3000"])
    parser.add_argument("--runs", type=int, default=30)
    parser.add_argument("--big-runs", type=int, default=3)
    parser.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) // 2))
    args = parser.parse_args()
    require("review benchmark", "dosbox")
    dos_dir = args.dos_dir
    print("journal review on DOS in DOSBox: program start to the header, emulated seconds (timer clock)")
    print(f"{'cycles':>12} {'entries':>9}  {'what':<42} {'min':>7} {'median':>7} {'p99':>7}")
    with ThreadPoolExecutor(args.jobs) as pool:
        for cycles in args.cycles:
            for entries in args.entries:
                data = journal(entries)
                runs = args.big_runs if entries >= BIG else args.runs
                rows = [("review", data, "VESTRIK.COM"),
                        ("floor: the review of 1 entry", journal(1), "VESTRIK.COM"),
                        ("floor: the journal read in 16 KiB blocks", data, "READALL.COM"),
                        ("floor: read, scan for 1Ah and 07h", data, "READSCAN.COM"),
                        ("floor: read and scan, 1 entry", journal(1), "READSCAN.COM")]
                # Round after round of every row, so that the rows share the
                # machine's conditions as they come.
                jobs = [row for _ in range(runs) for row in rows]
                done = pool.map(lambda row: timed(dos_dir, row[1], cycles, row[2]), jobs)
                times: dict[str, list[float]] = {what: [] for what, _, _ in rows}
                for (what, _, _), seconds in zip(jobs, done):
                    times[what].append(seconds)
                for what, _, _ in rows:
                    print(f"{cycles:>12} {entries:>9,}  {what:<42} {spread(times[what])}", flush=True)
                median = {what: statistics.median(t) for what, t in times.items()}
                review, floor = median["review"], median["floor: read, scan for 1Ah and 07h"]
                beyond_review = review - median["floor: the review of 1 entry"]
                beyond_floor = floor - median["floor: read and scan, 1 entry"]
                print(f"{'':>12} {'':>9}  journal of {len(data):,} bytes; the review {review / floor:.2f} times "
                      f"the read-and-scan floor, beyond one entry {beyond_review:.3f} s against {beyond_floor:.3f} s "
                      f"({beyond_review / beyond_floor:.2f} times)", flush=True)


if __name__ == "__main__":
    main()
