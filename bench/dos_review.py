#!/usr/bin/env python3
"""The journal review on DOS, in DOSBox at a fixed cycle count, on journals
of every shape, against its floor.

The review: VESTRIK.COM with an empty password and journalReview "1" is
given a journal and the key Enter; it lists the journal, draws the header
and waits for a second Enter, which the key file does not hold, so the run
ends there. TICKREP.COM takes the BIOS tick count and the timer's count
within the tick just before and just after the run, inside the emulated
machine (to the timer's clock, under a microsecond). The figure is that
time, from the program's start to the header.

The floor: READSCAN.COM, timed the same way on the same journal. Whatever
the review does, it must look at every byte of the text, up to the first
end-of-text mark 1Ah, for that mark and for the bell 07h (a bell among a
line's first 70 characters has the screen shown at that line), and need
look at nothing after the mark. READSCAN reads the journal from its start
in the review's blocks (60 KiB, the largest piece DOS reads in one call and
what the review reads in) up to the block with the first 1Ah, and makes
one REPNE SCASB pass over each block for the mark and one over the bytes
before it for the bell: nothing that reads the file through DOS and looks
at those bytes does less. (It draws nothing: the review's 26 lines and
header are in its figure and not in the floor's.)

The ratios: the review's time over the floor's (the totals), and (review
minus the review of an empty journal) over (floor minus the floor on an
empty journal): the empty journal takes away what both spend whatever the
journal (the program's start, the password, the header, opening the file),
so the second ratio compares what each spends on the journal itself.

Shapes: journals of the lock's own lines (10,000, 100,000 and 1,000,000
entries), the same with one bell in the first line, in the middle one and
in the last; a single line of 1 MB and of 10 MB, with and without a line
end; 20,000 lines of 200 characters; 100,000 entries, a 1Ah and 10 MB of
anything after it; 100,000 entries whose line ends go CR LF, LF, CR in
turn. --small adds the review with little memory: MEMLEFT.COM leaves it 4
KiB beyond its 64 KiB segment (a 4 KiB block) or none (then it reads line
by line, through its text file's buffer of 128 bytes), on the 10,000
entries with and without a bell, beside READSCAN with the same memory
(which then reads in the same block, or in pieces of that buffer).

--before-dos-dir names an earlier build whose review is timed as well, on
--before-shapes (by default the lock's lines without and with a bell in
the middle, at 10,000 and 100,000 entries, and the 1 MB line), beside the
same floor.

At a fixed cycle count DOSBox charges each DOS read call about 0.8 ms
whatever its size, and a long string instruction (a REPNE SCASB over
thousands of bytes) about what is left of its millisecond: these figures
count calls more than bytes. The emulated time does not depend on how busy
the machine is, so the runs give the same figure each time (--runs 3 by
default; the rows' runs go out interleaved, several DOSBox at once).
Printed: min, median, max in seconds, and the ratios of the medians.

    PYTHONPATH=tests/e2e python3 bench/dos_review.py [--dos-dir build/dos] [--cycles "fixed 3000"] [--runs 3]
                                [--shapes NAME ...] [--small] [--jobs N]
                                [--before-dos-dir OLD/build/dos [--before-shapes NAME ...]]
"""

from __future__ import annotations

import os
import random
import statistics
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

from harness.dosbox import run_dos
from harness.records import installation_files
from harness.arguments import argument_parser
from harness.checks import require

PIT_HZ = 1193182
WEEKDAYS = ("Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag")


def entry_lines(entries: int) -> list[bytes]:
    """The lines the lock writes, without their line ends."""
    return [(" %s der %d.%d.1996 um %2d:%02d Uhr     "
             % (WEEKDAYS[n % 7], 1 + n % 28, 1 + n // 28 % 12, n // 60 % 24, n % 60)).encode("ascii")
            for n in range(entries)]


def journal(entries: int) -> bytes:
    return b"".join(line + b"\r\n" for line in entry_lines(entries))


def with_bell(entries: int, where: str) -> bytes:
    lines = entry_lines(entries)
    at = {"first": 0, "middle": entries // 2, "last": entries - 1}[where]
    lines[at] = b"\x07" + lines[at][1:]
    return b"".join(line + b"\r\n" for line in lines)


def mixed_line_ends(entries: int) -> bytes:
    ends = (b"\r\n", b"\n", b"\r")
    return b"".join(line + ends[n % 3] for n, line in enumerate(entry_lines(entries)))


def anything(size: int) -> bytes:
    return random.Random(size).randbytes(size)


MB = 1_000_000
SHAPES = {
    "10,000 entries": lambda: journal(10_000),
    "100,000 entries": lambda: journal(100_000),
    "1,000,000 entries": lambda: journal(1_000_000),
    **{f"{n:,} entries, a bell in the {where} line": (lambda n=n, where=where: with_bell(n, where))
       for n in (10_000, 100_000, 1_000_000) for where in ("first", "middle", "last")},
    "a 1 MB line": lambda: b"x" * MB,
    "a 1 MB line and its line end": lambda: b"x" * MB + b"\r\n",
    "a 10 MB line": lambda: b"x" * (10 * MB),
    "a 10 MB line and its line end": lambda: b"x" * (10 * MB) + b"\r\n",
    "20,000 lines of 200 characters": lambda: b"".join(b"%-200d\r\n" % n for n in range(20_000)),
    "100,000 entries, 1Ah, 10 MB of anything": lambda: journal(100_000) + b"\x1a" + anything(10 * MB),
    "100,000 entries, CR LF, LF, CR in turn": lambda: mixed_line_ends(100_000),
}
SMALL_SHAPES = ("10,000 entries", "10,000 entries, a bell in the middle line")


def installation(journal_bytes: bytes) -> dict[str, bytes]:
    # journalReview "1": the journal is always shown
    return installation_files(settings=("3", "1", "1", "9", "14", "5"), journal=journal_bytes)


def timed(dos_dir: Path, journal_bytes: bytes, cycles: str, program: str, memory: int | None,
          program_dir: Path | None = None) -> float:
    """Seconds between the two tick counts around `program` (emulated time),
    run with `memory` KiB beyond its segment (MEMLEFT.COM) or with all; the
    program from `program_dir` when given, the helpers from dos_dir."""
    files = installation(journal_bytes)
    line = "d:\\" + program + (" < d:\\KEYS.TXT" if program == "VESTRIK.COM" else "")
    extra = {program: ((program_dir or dos_dir) / program).read_bytes()}
    if memory is not None:
        line = f"d:\\MEMLEFT.COM {memory} " + line
        extra["MEMLEFT.COM"] = (dos_dir / "MEMLEFT.COM").read_bytes()
    r = run_dos(dos_dir / "TICKREP.COM", files=files, keys=b"\r", before=["d:\\TICKREP.COM", line],
                extra_files=extra, cycles=cycles, timeout=600 + len(journal_bytes) / 2000)
    ticks = r.file("TICKS.TXT")
    if ticks is None or r.timed_out:
        raise SystemExit(r.describe() + "\n" + r.output[-500:])
    if r.file("Vestrik.004") != journal_bytes:
        raise SystemExit("the journal changed although no second Enter came")
    if program == "VESTRIK.COM" and r.file("Logbuch.log") is None:
        raise SystemExit("the lock did not get to the review: " + r.describe())
    (t1, c1), (t2, c2) = (tuple(int(x) for x in line.split()) for line in ticks.splitlines())
    return ((t2 - t1) * 65536 + c2 - c1) / PIT_HZ


def main() -> None:
    parser = argument_parser()
    parser.add_argument("--cycles", default="fixed 3000")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--shapes", nargs="*", default=list(SHAPES))
    parser.add_argument("--small", action="store_true")
    parser.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) // 2))
    parser.add_argument("--before-dos-dir", type=Path)
    parser.add_argument("--before-shapes", nargs="*", default=[
        "10,000 entries", "10,000 entries, a bell in the middle line", "100,000 entries",
        "100,000 entries, a bell in the middle line", "a 1 MB line"])
    args = parser.parse_args()
    require("review benchmark", "dosbox")
    before = args.before_shapes if args.before_dos_dir else []
    unknown = [s for s in args.shapes + before if s not in SHAPES]
    if unknown:
        raise SystemExit(f"no such shape: {unknown}; the shapes: {list(SHAPES)}")
    # (shape, memory): None is all the memory DOS gives, a number the KiB
    # MEMLEFT leaves beyond the segment.
    cases = [(shape, None) for shape in args.shapes]
    if args.small:
        cases += [(shape, kib) for kib in (4, 0) for shape in SMALL_SHAPES]
    data = {shape: SHAPES[shape]() for shape in {s for s, _ in cases} | set(before)}
    data["empty"] = b""
    memories = sorted({m for _, m in cases}, key=lambda m: -1 if m is None else m)
    rows = [(shape, memory, program) for shape, memory in [("empty", m) for m in memories] + cases
            for program in ("VESTRIK.COM", "READSCAN.COM")]
    if before:
        rows += [(shape, None, "before") for shape in ["empty"] + before]
        rows += [(shape, None, "READSCAN.COM") for shape in before if (shape, None) not in cases]
    # Round after round of every row, so that the rows share the machine's
    # conditions as they come.
    jobs = [row for _ in range(args.runs) for row in rows]
    print(f"journal review on DOS in DOSBox, cycles={args.cycles}: program start to the header, emulated seconds "
          f"(timer clock), {args.runs} runs each")
    with ThreadPoolExecutor(args.jobs) as pool:
        done = list(pool.map(lambda row: timed(args.dos_dir, data[row[0]], args.cycles, row[2], row[1])
                             if row[2] != "before" else
                             timed(args.dos_dir, data[row[0]], args.cycles, "VESTRIK.COM", None, args.before_dos_dir),
                             jobs))
    times: dict[tuple, list[float]] = {}
    for row, seconds in zip(jobs, done):
        times.setdefault(row, []).append(seconds)
    median = {row: statistics.median(t) for row, t in times.items()}

    def spread(row: tuple) -> str:
        t = sorted(times[row])
        return f"{t[0]:.3f} {statistics.median(t):.3f} {t[-1]:.3f}"

    print(f"{'journal':<46} {'memory':>9} {'bytes':>11}  {'review min/median/max':>21}  {'floor min/median/max':>21}"
          f"  {'total':>5}  {'beyond empty':>12}")
    worst = 0.0
    for shape, memory in [("empty", m) for m in memories] + cases:
        review, floor = (shape, memory, "VESTRIK.COM"), (shape, memory, "READSCAN.COM")
        where = "all" if memory is None else f"{memory} KiB"
        line = (f"{shape:<46} {where:>9} {len(data[shape]):>11,}  {spread(review):>21}  {spread(floor):>21}"
                f"  {median[review] / median[floor]:>5.2f}")
        if shape != "empty":
            base_review, base_floor = ("empty", memory, "VESTRIK.COM"), ("empty", memory, "READSCAN.COM")
            beyond = (median[review] - median[base_review]) / (median[floor] - median[base_floor])
            line += f"  {beyond:>12.2f}"
            if memory is None:
                worst = max(worst, beyond)
        print(line, flush=True)
    print(f"the review beyond an empty journal, against the floor beyond it: at most {worst:.2f} times "
          "(with all the memory)")
    if before:
        print(f"the review of {args.before_dos_dir}:")
        for shape in before:
            old, floor = (shape, None, "before"), (shape, None, "READSCAN.COM")
            beyond = ((median[old] - median[("empty", None, "before")])
                      / (median[floor] - median[("empty", None, "READSCAN.COM")]))
            now = median.get((shape, None, "VESTRIK.COM"))
            print(f"{shape:<46} {len(data[shape]):>11,}  {spread(old):>21}  {spread(floor):>21}"
                  f"  {median[old] / median[floor]:>5.2f}  {beyond:>12.2f}"
                  + (f"  (this build {median[old] / now:.1f} times as fast)" if now else ""), flush=True)


if __name__ == "__main__":
    main()
