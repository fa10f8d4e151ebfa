"""The journal review on DOS against reading the journal line by line, on
journals of every shape, in DOSBox and on the FreeDOS PC.

VESTRIK.COM (empty password, journalReview "1" unless a row says "2") is
given the journal and two Enters: the password, then the confirmation the
review waits for. Each journal is reviewed three ways, through MEMLEFT.COM:
with the memory DOS gives (the lock reads the journal in 60 KiB blocks),
with 4 KiB beyond its segment (4 KiB blocks) and with none (it reads line
by line: the reference); BLOCKREP.COM, run the same three ways, says that
the lock has those blocks. SCREC.COM records the screen at every showing
(each bell, each key read, the end): the two ways with a block must give
the reference's screens in the same order, its ending and its journal
afterwards. The reference is held to the rule of the lines: at the wait
rows 3 to 24 hold the last 22 lines of the text as a reader gets them line
by line (up to the first 26; CR LF, LF or CR end a line), each cut to 70
characters, under the header, row 25 blank, and after the confirmation the
journal is empty.

The journals: small versions of the shapes of bench/dos_review.py (the
lock's lines with a bell first, in the middle, last; a single long line;
long lines; a 26 with more after it; every kind of line end in turn), and
journals with a line end, a 26 or a bell at the end of the first 60 KiB
block. In DOSBox each run is a DOSBox of its own; the FreeDOS PC runs them
all in one boot from its hard disk.
"""

from __future__ import annotations

import random
import tempfile
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

from harness import freedos
from harness.arguments import parse_arguments
from harness.checks import Checks, require
from harness.dosbox import run_dos
from harness.records import installation_files
from harness.screens import DUMP_BYTES, distinct, screen_diff, screen_from_dump

# The pieces the lock reads a journal in with all its memory (60 KiB).
BLOCK = 0xF000
KEYS = b"\r\r"
# Every run starts at the same time, so that the headers' date lines agree.
CLOCK = "1996-06-05 08:05:00"
# (what, MEMLEFT's KiB or None for all the memory, the block BLOCKREP must report)
WAYS = (("60 KiB blocks", None, 61440), ("4 KiB blocks", 4, 4096), ("line by line", 0, 0))
REFERENCE = "line by line"


def lines_of(text: bytes) -> list[bytes]:
    """The lines a reader gets: up to the first 26; CR LF, LF or CR end a
    line; a last line without a line end counts."""
    mark = text.find(b"\x1a")
    if mark >= 0:
        text = text[:mark]
    lines, line, i = [], bytearray(), 0
    while i < len(text):
        c = text[i]
        i += 1
        if c in (10, 13):
            lines.append(bytes(line))
            line = bytearray()
            if c == 13 and i < len(text) and text[i] == 10:
                i += 1
        else:
            line.append(c)
    if line:
        lines.append(bytes(line))
    return lines


def entry_lines(count: int) -> list[bytes]:
    return [b" Montag der %d.%d.1996 um %2d:%02d Uhr     " % (1 + n % 28, 1 + n // 28 % 12, n // 60 % 24, n % 60)
            for n in range(count)]


def entries(count: int, ends: tuple[bytes, ...] = (b"\r\n",)) -> bytes:
    return b"".join(line + ends[n % len(ends)] for n, line in enumerate(entry_lines(count)))


def with_bell(count: int, at: int) -> bytes:
    lines = entry_lines(count)
    lines[at] = b"\x07" + lines[at][1:]
    return b"".join(line + b"\r\n" for line in lines)


def filled(size: int) -> bytes:
    """Lines of 40 bytes (CR LF included) and a shorter last one, `size`
    bytes in all (at least 2)."""
    whole, rest = divmod(size, 40)
    lines = b"".join(b"%-38s\r\n" % (b"Zeile %d" % n) for n in range(whole))
    return lines + (b"r" * (rest - 2) + b"\r\n" if rest >= 2 else b"r" * rest)


TAIL = (b"lone LF\nlone CR\r\r\n\r\n" + b"L" * 100 + b"\r\n" + b"x" * 5000 + b"\r\n" + b"\n\rend without a line end")
# (what, journal, journalReview)
JOURNALS = [
    ("100 entries", entries(100), "1"),
    ("1,900 entries (two blocks of 60 KiB)", entries(1900), "1"),
    ("1,900 entries, a bell in the first line", with_bell(1900, 0), "1"),
    ("1,900 entries, a bell in the middle line", with_bell(1900, 950), "1"),
    ("1,900 entries, a bell in the last line", with_bell(1900, 1899), "1"),
    ("a 70 KB line", b"x" * 70_000, "1"),
    ("a 70 KB line and its line end", b"x" * 70_000 + b"\r\n", "1"),
    ("400 lines of 200 characters", b"".join(b"%-200d\r\n" % n for n in range(400)), "1"),
    ("100 entries, 1Ah, 70 KB of anything", entries(100) + b"\x1a" + random.Random(1).randbytes(70_000), "1"),
    ("1,900 entries, CR LF, LF, CR in turn", entries(1900, (b"\r\n", b"\n", b"\r")), "1"),
    ("every kind of line end near the end", entries(1800) + TAIL, "1"),
    ("a 26 ends the text before more lines", entries(1800) + TAIL + b"\r\n\x1a" + entries(30), "1"),
    ("the last line ends in a lone CR", entries(1800) + b"last\r", "1"),
    ("CR LF across the end of the first block", filled(BLOCK - 3) + b"QQ\r\nnext\r\n", "1"),
    ("a lone CR last in the first block", filled(BLOCK - 2) + b"Q\rnext\r", "1"),
    ("a 26 first in the second block", filled(BLOCK) + b"\x1a" + b"after\r\n" * 30, "1"),
    ("a bell in the second block", filled(BLOCK) + b" Ton\x07ende\r\n" + entries(30), "1"),
    ("a line across the first block's end, longer than the rest", filled(BLOCK - 40) + b"W" * 300 + b"\r\n", "1"),
    ("bells close together, one past column 70",
     entries(40) + b"a\x07b\x07\r\n\x07\r\n" + b"y" * 75 + b"\x07\r\n" + entries(30), "1"),
    ("a bell in a line longer than a block", entries(30) + b"\x07" + b"z" * 70_000 + b"\r\n" + entries(5), "1"),
    ("the last line empty (no entries), journalReview 2", entries(30) + b"\r\n", "2"),
    ("the last line empty (no entries), journalReview 1", entries(30) + b"\r\n", "1"),
]


def installation(journal: bytes, review: str) -> dict[str, bytes]:
    return installation_files(settings=("3", review, "1", "9", "14", "5"), journal=journal)


class Run:
    """What one review left: its ending, its screens in order, the journal."""

    def __init__(self, ending: str, dumps: list[bytes], journal: bytes | None):
        recorded = sorted((screen_from_dump(d) for d in dumps if len(d) == DUMP_BYTES), key=lambda d: d[2])
        self.ending = ending
        self.screens = distinct([s for s, _, _ in recorded])
        self.at_keys = [s for s, kind, _ in recorded if kind == "K"]
        self.journal = journal


def on_dosbox(dos_dir: Path, journal: bytes, review: str, kib: int | None) -> Run:
    lock = "D:\\VESTRIK.COM" if kib is None else f"D:\\MEMLEFT.COM {kib} D:\\VESTRIK.COM"
    r = run_dos(dos_dir / "SCREC.COM", files=installation(journal, review), keys=KEYS, args="C:\\SCREC " + lock,
                extra_files={name: (dos_dir / name).read_bytes() for name in ("VESTRIK.COM", "MEMLEFT.COM")},
                clock=CLOCK, timeout=180)
    ending = "timeout" if r.timed_out else f"exit {r.errorlevel}"
    return Run(ending, [d for n, d in r.files.items() if n.upper().startswith("SCREC/")], r.files.get("Vestrik.004"))


def block_on_dosbox(dos_dir: Path, kib: int | None) -> str:
    extra = {name: (dos_dir / name).read_bytes() for name in ("BLOCKREP.COM", "MEMLEFT.COM")}
    if kib is None:
        r = run_dos(dos_dir / "BLOCKREP.COM", extra_files=extra, timeout=60)
    else:
        r = run_dos(dos_dir / "MEMLEFT.COM", args=f"{kib} D:\\BLOCKREP.COM", extra_files=extra, timeout=60)
    return (r.file("BLOCK.TXT") or b"").decode("ascii", "replace").strip()


DONE = "REVIEW-TABLE-DONE"


def on_freedos(dos_dir: Path, cases: list[tuple[str, bytes, str, int | None]]) -> tuple[list[Run], list[str]]:
    """Every case in one boot: case i in C:\\V\\Ri, its recordings in C:\\V\\Si;
    then BLOCKREP the three ways in C:\\V\\Bj. The runs and the blocks."""
    files = {f"T/{name}": (dos_dir / name).read_bytes()
             for name in ("SCREC.COM", "MEMLEFT.COM", "VESTRIK.COM", "BLOCKREP.COM")}
    files["T/KEYS.TXT"] = KEYS
    lines = ["@ECHO OFF", "C:"]
    for i, (_, journal, review, kib) in enumerate(cases):
        files.update({f"R{i}/{name}": data for name, data in installation(journal, review).items()})
        lock = "C:\\V\\T\\VESTRIK.COM" if kib is None else f"C:\\V\\T\\MEMLEFT.COM {kib} C:\\V\\T\\VESTRIK.COM"
        lines += [f"CD \\V\\R{i}", "TIME " + CLOCK.split()[1], f"C:\\V\\T\\SCREC.COM C:\\V\\S{i} {lock} < C:\\V\\T\\KEYS.TXT",
                  # (a redirection would make its file whatever the level)
                  f"IF ERRORLEVEL 1 COPY C:\\V\\T\\KEYS.TXT C:\\V\\R{i}\\FAILED.TXT"]
    for j, (_, kib, _) in enumerate(WAYS):
        files[f"B{j}/KEEP.TXT"] = b""
        lines += [f"CD \\V\\B{j}", "C:\\V\\T\\BLOCKREP.COM" if kib is None else f"C:\\V\\T\\MEMLEFT.COM {kib} C:\\V\\T\\BLOCKREP.COM"]
    lines += ["ECHO " + DONE, ""]
    with tempfile.TemporaryDirectory(prefix="vestrik-fd-review-") as scratch:
        drive = freedos.hard_disk(Path(scratch) / "hd.img", files, folder="V")
        floppy = freedos.Floppy.from_image(Path(scratch) / "a.img")
        floppy.put({"AUTOEXEC.BAT": "\r\n".join(lines).encode("ascii")})
        pc = freedos.PC(floppy, clock=CLOCK, extra=freedos.hard_disk_option(Path(scratch) / "hd.img"))
        try:
            pc.wait_for_text(DONE, timeout=600)
        finally:
            pc.power_off()
        tree = freedos.hard_disk_tree(drive, "V")
    runs = []
    for i in range(len(cases)):
        dumps = [data for name, data in tree.items() if name.startswith(f"S{i}/")]
        runs.append(Run("exit 1 or more" if f"R{i}/FAILED.TXT" in tree else "exit 0", dumps, tree.get(f"R{i}/VESTRIK.004")))
    blocks = [(tree.get(f"B{j}/BLOCK.TXT") or b"").decode("ascii", "replace").strip() for j in range(len(WAYS))]
    return runs, blocks


def compare(c: Checks, where: str, what: str, journal: bytes, runs: dict[str, Run]) -> None:
    reference = runs[REFERENCE]
    lines = lines_of(journal)
    has_entries = bool(lines) and lines[-1] != b""
    if has_entries:
        shown = reference.at_keys[-1] if len(reference.at_keys) >= 2 else None
        last = lines[-22:]
        expected = [" " * 80] * (22 - len(last)) + [line[:70].replace(b"\x07", b"").decode("cp437").ljust(80) for line in last]
        rows = [shown.row_text(row) for row in range(3, 25)] if shown else []
        c.check(f"{where}, {what}, line by line: rows 3 to 24 hold the last 22 lines at the wait, row 25 blank",
                rows == expected and shown.row_text(25) == " " * 80 and "Logbuch" in shown.row_text(1),
                shown.text() if shown else "no screen at the second key read")
        c.check(f"{where}, {what}, line by line: the journal is empty after Enter",
                reference.journal == b"" and reference.ending == "exit 0", f"{reference.ending}, {reference.journal!r:.80}")
    for way, run in runs.items():
        if way == REFERENCE:
            continue
        same = len(run.screens) == len(reference.screens) and all(
            not screen_diff(a, b, (way, REFERENCE)) for a, b in zip(run.screens, reference.screens))
        detail = f"{len(run.screens)} screens against {len(reference.screens)}"
        for a, b in zip(run.screens, reference.screens):
            diff = screen_diff(a, b, (way, REFERENCE))
            if diff:
                detail += "\n" + diff
                break
        c.check(f"{where}, {what}, {way}: the screens of reading line by line, in order", same, detail[:3000])
        c.check(f"{where}, {what}, {way}: its ending and journal afterwards",
                run.ending == reference.ending and run.journal == reference.journal,
                f"{run.ending} / {reference.ending}; journal {run.journal!r:.60} / {reference.journal!r:.60}")


def main() -> None:
    args = parse_arguments()
    require("journal review on DOS", "dosbox")
    dos_dir = args.dos_dir
    c = Checks()
    cases = [(what, journal, review, kib) for what, journal, review in JOURNALS for _, kib, _ in WAYS]

    with ThreadPoolExecutor(8) as pool:
        blocks = list(pool.map(lambda way: block_on_dosbox(dos_dir, way[1]), WAYS))
        done = list(pool.map(lambda case: on_dosbox(dos_dir, case[1], case[2], case[3]), cases))
    for (way, _, size), got in zip(WAYS, blocks):
        c.check(f"DOSBox: with {way} the lock has a block of {size} bytes", got == str(size), got)
    for n, (what, journal, _) in enumerate(JOURNALS):
        c.check(f"DOSBox, {what}: reviewed every way", all(r.screens for r in done[n * 3:n * 3 + 3]))
        compare(c, "DOSBox", what, journal, {way: run for (way, _, _), run in zip(WAYS, done[n * 3:n * 3 + 3])})

    require("journal review on the FreeDOS PC", "freedos")
    runs, blocks = on_freedos(dos_dir, cases)
    for (way, _, size), got in zip(WAYS, blocks):
        c.check(f"FreeDOS PC: with {way} the lock has a block of {size} bytes", got == str(size), got)
    for n, (what, journal, _) in enumerate(JOURNALS):
        compare(c, "FreeDOS PC", what, journal, {way: run for (way, _, _), run in zip(WAYS, runs[n * 3:n * 3 + 3])})
    c.finish()


if __name__ == "__main__":
    main()
