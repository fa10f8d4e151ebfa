"""The DOS system services against the host's: files, environment, search.

SVCSEQ.COM (in DOSBox) and svcseq-host (on Linux) run the same sequence of
record-file, text-file, existence, environment and search operations in a
directory prepared alike; each writes REPORT.TXT with every result. The
reports and every file the runs leave must be equal byte for byte (names
without regard to case: DOS writes them in capitals). Then a few facts of
the DOS side alone: the expected report lines that show the rules (a
record cut short is 100, a 26 in the last 128 bytes cuts an appended file,
a directory does not count as a file, ...), the clock as faketime set it,
and keys: from a redirected file and from the keyboard.
"""

from __future__ import annotations

import os
import subprocess
import tempfile
from pathlib import Path

from harness.arguments import parse_arguments
from harness.dosbox import run_dos
from harness.records import short_string_record
from harness.checks import Checks
from harness.checks import require

FILES = {"SUBDIR/FOUND.DAT": b"x"}
DIRECTORIES = ["DIRONE/FOUND.DAT"]


def run_host(host_bin: Path) -> dict[str, bytes]:
    with tempfile.TemporaryDirectory() as scratch:
        root = Path(scratch)
        for name, data in FILES.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_bytes(data)
        for name in DIRECTORIES:
            (root / name).mkdir(parents=True, exist_ok=True)
        env = dict(os.environ, VTEST="Wert", VLIST="NONE:DIRONE:SUBDIR")
        subprocess.run([str(host_bin / "svcseq-host"), scratch], check=True, timeout=30, env=env)
        files = {}
        for base, _dirs, names in os.walk(root):
            for name in names:
                path = Path(base) / name
                files[path.relative_to(root).as_posix().upper()] = path.read_bytes()
        return files


def lines_of(report: bytes) -> list[str]:
    return report.decode("latin-1").split("\r\n")


def main() -> None:
    args = parse_arguments()
    require("DOS system services", "dosbox", args.dos_dir / "SVCSEQ.COM", args.host_bin / "svcseq-host")
    checks = Checks()
    dos_dir = args.dos_dir

    r = run_dos(dos_dir / "SVCSEQ.COM", files=FILES, directories=DIRECTORIES, keys=b"", timeout=30,
                env={"VTEST": "Wert", "VLIST": "NONE;DIRONE;SUBDIR"})
    checks.check("SVCSEQ.COM ends with ERRORLEVEL 0", r.errorlevel == 0, r.describe())
    dos_files = {name.upper(): data for name, data in r.files.items()}
    report = dos_files.get("REPORT.TXT", b"")
    checks.check("SVCSEQ.COM writes its report", len(report) > 0, r.describe())

    host_bin = args.host_bin
    host_files = run_host(host_bin)
    host_report = host_files.get("REPORT.TXT", b"")
    diff = [f"DOS  {a!r}\n     host {b!r}" for a, b in zip(lines_of(report), lines_of(host_report)) if a != b]
    checks.check("the DOS report equals the host's, line for line", report == host_report,
                 "\n     ".join(diff[:10]) or f"lengths {len(report)} / {len(host_report)}")
    for name in sorted(set(dos_files) | set(host_files)):
        if name == "REPORT.TXT":
            continue
        checks.check(f"{name}: the same bytes on DOS and on the host",
                     dos_files.get(name) == host_files.get(name),
                     f"DOS {dos_files.get(name)!r}\n     host {host_files.get(name)!r}")

    # The rules themselves, on the DOS side.
    lines = lines_of(report)
    expected_lines = [
        "read 0 [abc]", "read 100 []",                         # past the end of REC.DAT
        "at-end 1",                                             # after the cut at 6 bytes
        "open-missing 2", "open-no-path 3", "open-directory 1",
        "read-unopened 6", "close-again 6",
        "text-line 0 [eins]", "text-line 0 [zwei]", "text-line 0 [drei]",  # 4 characters kept
        "text-line 0 [a]", "text-line 0 [b]", "text-line 0 [c]", "text-line 0 [d]",
        "text-line 0 [last line withou]",
        "append-missing 2",
        "exists-file 1", "exists-lower-case 1", "exists-missing 0", "exists-directory 0",
        "environment [Wert]", "environment-missing []",
        "search [SUBDIR/FOUND.DAT]", "search-here [REC.DAT]", "search-missing []", "search-empty-list []",
    ]
    for wanted in expected_lines:
        checks.check(f"report line {wanted!r}", wanted in lines, "\n     ".join(lines[:80]))
    checks.check("REC.DAT overwritten and cut after its second record", dos_files.get("REC.DAT") == b"abcXYZ",
                 repr(dos_files.get("REC.DAT")))
    checks.check("T.TXT in CR LF lines", dos_files.get("T.TXT") == b"eins\r\nzwei\r\ndreizehn\r\n",
                 repr(dos_files.get("T.TXT")))
    checks.check("A1.TXT cut at its first 26, then appended", dos_files.get("A1.TXT") == b"Zeile\r\nneu\r\n",
                 repr(dos_files.get("A1.TXT")))
    a2 = dos_files.get("A2.TXT", b"")
    checks.check("A2.TXT: a 26 before the last 128 bytes is kept", len(a2) == 205 and a2[10] == 26
                 and a2.endswith(b"neu\r\n"), repr(a2[-20:]))
    a3 = dos_files.get("A3.TXT", b"")
    checks.check("A3.TXT: a 26 at the first of the last 128 bytes cuts there", a3[:72] == bytes(
        (ord("a") + i % 26) if i != 10 else ord("k") for i in range(72)) and a3[72:] == b"neu\r\n", repr(a3[60:]))
    checks.check("A4.TXT appended at its end", dos_files.get("A4.TXT") == b"ohne Endeneu\r\n",
                 repr(dos_files.get("A4.TXT")))

    # The clock as faketime sets it: date, day of the week, time.
    for clock, date, weekday in [("1996-06-05 08:05:00", (1996, 6, 5), 3), ("2000-02-29 13:59:05", (2000, 2, 29), 2),
                                 ("2026-12-31 22:00:00", (2026, 12, 31), 4)]:
        r = run_dos(dos_dir / "CLOCKREP.COM", keys=b"", clock=clock, timeout=30)
        text = r.file("CLOCK.TXT")
        numbers = [int(x) for x in text.split()] if text else []
        hour, minute, second = (int(x) for x in clock.split()[1].split(":"))
        ok = len(numbers) == 8 and tuple(numbers[:3]) == date and numbers[3] == weekday
        ok = ok and (numbers[4], numbers[5]) == (hour, minute) and second <= numbers[6] <= second + 50
        checks.check(f"DOS clock follows faketime at {clock}", ok, f"{numbers} ({r.describe()})")

    # The countdown's wait for the next second: the processor rests until
    # the next timer interrupt, and a new second is seen in its first tick
    # (at most 5 hundredths into it), on a 386 as on a fast machine, with no
    # second skipped.
    for cycles in ("3000", "max"):
        r = run_dos(dos_dir / "SECWAIT.COM", keys=b"", timeout=30, cycles=cycles)
        text = r.file("SECWAIT.TXT")
        numbers = [int(x) for x in text.split()] if text else []
        seconds, hundredths = numbers[0::2], numbers[1::2]
        ok = len(numbers) == 8 and all((b - a) % 60 == 1 for a, b in zip(seconds, seconds[1:]))
        ok = ok and all(h <= 5 for h in hundredths)
        checks.check(f"the wait for the next second ends in its first timer tick (cycles={cycles})", ok,
                     f"{numbers} ({r.describe()})")

    # Keys from a redirected file: once it has no more, VESTRIK.COM ends
    # with its own status instead of waiting for a key that cannot come.
    record = short_string_record

    installation = {"Vestrik.001": record(b"044", 255),  # the key "a"
                    "Vestrik.002": b"".join(record(t, 2) for t in [b"3", b"3", b"1", b"14", b"15", b"0"]),
                    "Vestrik.003": bytes([0x02, 0x30, 0x30, 0x02, 0x30, 0x30])}
    r = run_dos(dos_dir / "VESTRIK.COM", files=installation, keys=b"x\r", clock="1996-06-05 08:05:00",
                timeout=30)
    checks.check("key file used up after one wrong attempt: ERRORLEVEL 254", r.errorlevel == 254 and r.keys_exhausted,
                 r.describe())
    checks.check("the wrong attempt was journalled before the keys ran out", r.file("Vestrik.004") is not None,
                 r.describe())
    r = run_dos(dos_dir / "VESTRIK.COM", files=installation, keys=b"a\r", clock="1996-06-05 08:05:00", timeout=30)
    checks.check("the right key from the file grants access: ERRORLEVEL 0", r.errorlevel == 0, r.describe())

    # Keys from the keyboard: KEYSTUFF.COM puts them into the BIOS buffer
    # before the lock starts, without redirection. Ctrl-C and F1 are keys of
    # two failed attempts (no break ends the run), "a" then grants access.
    # DOS break checking, switched on before, is on again afterwards: the
    # lock runs inside the batch, and GETBRK (mov ax,3300h; int 21h;
    # mov al,dl; mov ah,4Ch; int 21h) reports the state as ERRORLEVEL.
    keystuff = (dos_dir / "KEYSTUFF.COM").read_bytes()
    helpers = {
        "KEYSTUFF.COM": keystuff,
        "VESTRIK.COM": (dos_dir / "VESTRIK.COM").read_bytes(),
        "SETBRK.COM": bytes([0xB8, 0x01, 0x33, 0xB2, 0x01, 0xCD, 0x21, 0xC3]),
    }
    with tempfile.TemporaryDirectory() as programs:
        getbrk = Path(programs) / "GETBRK.COM"
        getbrk.write_bytes(bytes([0xB8, 0x00, 0x33, 0xCD, 0x21, 0x88, 0xD0, 0xB4, 0x4C, 0xCD, 0x21]))
        (getbrk.parent / "SCRDUMP.COM").write_bytes((dos_dir / "SCRDUMP.COM").read_bytes())
        r = run_dos(getbrk, files=installation, keys=None, timeout=30, extra_files=helpers,
                    before=["d:\\SETBRK.COM", "d:\\KEYSTUFF.COM 2E03 1C0D 3B00 1C0D 1E61 1C0D", "d:\\VESTRIK.COM"])
    journal = r.file("Vestrik.004") or b""
    log = r.file("Logbuch.log") or b""
    checks.check("keyboard: Ctrl-C and F1 make two failed attempts, then the right key grants access",
                 journal.count(b"\r\n") == 2 and log.count(b"Falsches") == 2 and b"Richtiges" in log,
                 f"{journal!r}\n     {log!r}")
    checks.check("DOS break checking is as it was before the lock ran", r.errorlevel == 1, r.describe())

    # Ctrl-Break leaves a key 0 with scan code 0 in the BIOS buffer: the
    # lock reads it as the one character 3, as Ctrl-C, not as the two keys
    # of an extended key. The password "a" and 3 (codes 044 543); "a" comes
    # first, since DOSBox drops such a key at the head of the buffer when
    # the lock starts.
    ctrl_break = dict(installation, **{"Vestrik.001": record(b"044543", 255)})
    r = run_dos(dos_dir / "VESTRIK.COM", files=ctrl_break, keys=None, timeout=30,
                extra_files={"KEYSTUFF.COM": keystuff}, before=["d:\\KEYSTUFF.COM 1E61 0000 1C0D"])
    checks.check("keyboard: \"a\" and Ctrl-Break's key are the password \"a\" and 3: ERRORLEVEL 0",
                 r.errorlevel == 0, r.describe())

    checks.finish()


if __name__ == "__main__":
    main()
