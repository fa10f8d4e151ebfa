"""The configuration tool on Linux, end to end: build/host/bin/vestrik-setup
writes the three files byte for byte, refuses wrong options and passwords
without writing anything, shows an installation without its password,
keeps the old files when writing fails part-way, asks for the password at
a terminal without echo, and the lock (build/host/bin/vestrik) accepts the
password it wrote.

The expected password files are written out from the key codes (a 97 "044",
b 98 "5940", c 99 "6480", Ü 154 "776", x 120 "760", ß 225 "623", F1 = 0 "904" and 59
"496"), so that a change of the key table fails here too.
"""

from __future__ import annotations

import contextlib
import os
import shutil
import signal
import tempfile
import time
from pathlib import Path

from harness import pty_host
from harness.checks import Checks
from harness.file_systems import immutable
from harness.records import change_mark, password_file, settings_file
from harness.setup_tool import WORK_FILES, Tool, concurrent_rounds, files_of, kill_rounds, names_in
from harness.arguments import parse_arguments

ABC = b"04459406480"
DEFAULT_SETTINGS = bytes([1, 0x33, 0, 1, 0x31, 0, 1, 0x31, 0, 1, 0x39, 0, 2, 0x31, 0x34, 0, 0, 0])
DEFAULT_LOCKOUT = bytes([2, 0x30, 0x35, 2, 0x30, 0x30])
NOT_A_DIRECTORY = ('"{}" ist eine Datei, kein Verzeichnis: --dir nennt das Verzeichnis, in dem Vestrik.001, '
                   "Vestrik.002 und Vestrik.003 liegen.")



# --- the files written ---------------------------------------------------------------


def test_bytes(c: Checks, tool: Tool, scratch: Path) -> None:
    cases = [
        ("defaults", [], b"abc\n", password_file(ABC), DEFAULT_SETTINGS, DEFAULT_LOCKOUT),
        ("every option", ["--attempts", "2", "--review", "entries", "--echo", "character",
                          "--banner-color", "4", "--prompt-color=15", "--lockout", "12"],
         b"abc\n", password_file(ABC),
         settings_file(b"2", b"2", b"2", b"4", b"15", b""), bytes([2, 0x31, 0x32, 2, 0x30, 0x30])),
        ("other values", ["--attempts", "1", "--review", "never", "--echo", "none",
                          "--banner-color", "15", "--prompt-color", "1", "--lockout", "0"],
         b"abc\r\n", password_file(ABC),
         settings_file(b"1", b"3", b"0", b"15", b"1", b""), bytes([2, 0x30, 0x30, 2, 0x30, 0x30])),
        ("UTF-8 line", [], "Üxß\n".encode("utf-8"), password_file(b"776760623"),
         DEFAULT_SETTINGS, DEFAULT_LOCKOUT),
        ("F1 as bytes 0 and 59", [], b"\x00;a\n", password_file(b"904496044"),
         DEFAULT_SETTINGS, DEFAULT_LOCKOUT),
        ("empty password", ["--empty-password"], b"\n", password_file(b""), DEFAULT_SETTINGS, DEFAULT_LOCKOUT),
        ("21 keys", [], b"b" * 21 + b"\n", password_file(b"5940" * 21), DEFAULT_SETTINGS, DEFAULT_LOCKOUT),
    ]
    for name, args, line, f1, f2, f3 in cases:
        d = Path(tempfile.mkdtemp(dir=scratch))
        rc, out, err = tool.run(["--password-stdin"] + args, d, line)
        got = files_of(d)
        c.check(f"bytes, {name}: exit 0", rc == 0, err)
        c.check(f"bytes, {name}: Vestrik.001", got.get("Vestrik.001") == f1, repr(got.get("Vestrik.001", b"")[:40]))
        c.check(f"bytes, {name}: Vestrik.002", got.get("Vestrik.002") == f2, repr(got.get("Vestrik.002")))
        c.check(f"bytes, {name}: Vestrik.003", got.get("Vestrik.003") == f3, repr(got.get("Vestrik.003")))
        c.check(f"bytes, {name}: only the three files", names_in(d) == ["Vestrik.001", "Vestrik.002", "Vestrik.003"],
                str(names_in(d)))
        c.check(f"bytes, {name}: neither the password nor its code is printed",
                (len(line.strip()) < 3 or line.strip().decode("utf-8") not in out + err)
                and (len(f1) == 0 or f1[1:1 + f1[0]] == b"" or f1[1:1 + f1[0]].decode() not in out + err), out + err)

    d = Path(tempfile.mkdtemp(dir=scratch))
    rc, _, err = tool.run(["--password-stdin", "--empty-password"], d, b"\n")
    c.check("empty password: a warning", rc == 0 and "das Paßwort ist leer" in err, err)
    for name, args, line in (("an empty line", ["--password-stdin"], b"\n"), ("a CR LF line", ["--password-stdin"], b"\r\n")):
        d = Path(tempfile.mkdtemp(dir=scratch))
        rc, _, err = tool.run(args, d, line)
        c.check(f"empty password, {name} without --empty-password: refused, nothing written",
                rc == 2 and "nur mit --empty-password" in " ".join(err.split()) and names_in(d) == [], f"{rc} {err}")
    d = Path(tempfile.mkdtemp(dir=scratch))
    rc, _, err = tool.run(["--empty-password"], d, None)
    c.check("--empty-password alone: written without a terminal",
            rc == 0 and (d / "Vestrik.001").read_bytes() == password_file(b""), f"{rc} {err}")
    d = Path(tempfile.mkdtemp(dir=scratch))
    rc, _, err = tool.run(["--password-stdin"], d, b"b" * 21 + b"\n")
    c.check("21 keys: the note that the lock needs no Enter", rc == 0 and "ohne Enter" in err, err)

    # --dir writes elsewhere.
    d = Path(tempfile.mkdtemp(dir=scratch))
    (d / "inst").mkdir()
    rc, _, err = tool.run(["--dir", str(d / "inst"), "--password-stdin"], scratch, b"abc\n")
    c.check("--dir: written there", rc == 0 and (d / "inst" / "Vestrik.001").read_bytes() == password_file(ABC), err)


def test_rewrite_keeps(c: Checks, tool: Tool, scratch: Path) -> None:
    d = Path(tempfile.mkdtemp(dir=scratch))
    (d / "Vestrik.001").write_bytes(password_file(b"777"))
    (d / "Vestrik.002").write_bytes(settings_file(b"1", b"3", b"2", b"4", b"01", b"x"))
    (d / "Vestrik.003").write_bytes(bytes([2, 0x31, 0x32, 2, 0x31, 0x32]))
    rc, _, err = tool.run(["--password-stdin", "--echo", "asterisk"], d, b"abc\n")
    c.check("rewrite: exit 0", rc == 0, err)
    c.check("rewrite: settings not given stay, the sixth record is empty",
            (d / "Vestrik.002").read_bytes() == settings_file(b"1", b"3", b"1", b"4", b"01", b""),
            repr((d / "Vestrik.002").read_bytes()))
    c.check("rewrite: the pending lockout stays", (d / "Vestrik.003").read_bytes() == bytes([2, 0x31, 0x32, 2, 0x31, 0x32]))
    c.check("rewrite: says the lockout is pending", "Sperre steht aus" in err, err)

    rc, _, err = tool.run(["--keep-password", "--lockout", "3"], d, b"")
    c.check("--keep-password: exit 0", rc == 0, err)
    c.check("--keep-password: the password stays", (d / "Vestrik.001").read_bytes() == password_file(ABC))
    c.check("--keep-password: new lockout time, pending as it was",
            (d / "Vestrik.003").read_bytes() == bytes([2, 0x30, 0x33, 2, 0x31, 0x32]))

    # A record with a length byte of 3 is the longest lockout to the lock: a
    # rewrite keeps it byte for byte, pending or as the lockout time.
    for name, lockout in (("pending", bytes([0x02, 0x30, 0x35, 0x03, 0x30, 0x35])),
                          ("lockout time", bytes([0x03, 0x30, 0x35, 0x02, 0x30, 0x30]))):
        (d / "Vestrik.003").write_bytes(lockout)
        rc, _, err = tool.run(["--keep-password", "--attempts", "2"], d, b"")
        c.check(f"rewrite, unreadable {name} record: kept byte for byte",
                rc == 0 and (d / "Vestrik.003").read_bytes() == lockout,
                f"{rc} {err} {(d / 'Vestrik.003').read_bytes()!r}")

    # Files written on DOS have upper-case names: they are replaced, not doubled.
    d = Path(tempfile.mkdtemp(dir=scratch))
    for n in ("VESTRIK.001", "VESTRIK.002", "VESTRIK.003"):
        (d / n).write_bytes(b"")
    (d / "VESTRIK.003").write_bytes(DEFAULT_LOCKOUT)
    rc, _, err = tool.run(["--password-stdin"], d, b"abc\n")
    c.check("DOS names: replaced in place", rc == 0 and names_in(d) == ["VESTRIK.001", "VESTRIK.002", "VESTRIK.003"]
            and (d / "VESTRIK.001").read_bytes() == password_file(ABC), f"{names_in(d)} {err}")


# --- refusals -----------------------------------------------------------------------------


def test_refusals(c: Checks, tool: Tool, scratch: Path) -> None:
    cases = [
        (["--password-stdin", "--attempts", "4"], b"abc\n", "--attempts", "1, 2 oder 3"),
        (["--password-stdin", "--review", "sometimes"], b"abc\n", "--review", "always, entries oder never"),
        (["--password-stdin", "--echo", "stars"], b"abc\n", "--echo", "none, asterisk oder character"),
        (["--password-stdin", "--banner-color", "0"], b"abc\n", "--banner-color", "1 bis 15"),
        (["--password-stdin", "--prompt-color", "16"], b"abc\n", "--prompt-color", "1 bis 15"),
        (["--password-stdin", "--lockout", "100"], b"abc\n", "--lockout", "0 bis 99"),
        (["--password-stdin", "--lockout"], b"abc\n", "--lockout", "verlangt einen Wert"),
        (["--password-stdin", "--colour", "3"], b"abc\n", "--colour", "Unbekannte Angabe"),
        (["--password-stdin", "--keep-password"], b"abc\n", "--keep-password", "schließen einander aus"),
        (["--show", "--attempts", "2"], b"", "--show", "nur an"),
        (["--password-stdin"], b"ab\x08c\n", "Rücktaste", "3. Taste"),
        (["--password-stdin"], b"ab\x1f\n", "Zeichen 31", "3. Taste"),
        (["--password-stdin"], b"k" * 22 + b"\n", "zu lang", "21 Tastenanschläge"),
        (["--password-stdin"], b"", "Kein Paßwort", "Standardeingabe"),
        (["--password-stdin"], "a€\n".encode("utf-8"), "Codeseite 437", "Nichts geschrieben"),
        # DEL is Backspace at the terminal lock; a lone character 0 no key gives.
        (["--password-stdin"], b"ab\x7f\n", "Zeichen 127", "nicht getippt werden"),
        (["--password-stdin"], b"ab\x00\n", "Zeichen 0", "Funktions- oder Cursortaste"),
        ([], b"abc\n", "kein Terminal", "--password-stdin"),
    ]
    for args, line, first, second in cases:
        d = Path(tempfile.mkdtemp(dir=scratch))
        rc, out, err = tool.run(args, d, line)
        label = " ".join(args) + " " + repr(line[:8])
        c.check(f"refused: {label}: exit 2", rc == 2, f"exit {rc}: {err}")
        flat = " ".join(err.split())  # long messages are broken into lines
        c.check(f"refused: {label}: says why", first in flat and second in flat, err)
        c.check(f"refused: {label}: nothing written", names_in(d) == [], str(names_in(d)))

    d = Path(tempfile.mkdtemp(dir=scratch))
    rc, _, err = tool.run(["--keep-password"], d, b"")
    c.check("--keep-password without an installation: exit 1, nothing written",
            rc == 1 and names_in(d) == [] and "Vestrik.001" in err, f"{rc} {err}")
    rc, _, err = tool.run(["--dir", str(scratch / "no-such-dir"), "--password-stdin"], scratch, b"abc\n")
    c.check("--dir of a missing directory: exit 1", rc == 1, f"{rc} {err}")
    c.check("--dir of a missing directory: the German meaning of the number only",
            " ".join(err.split()).endswith(": Fehler 3 (Pfad nicht gefunden)") and "No such" not in err, err)

    for h in ("--help", "/?"):
        rc, out, _ = tool.run([h], scratch, b"")
        flowing = " ".join(out.split())
        c.check(f"{h}: the usage", rc == 0 and "--attempts 1|2|3" in out and "21 Tastenanschläge" in flowing
                and "ohne Enter" in flowing and "Aufruf: vestrik-setup [Angaben]" in out, out[:200])
        c.check(f"{h}: Esc leaves, an empty password needs --empty-password",
                "Esc als erste Taste bricht ab" in flowing and "--empty-password" in out
                and "Wiederholung anders" not in flowing, out)

    d = Path(tempfile.mkdtemp(dir=scratch))
    rc, out, err = tool.run(["--version"], d, b"")
    c.check("--version: the version, exit 0, no file", rc == 0 and out == "vestrik-setup (Vestrik 3.40)\n"
            "Copyright (c) 2026 die Entwickler von Vestrik. Lizenz: MIT, ohne Gewähr.\n"
            and err == "" and names_in(d) == [], f"{rc} {out!r} {err!r}")
    rc, _, _ = tool.run(["--password-stdin"], d, b"abc\n")
    modes = {n: (d / n).stat().st_mode & 0o777 for n in names_in(d)}
    c.check("a new Vestrik.001 is the owner's alone (0600)", rc == 0 and modes.get("Vestrik.001") == 0o600,
            str(modes))


# --- showing -------------------------------------------------------------------------------


def test_show(c: Checks, tool: Tool, scratch: Path) -> None:
    d = Path(tempfile.mkdtemp(dir=scratch))
    rc, _, err = tool.run(["--password-stdin", "--attempts", "1", "--review", "never", "--lockout", "0"], d,
                          b"abc\n")
    rc, out, err = tool.run(["--show"], d, b"")
    c.check("--show: exit 0", rc == 0, err)
    expected = [
        "Paßwort:                      gesetzt",
        "Versuche bis zur Sperre:      1 (--attempts 1)",
        "Fehlversuche zeigen:          nie (--review never)",
        "Anzeige beim Tippen:          ein Stern je Taste (--echo asterisk)",
        "Bannerfarbe:                  9 hellblau (--banner-color 9)",
        "Farbe von Eingabe und Titel:  14 gelb (--prompt-color 14)",
        "Sperrzeit:                    keine (--lockout 0)",
        "Ausstehende Sperre:           keine",
    ]
    c.check("--show: the settings as the lock reads them", out.splitlines() == expected, out)
    c.check("--show: never the password or its code", "abc" not in out and "044" not in out, out)
    before = files_of(d)
    c.check("--show: changes nothing", files_of(d) == before)

    d = Path(tempfile.mkdtemp(dir=scratch))
    rc, out, err = tool.run(["--show"], d, b"")
    c.check("--show without an installation: exit 1 and the missing files",
            rc == 1 and "fehlt" in out and "Vestrik.002: Fehler 2" in err, f"{rc} {out} {err}")


# --- failures part-way ------------------------------------------------------------------------


def make_installation(d: Path) -> dict[str, bytes]:
    files = {
        "Vestrik.001": password_file(b"777"),
        "Vestrik.002": settings_file(b"2", b"2", b"2", b"2", b"2", b""),
        "Vestrik.003": bytes([2, 0x33, 0x33, 2, 0x30, 0x30]),
    }
    for n, b in files.items():
        (d / n).write_bytes(b)
    return files


def test_failures(c: Checks, tool: Tool, scratch: Path) -> None:
    # A directory where a temporary file must go: nothing is replaced.
    d = Path(tempfile.mkdtemp(dir=scratch))
    old = make_installation(d)
    (d / "Vestrik.n03").mkdir()
    rc, _, err = tool.run(["--password-stdin", "--attempts", "1"], d, b"abc\n")
    c.check("temporary is a directory: exit 1", rc == 1, f"{rc} {err}")
    c.check("temporary is a directory: old files intact", files_of(d) == old)
    c.check("temporary is a directory: no other work files", names_in(d) == sorted(list(old) + ["Vestrik.n03"]),
            str(names_in(d)))
    c.check("temporary is a directory: says nothing changed", "Nichts geändert" in err, err)

    # The lockout file's name is a directory: the other two stay as they were.
    d = Path(tempfile.mkdtemp(dir=scratch))
    old = make_installation(d)
    (d / "Vestrik.003").unlink()
    (d / "Vestrik.003").mkdir()
    del old["Vestrik.003"]
    rc, _, err = tool.run(["--password-stdin"], d, b"abc\n")
    c.check("Vestrik.003 is a directory: exit 1", rc == 1, f"{rc} {err}")
    c.check("Vestrik.003 is a directory: Vestrik.001 and .002 intact", files_of(d) == old)
    c.check("Vestrik.003 is a directory: no work files left", not any((d / n).exists() for n in WORK_FILES),
            str(names_in(d)))

    # Vestrik.003 cannot be replaced after the first two were: they are put
    # back. (The unit tests fail each of the three with their file port.)
    d = Path(tempfile.mkdtemp(dir=scratch))
    old = make_installation(d)
    with immutable(d / "Vestrik.003") as why:
        if why:
            c.not_run("replacement refused for the last file", why)
            return
        rc, _, err = tool.run(["--password-stdin", "--attempts", "1"], d, b"abc\n")
    c.check("last file not replaceable: exit 1", rc == 1, f"{rc} {err}")
    c.check("last file not replaceable: all three files as before", files_of(d) == old,
            repr({k: v[:12] for k, v in files_of(d).items()}))
    c.check("last file not replaceable: no work files left", not any((d / n).exists() for n in WORK_FILES),
            str(names_in(d)))


# --- symbolic links ---------------------------------------------------------------------------


def test_links(c: Checks, tool: Tool, scratch: Path) -> None:
    """The tool writes through no symbolic link and replaces none: a link at
    the name of a work file or of one of the three files is refused by name
    and nothing is written; the link and what it leads to stay. A linked
    installation directory is used as any other."""
    cases = [
        ("Vestrik.n01", False),  # leads nowhere: once the tool made the password file there
        ("Vestrik.o02", True),
        ("Vestrik.m00", False),
        ("Vestrik.001", True),   # the password file moved elsewhere and linked
        ("Vestrik.003", False),
    ]
    for name, leads_to_a_file in cases:
        d = Path(tempfile.mkdtemp(dir=scratch))
        outside = Path(tempfile.mkdtemp(dir=scratch))
        old = make_installation(d)
        target = outside / "target"
        there = old.pop(name, b"not a change's")
        if name.endswith(("001", "002", "003")):
            (d / name).unlink()
        if leads_to_a_file:
            target.write_bytes(there)
        os.symlink(target, d / name)
        rc, _, err = tool.run(["--password-stdin", "--attempts", "1"], d, b"abc\n")
        label = f"link {name} " + ("to a file" if leads_to_a_file else "leading nowhere")
        c.check(f"{label}: exit 1", rc == 1, f"{rc} {err}")
        c.check(f"{label}: names it", f"{name} ist eine symbolische Verknüpfung" in " ".join(err.split()), err)
        c.check(f"{label}: the link stays", (d / name).is_symlink() and os.readlink(d / name) == str(target))
        c.check(f"{label}: nothing written where it leads",
                target.read_bytes() == there if leads_to_a_file else not target.exists(),
                str(list(outside.iterdir())))
        plain = {p.name: p.read_bytes() for p in d.iterdir() if p.is_file() and not p.is_symlink()}
        c.check(f"{label}: nothing else written", plain == old and names_in(d) == sorted(list(old) + [name]),
                str(names_in(d)))

    # The installation in a linked directory, by --dir and as the current one.
    real = Path(tempfile.mkdtemp(dir=scratch))
    linked = scratch / "linked-installation"
    os.symlink(real, linked)
    rc, _, err = tool.run(["--dir", str(linked), "--password-stdin", "--lockout", "0", "--review", "never"], scratch,
                          b"abc\n")
    c.check("linked directory, --dir: written there", rc == 0 and (real / "Vestrik.001").read_bytes()
            == password_file(ABC) and names_in(real) == ["Vestrik.001", "Vestrik.002", "Vestrik.003"], f"{rc} {err}")
    rc, _, err = tool.run(["--keep-password", "--attempts", "1"], linked, b"")
    c.check("linked directory, current: written there",
            rc == 0 and (real / "Vestrik.002").read_bytes()[:3] == bytes([1, 0x31, 0]), f"{rc} {err}")
    if tool.lock.is_file():
        c.check("linked directory: the lock grants", tool.unlock(linked, b"abc\r") == 0)


# --- a directory that cannot be locked ------------------------------------------------------

# The user the tool runs as when the tests run as root, for whom the
# directory's permissions hold (root may read any directory).
NOBODY = 65534


@contextlib.contextmanager
def for_another_user(tool: Tool, prefix: str):
    """The user whose permissions hold (NOBODY when the tests run as root,
    None for the tests' own), a folder outside the scratch directory that
    this user may pass through, and a copy of the tool in it that the user
    may run; the folder goes at the end."""
    user = NOBODY if os.geteuid() == 0 else None
    base = Path(tempfile.mkdtemp(prefix=prefix))
    try:
        os.chmod(base, 0o711)
        shutil.copy2(tool.setup, base / "vestrik-setup")
        yield user, base, Tool(base)
    finally:
        shutil.rmtree(base, ignore_errors=True)


def run_with_mode(tool_there: Tool, user: int | None, inst: Path, mode: int, args: list[str], cwd: Path):
    """The tool run as `user` (the password xyz on standard input), the
    directory `inst` and its files the user's, the directory's permissions
    `mode` for the run."""
    for p in [inst] + list(inst.iterdir()):
        if user is not None:
            os.chown(p, user, user)
    os.chmod(inst, mode)
    try:
        return tool_there.run(args, cwd, b"xyz\n", user=user)
    finally:
        os.chmod(inst, 0o700)


def test_unreadable_directory(c: Checks, tool: Tool, scratch: Path) -> None:
    """A directory the tool may write but not read cannot be locked against
    a change at the same time: every run is refused with the directory's
    name and the error, and nothing is written."""
    with for_another_user(tool, "vestrik-setup-unreadable-") as (user, base, tool_there):
        cases = [
            ("a new password", ["--password-stdin"], None),
            ("settings only", ["--keep-password", "--attempts", "1"], None),
            ("--show", ["--show"], None),
            ("--dir", ["--dir", "inst-dir", "--password-stdin", "--lockout", "7"], "inst-dir"),
        ]
        for name, args, by_dir in cases:
            inst = base / (by_dir or f"inst-{len(list(base.iterdir()))}")
            inst.mkdir()
            old = make_installation(inst)
            rc, out, err = run_with_mode(tool_there, user, inst, 0o300, args, base if by_dir else inst)
            named = f'Verzeichnis "{by_dir or inst}": Fehler 5 (Zugriff verweigert) beim Sperren'
            c.check(f"unreadable directory, {name}: exit 1", rc == 1, f"{rc} {out} {err}")
            c.check(f"unreadable directory, {name}: names the directory and the error", named in " ".join(err.split()),
                    err)
            c.check(f"unreadable directory, {name}: nothing written",
                    files_of(inst) == old and names_in(inst) == sorted(old), str(names_in(inst)))
            shutil.rmtree(inst)


def test_unwritable_directory(c: Checks, tool: Tool, scratch: Path) -> None:
    """A directory the tool may read but not write: the message names the
    directory, the error and what was tried, and speaks of the earlier
    files only where there are some; nothing is written. And a --dir that
    names a file says that it is no directory."""
    with for_another_user(tool, "vestrik-setup-unwritable-") as (user, base, tool_there):
        for name, earlier in (("empty", False), ("an installation there", True)):
            inst = base / ("old" if earlier else "empty")
            inst.mkdir()
            old = make_installation(inst) if earlier else {}
            rc, out, err = run_with_mode(tool_there, user, inst, 0o500, ["--password-stdin"], inst)
            flat = " ".join(err.split())
            said = (f'Verzeichnis "{inst}": Fehler 5 (Zugriff verweigert) beim Anlegen von Vestrik.n01. '
                    + ("Nichts geändert: die bisherigen Dateien gelten weiter." if earlier else "Nichts geschrieben."))
            c.check(f"unwritable directory, {name}: exit 1", rc == 1, f"{rc} {out} {err}")
            # (after the notes on the installation's colours)
            c.check(f"unwritable directory, {name}: names the directory, the error and what was tried",
                    flat.endswith(said) and "Fehler" not in flat[:-len(said)], err)
            c.check(f"unwritable directory, {name}: nothing written", files_of(inst) == old, str(names_in(inst)))
    rc, _, err = tool.run(["--dir", "/etc/passwd", "--password-stdin"], scratch, b"abc\n")
    c.check("--dir of a file: exit 1, says that it is no directory",
            rc == 1 and " ".join(err.split()) == NOT_A_DIRECTORY.format("/etc/passwd"), f"{rc} {err}")


# --- the lock accepts what the tool wrote -----------------------------------------------------


def test_lock(c: Checks, tool: Tool, scratch: Path) -> None:
    if not c.check("the lock is built", tool.lock.is_file(), str(tool.lock)):
        return
    cases = [
        ("abc", b"abc\n", b"abc\r", 0),
        ("abc, wrong case", b"abc\n", b"aBc\r", 250),
        ("abc, one key short", b"abc\n", b"ab\r", 250),
        ("empty password, Enter alone", b"\n", b"\r", 0),
        ("Üxß from UTF-8", "Üxß\n".encode(), "Üxß\r".encode(), 0),
        ("21 keys end by themselves", b"b" * 21 + b"\n", b"b" * 21, 0),
        ("F1 and a", b"\x00;a\n", b"\x1bOPa\r", 0),
    ]
    for name, line, keys, status in cases:
        d = Path(tempfile.mkdtemp(dir=scratch))
        empty = ["--empty-password"] if line == b"\n" else []
        rc, _, err = tool.run(["--password-stdin", "--attempts", "1", "--lockout", "0", "--review", "never"] + empty,
                              d, line)
        if not c.check(f"lock, {name}: installed", rc == 0, err):
            continue
        got = tool.unlock(d, keys)
        c.check(f"lock, {name}: " + ("granted" if status == 0 else "denied"), got == status, f"exit {got}")


# --- at a terminal ------------------------------------------------------------------------------


class AtTerminal:
    """vestrik-setup in a pseudo-terminal (the shared runner); what it
    wrote to standard output and standard error together as `seen`."""

    def __init__(self, tool: Tool, args: list[str], directory: Path) -> None:
        self.run = pty_host.HostRun(tool.setup, directory, args=args)
        self.result = None

    @property
    def seen(self) -> bytes:
        return bytes(self.run.output) + self.run.stderr

    def read_until(self, text: str, timeout: float = pty_host.HANG_SECONDS, count: int = 1) -> bool:
        """Until `text` has come `count` times."""
        wanted = text.encode("utf-8")
        deadline = time.monotonic() + timeout
        while self.seen.count(wanted) < count and time.monotonic() < deadline and self.result is None:
            self.run.pump(0.05)
        return self.seen.count(wanted) >= count

    def type(self, data: bytes) -> None:
        self.run.type(data, pause=0.1)  # lets Esc sequences arrive whole, like typed keys

    def wait(self, timeout: float = pty_host.HANG_SECONDS) -> int:
        self.result = self.run.finish(timeout)
        return self.result.status

    def restored(self) -> bool:
        return self.result is not None and self.result.modes_restored

    def close(self) -> None:
        if self.result is None:
            if self.run.alive():
                self.run.send_signal(signal.SIGKILL)
            self.result = self.run.finish(5)

    # In a with block, closed (killed if it still runs) however the block ends.
    def __enter__(self) -> "AtTerminal":
        return self

    def __exit__(self, *exc) -> None:
        self.close()


def test_terminal(c: Checks, tool: Tool, scratch: Path) -> None:
    d = Path(tempfile.mkdtemp(dir=scratch))
    with AtTerminal(tool, [], d) as t:
        c.check("terminal: asks for the password", t.read_until("Paßwort: "), repr(t.seen))
        t.type(b"xy\x7f")  # Backspace (DEL) begins the entry again
        c.check("terminal: Backspace begins again", t.read_until("von vorn"), repr(t.seen))
        t.type(b"abc\r")
        c.check("terminal: asks again", t.read_until("Paßwort wiederholen: "), repr(t.seen))
        t.type(b"abc\r")
        rc = t.wait()
        c.check("terminal: exit 0", rc == 0, repr(t.seen))
        c.check("terminal: the password file", (d / "Vestrik.001").read_bytes() == password_file(ABC))
        c.check("terminal: nothing typed was shown", b"abc" not in t.seen and b"xy" not in t.seen, repr(t.seen))
        c.check("terminal: given back as it was", t.restored())

    # Function keys are two keys, as the lock sees them.
    d = Path(tempfile.mkdtemp(dir=scratch))
    with AtTerminal(tool, [], d) as t:
        t.read_until("Paßwort: ")
        t.type(b"\x1bOP")
        t.type(b"a\r")
        t.read_until("wiederholen: ")
        t.type(b"\x1bOP")
        t.type(b"a\r")
        rc = t.wait()
        c.check("terminal: F1 and a", rc == 0 and (d / "Vestrik.001").read_bytes() == password_file(b"904496044"),
                repr(t.seen))

    # Different entries are asked for again, three rounds at most: the
    # third that differs writes nothing, a round that matches its password.
    for repeats, status in (([b"abd", b"xyz", b"abc"], 0), ([b"abd", b"xyz", b"pqr"], 2)):
        d = Path(tempfile.mkdtemp(dir=scratch))
        t = AtTerminal(tool, [], d)
        name = f"terminal, repeats {b' '.join(repeats).decode()}"
        try:
            for n, repeat in enumerate(repeats, 1):
                c.check(f"{name}: round {n} asks", t.read_until("Paßwort: ", count=n), repr(t.seen))
                t.type(b"abc\r")
                t.read_until("wiederholen: ", count=n)
                t.type(repeat + b"\r")
            rc = t.wait()
            c.check(f"{name}: exit {status}", rc == status, repr(t.seen))
            if status == 0:
                c.check(f"{name}: the password written", (d / "Vestrik.001").read_bytes() == password_file(ABC),
                        repr(t.seen))
            else:
                c.check(f"{name}: says so after the third, nothing written",
                        t.read_until("stimmten dreimal nicht überein: nichts geschrieben.", 1) and names_in(d) == [],
                        repr(t.seen))
            c.check(f"{name}: given back", t.restored())
        finally:
            t.close()

    # Esc as the first key of an entry leaves; later it is a key of the password
    # (Esc 27 "4930"). Each piece is typed on its own, so that a lone Esc is
    # told from the start of a key sequence.
    for name, pieces, status in (("Esc first", [b"\x1b"], 2),
                                 ("Esc first in the repeat", [b"abc\r", b"\x1b"], 2),
                                 ("Esc inside", [b"a\x1b", b"\r", b"a\x1b", b"\r"], 0)):
        d = Path(tempfile.mkdtemp(dir=scratch))
        with AtTerminal(tool, [], d) as t:
            t.read_until("Paßwort: ")
            for piece in pieces:
                t.type(piece)
            rc = t.wait()
            c.check(f"terminal, {name}: exit {status}", rc == status, repr(t.seen))
            if status == 2:
                c.check(f"terminal, {name}: says so, nothing written",
                        t.read_until("Abgebrochen mit Esc: nichts geschrieben.", 1) and names_in(d) == [], repr(t.seen))
            else:
                c.check(f"terminal, {name}: Esc is in the password",
                        (d / "Vestrik.001").read_bytes() == password_file(b"0444930"), repr(t.seen))
            c.check(f"terminal, {name}: given back", t.restored())

    # An empty entry asks; only J writes the empty password.
    for answer, status in ((b"j", 0), (b"n", 2)):
        d = Path(tempfile.mkdtemp(dir=scratch))
        with AtTerminal(tool, [], d) as t:
            t.read_until("Paßwort: ")
            t.type(b"\r")
            c.check(f"terminal, empty entry: the question", t.read_until("Wirklich leer lassen? (J/N) "), repr(t.seen))
            t.type(answer)
            rc = t.wait()
            written = (d / "Vestrik.001").read_bytes() == password_file(b"") if status == 0 else names_in(d) == []
            c.check(f"terminal, empty entry, answer {answer!r}: exit {status}", rc == status and written, repr(t.seen))

    # Ended by a signal while waiting for a key: the terminal is given back.
    for s in (signal.SIGTERM, signal.SIGTRAP, signal.SIGPWR, signal.SIGRTMIN, signal.SIGRTMAX):
        d = Path(tempfile.mkdtemp(dir=scratch))
        with AtTerminal(tool, [], d) as t:
            t.read_until("Paßwort: ")
            t.type(b"ab")
            t.run.send_signal(s)
            rc = t.wait()
            c.check(f"terminal: signal {s} ends it", rc == -s, str(rc))
            c.check(f"terminal: given back after signal {s}", t.restored())
            c.check("terminal: nothing written after a signal", names_in(d) == [], str(names_in(d)))



def test_concurrent(c: Checks, tool: Tool, scratch: Path) -> None:
    counts, faults = concurrent_rounds(tool, scratch, 160)
    c.check("runs at once: never a lost or mixed installation, a run that wrote has its files in place",
            not faults, "\n".join(faults[:10]))
    c.check("runs at once: some rounds really met", counts.get("one refused", 0) + counts.get(
        "tool refused beside the lock", 0) > 0 or counts.get("both wrote", 0) > 0, str(counts))


def test_stale_lockout(c: Checks, tool: Tool, scratch: Path) -> None:
    # The tool waits for the password; meanwhile the lock marks a lockout
    # pending and the power goes. The lockout on disk when the files are
    # written is the one kept.
    d = Path(tempfile.mkdtemp(dir=scratch))
    tool.run(["--password-stdin", "--lockout", "5"], d, b"abc\n")
    with AtTerminal(tool, ["--review", "never"], d) as t:
        t.read_until("Paßwort: ")
        (d / "Vestrik.003").write_bytes(bytes([2, 0x30, 0x35, 2, 0x30, 0x35]))
        t.type(b"abc\r")
        t.read_until("wiederholen: ")
        t.type(b"abc\r")
        rc = t.wait()
        c.check("stale lockout: the change is done", rc == 0, repr(t.seen))
        c.check("stale lockout: the lockout marked meanwhile stays pending",
                (d / "Vestrik.003").read_bytes() == bytes([2, 0x30, 0x35, 2, 0x30, 0x35]),
                (d / "Vestrik.003").read_bytes().hex())


def test_forged(c: Checks, tool: Tool, scratch: Path) -> None:
    """Marks that do not fit the files, beside an installation: --show
    reports them with the pending lockout and changes nothing; the lock
    goes on with the installed files (its notice takes the first Enter)."""
    base = Path(tempfile.mkdtemp(dir=scratch))
    tool.run(["--password-stdin", "--attempts", "1", "--review", "never", "--lockout", "5"], base, b"abc\n")
    installed = {n: (base / n).read_bytes() for n in ("Vestrik.001", "Vestrik.002", "Vestrik.003")}
    pending = dict(installed, **{"Vestrik.003": bytes([2, 0x30, 0x35, 2, 0x30, 0x31])})
    names = list(installed)
    whole = change_mark([pending[n] for n in names], [installed[n] for n in names])
    work = {n.replace(".00", ".n0"): installed[n] for n in names}
    cases = [
        ("an empty o00", {"Vestrik.o00": b""}, None),
        ("an empty VESTRIK.O00", {"VESTRIK.O00": b""}, None),
        ("o00 and an empty o03", {"Vestrik.o00": b"", "Vestrik.o03": b""}, None),
        ("o00 and a directory o01", {"Vestrik.o00": b""}, "Vestrik.o01"),
        ("a whole mark, a copy missing", dict(work, **{"Vestrik.n00": whole, "Vestrik.o01": installed["Vestrik.001"]}),
         None),
        ("a mark cut short", dict(work, **{"Vestrik.n00": whole[:20]}), None),
    ]
    for name, extra, folder in cases:
        for who in ("--show", "lock"):
            d = Path(tempfile.mkdtemp(dir=scratch))
            files = dict(pending if who == "--show" else installed, **extra)
            for n, data in files.items():
                (d / n).write_bytes(data)
            if folder:
                (d / folder).mkdir()
            if who == "--show":
                rc, out, err = tool.run(["--show"], d, b"")
                c.check(f"forged, {name}: --show ends 1 and says the marks do not fit",
                        rc == 1 and "passen nicht zu Vestrik.001" in " ".join(err.split()), f"{rc} {err}")
                c.check(f"forged, {name}: --show shows the pending lockout", "1 Minute, läuft beim nächsten" in out,
                        out)
            else:
                rc = tool.unlock(d, b"\rabc\r")
                c.check(f"forged, the lock, {name}: goes on with the installed files and grants", rc == 0, str(rc))
            now = {p.name: p.read_bytes() for p in d.iterdir() if p.is_file() and p.name.startswith(("V", "v"))
                   and p.name != "Vestrik.004"}
            c.check(f"forged, {who}, {name}: nothing changed", now == files,
                    str(sorted(set(now) ^ set(files)) or [k for k in now if now[k] != files.get(k)]))


def test_kills(c: Checks, tool: Tool, scratch: Path) -> None:
    cut, faults = kill_rounds(tool, scratch, 80)
    c.check("killed rewrites: every one left all old or all new files, finished by the next run",
            not faults, "\n".join(faults[:10]))
    c.check("killed rewrites: some runs were really cut off", cut > 0, f"{cut} of 80")


def main() -> None:
    args = parse_arguments()
    tool = Tool(args.host_bin)
    c = Checks()
    if not c.check("vestrik-setup is built", tool.setup.is_file(), str(tool.setup)):
        c.finish()
    scratch = Path(tempfile.mkdtemp(prefix="vestrik-setup-e2e-"))
    try:
        test_bytes(c, tool, scratch)
        test_rewrite_keeps(c, tool, scratch)
        test_refusals(c, tool, scratch)
        test_show(c, tool, scratch)
        test_failures(c, tool, scratch)
        test_links(c, tool, scratch)
        test_unreadable_directory(c, tool, scratch)
        test_unwritable_directory(c, tool, scratch)
        test_terminal(c, tool, scratch)
        test_lock(c, tool, scratch)
        test_kills(c, tool, scratch)
        test_forged(c, tool, scratch)
        test_concurrent(c, tool, scratch)
        test_stale_lockout(c, tool, scratch)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    c.finish()


if __name__ == "__main__":
    main()
