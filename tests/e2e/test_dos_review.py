"""The journal review on DOS against the rule of its lines, for journals
the listing reads in many blocks: larger than 64 KiB (positions beyond 16
bits), with CR LF, lone LF and lone CR line ends, empty and long lines near
the end, a character 26 that ends the text before more lines, and a bell,
which has the journal listed line by line. VESTRIK.COM (empty password,
journalReview "1") lists the journal and waits for the second Enter, which
the key file lacks; the screen then is compared with the last 22 lines of
the text as a reader gets them line by line, each cut to 70 characters,
in rows 3 to 24 under the header, row 25 blank. Some journals put a line
end, a 26 or a bell at the end of the first piece the listing reads.
"""

from __future__ import annotations


from harness.arguments import parse_arguments
from harness.dosbox import run_dos
from harness.records import installation_files
from harness.checks import Checks
from harness.checks import require


def installation(journal: bytes) -> dict[str, bytes]:
    return installation_files(settings=("3", "1", "1", "9", "14", "5"), journal=journal)  # journalReview "1"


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


def entries(count: int) -> bytes:
    return b"".join(b" Montag der %d.%d.1996 um %2d:%02d Uhr     \r\n" % (1 + n % 28, 1 + n // 28 % 12, n // 60 % 24, n % 60)
                    for n in range(count))


# The pieces the listing reads a journal in on DOS (60 KiB), for the cases
# at the end of the first.
BLOCK = 0xF000


def filled(size: int) -> bytes:
    """Lines of 40 bytes (CR LF included) and a shorter last one, `size`
    bytes in all (at least 2)."""
    whole, rest = divmod(size, 40)
    lines = b"".join(b"%-38s\r\n" % (b"Zeile %d" % n) for n in range(whole))
    return lines + (b"r" * (rest - 2) + b"\r\n" if rest >= 2 else b"r" * rest)


def main() -> None:
    args = parse_arguments()
    require("journal review on DOS", "dosbox")
    dos_dir = args.dos_dir
    checks = Checks()
    tail = (b"lone LF\nlone CR\r\r\n\r\n" + b"L" * 100 + b"\r\n" + b"x" * 5000 + b"\r\n"
            + b"\n\rend without a line end")
    journals = {
        "70 KiB with every kind of line end near the end": entries(1800) + tail,
        "a 26 ends the text before more lines": entries(1800) + tail + b"\r\n\x1a" + entries(30),
        "the last line ends in a lone CR": entries(1800) + b"last\r",
        "a bell in an early line": entries(3) + b" Ton\x07ende\r\n" + entries(1800),
        "CR LF across the end of the first block": filled(BLOCK - 3) + b"QQ\r\nnext\r\n",
        "a lone CR last in the first block": filled(BLOCK - 2) + b"Q\rnext\r",
        "a 26 first in the second block": filled(BLOCK) + b"\x1a" + b"after\r\n" * 30,
        "a bell in the second block": filled(BLOCK) + b" Ton\x07ende\r\n" + entries(30),
        "a line across the first block's end, longer than the rest": filled(BLOCK - 40) + b"W" * 300 + b"\r\n",
    }
    runs = [(name, journal, []) for name, journal in journals.items()]
    # DOSBox's LOADFIX takes 540 KiB of the free memory first: the lock
    # then has about 90 KiB, too little for the piece above its own 64 KiB
    # that it reads in, and lists the journal line by line.
    runs.append(("with too little memory for large pieces", journals["70 KiB with every kind of line end near the end"],
                 ["LOADFIX -540"]))
    for name, journal, before in runs:
        r = run_dos(dos_dir / "VESTRIK.COM", files=installation(journal), keys=b"\r", timeout=60, before=before)
        if not checks.check(f"{name}: the review waits for Enter", r.screen is not None and r.keys_exhausted,
                            r.describe()):
            continue
        shown = [r.screen.row_text(row) for row in range(3, 25)]
        expected = [line[:70].replace(b"\x07", b"").decode("cp437").ljust(80) for line in lines_of(journal)[-22:]]
        checks.check(f"{name}: rows 3 to 24 hold the last 22 lines", shown == expected,
                     "\n".join(f"{row + 3:2} {s!r}\n   {e!r}" for row, (s, e) in enumerate(zip(shown, expected))
                               if s != e)[:2000])
        checks.check(f"{name}: the header above them, row 25 blank",
                     "Logbuch" in r.screen.row_text(1) and r.screen.row_text(25) == " " * 80, r.screen.text())
    checks.finish()


if __name__ == "__main__":
    main()
