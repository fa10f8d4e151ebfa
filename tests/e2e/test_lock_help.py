"""The lock's help and version, on both targets: `vestrik --help`,
`--version` (also -h, /? and -?) in a terminal and through a pipe, and
`VESTRIK /?` and `--version` in DOSBox, print their text and end with 0
without starting the lock: no file is written (not even the audit log of
an installation), nothing is drawn (no escape sequence on the host; the
screen DOSBox left stays), and the help fits a DOS screen; the host's
help says that it is the lock's Linux build, for trying and testing, that
locks no console and no account, and the DOS help does not. Any other
command line runs the lock, as before: in a directory without an
installation that is the installation check's message and status 2.
"""

from __future__ import annotations

import subprocess
from pathlib import Path

from harness import pty_host
from harness.dosbox import run_dos
from harness.arguments import parse_arguments
from harness.records import installation_files
from harness.checks import Checks

VERSION = "Vestrik 3.40"
COPYRIGHT = "Copyright (c) 2026 die Entwickler von Vestrik. Lizenz: MIT, ohne Gewähr."
HELP_FIRST_LINE = "Vestrik 3.40 - Zugangssperre beim Start des PCs"
INSTALL_MESSAGE = "Datei VESTRIK.001 nicht gefunden ! Installieren Sie Vestrik erneut."
HELP_WORDS = ("--help", "-h", "/?", "-?")
LINUX_BUILD = ("Dies ist die Linux-Fassung der Sperre, zum Ausprobieren und Testen; "
               "sie sperrt weder die Konsole noch ein Benutzerkonto.")
# Command lines that are no request: the lock runs.
NOT_REQUESTS = (("--hlep",), ("help",), ("--HELP",), ("--help", "--version"), ("--version", "x"), ("",))


def listing(directory: Path) -> dict[str, bytes]:
    return {p.name: p.read_bytes() for p in sorted(directory.iterdir())}


def fits_a_dos_screen(lines: list[str]) -> bool:
    """At most 24 lines (the prompt keeps the first on a 25-line screen)
    and at most 79 columns (80 would wrap into an empty line on DOS)."""
    return len(lines) <= 24 and all(len(line) <= 79 for line in lines)


def test_host(c: Checks, vestrik: Path) -> None:
    for word in HELP_WORDS + ("--version",):
        d = pty_host.scratch_directory()
        for name, data in installation_files().items():
            (d / name).write_bytes(data)
        before = listing(d)
        result = pty_host.HostRun(vestrik, d, args=(word,)).finish()
        lines = result.normal_lines
        c.check(f"host {word}: status 0", result.status == 0, f"{result.status} {result.stderr}")
        c.check(f"host {word}: no file written", listing(d) == before, str(sorted(listing(d))))
        c.check(f"host {word}: nothing drawn (no escape sequence)", b"\x1b" not in result.output,
                repr(result.output[:80]))
        c.check(f"host {word}: the terminal's modes as before", result.modes_restored)
        c.check(f"host {word}: nothing on standard error", result.stderr == "", result.stderr)
        if word == "--version":
            c.check("host --version: the version line and the copyright line alone", lines == [VERSION, COPYRIGHT],
                    str(lines))
        else:
            c.check(f"host {word}: the help with the version", lines[:1] == [HELP_FIRST_LINE], str(lines[:3]))
            c.check(f"host {word}: the help ends with the copyright line", lines[-1:] == [COPYRIGHT],
                    str(lines[-2:]))
            c.check(f"host {word}: the help fits a DOS screen", fits_a_dos_screen(lines),
                    f"{len(lines)} lines, widest {max(map(len, lines), default=0)}")

    piped = subprocess.run([str(vestrik), "--help"], capture_output=True, stdin=subprocess.DEVNULL, timeout=10,
                           env=pty_host.environment())
    text = piped.stdout.decode("utf-8", "replace")
    c.check("host --help into a pipe: status 0, UTF-8 text with LF line ends",
            piped.returncode == 0 and text.startswith(HELP_FIRST_LINE + "\n") and "Paßwort" in text
            and "\r" not in text, repr(text[:120]))
    c.check("host --help names the programs and the exit statuses",
            all(s in text for s in ("vestrik --help", "vestrik-setup --help", " 0 ", " 2 ", "250")), text)
    flat = " ".join(text.split())
    c.check("host --help says it is the lock's Linux build, for trying and testing, locking no console or account",
            LINUX_BUILD in flat, text)

    for words in NOT_REQUESTS:
        d = pty_host.scratch_directory()
        result = pty_host.HostRun(vestrik, d, args=words).finish()
        c.check(f"host {' '.join(repr(w) for w in words)}: the lock runs (installation check, status 2)",
                result.status == 2 and result.normal_lines == [INSTALL_MESSAGE],
                f"{result.status} {result.normal_lines[:3]}")


def test_dos(c: Checks, dos_dir: Path) -> None:
    com = dos_dir / "VESTRIK.COM"
    shown = run_dos(com, files=installation_files(), args="/?", keys=None)
    c.check("DOS /?: ERRORLEVEL 0", shown.errorlevel == 0, shown.describe())
    c.check("DOS /?: no file written", shown.files == installation_files(), str(sorted(shown.files)))
    rows = [shown.screen.row_text(r).rstrip() for r in range(1, 26)] if shown.screen else []
    c.check("DOS /?: the help is on the screen", HELP_FIRST_LINE in rows, "\n".join(rows))
    first = rows.index(HELP_FIRST_LINE) + 1 if HELP_FIRST_LINE in rows else 26
    c.check("DOS /?: the screen DOSBox left is still there (nothing cleared)",
            shown.screen is not None and shown.screen.contains("HAVE FUN!"), "\n".join(rows))
    c.check("DOS /?: the help is plain light grey text (nothing drawn in colour)",
            first <= 25 and all(shown.screen.attr(col, row) == 0x07
                                for row in range(first, 26) for col in range(1, 81)))

    redirected = run_dos(com, files={}, args="/? > C:\\HELP.TXT", keys=None)
    data = redirected.files.get("HELP.TXT", b"")
    lines = data.split(b"\r\n")
    c.check("DOS /? > FILE: ERRORLEVEL 0, only the help file written",
            redirected.errorlevel == 0 and list(redirected.files) == ["HELP.TXT"], redirected.describe())
    c.check("DOS /? > FILE: CR LF lines in code page 437",
            data.endswith(b"\r\n") and b"\n" not in data.replace(b"\r\n", b"") and b"Pa\xe1wort" in data,
            repr(data[:120]))
    text_lines = [line.decode("cp437") for line in lines[:-1]]
    c.check("DOS /?: the help fits a DOS screen", fits_a_dos_screen(text_lines),
            f"{len(text_lines)} lines, widest {max(map(len, text_lines), default=0)}")
    c.check("DOS /?: ends with the copyright line", text_lines[-1:] == [COPYRIGHT], str(text_lines[-2:]))
    c.check("DOS /? is the lock itself: no word of the Linux build", "Linux" not in "\n".join(text_lines),
            "\n".join(text_lines))
    c.check("DOS /? names VESTRIK /? and VSETUP /?",
            any("VESTRIK /?" in line for line in text_lines) and any("VSETUP /?" in line for line in text_lines),
            "\n".join(text_lines))

    version = run_dos(com, files={}, args="--version > C:\\V.TXT", keys=None)
    c.check("DOS --version: ERRORLEVEL 0, the version line and the copyright line in code page 437",
            version.errorlevel == 0
            and version.files.get("V.TXT") == (VERSION + "\r\n" + COPYRIGHT + "\r\n").encode("cp437"),
            version.describe() + repr(version.files.get("V.TXT")))

    for args in ("/H", "/? X"):
        ran = run_dos(com, files={}, args=args, keys=None)
        c.check(f"DOS {args!r}: the lock runs (installation check, ERRORLEVEL 2)",
                ran.errorlevel == 2 and ran.screen is not None and ran.screen.contains(INSTALL_MESSAGE),
                ran.describe())


def main() -> None:
    args = parse_arguments()
    c = Checks()
    test_host(c, args.host_bin / "vestrik")
    if c.need("VESTRIK.COM's help in DOSBox", "dosbox"):
        test_dos(c, args.dos_dir)
    c.finish()


if __name__ == "__main__":
    main()
