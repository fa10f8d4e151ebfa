"""The configuration tool on DOS: VSETUP.COM in DOSBox with its standard
input redirected from a file writes the same bytes as vestrik-setup on
Linux for the same password and options, refuses what the Linux tool
refuses without writing anything, keeps the old files when writing fails
part-way, shows an installation, and VESTRIK.COM accepts the password it
wrote. On the FreeDOS PC (QEMU) VSETUP reads its keys as the lock does: a
Ctrl+Break at its prompt is one key of the password (the character 3),
and INT 1Bh and INT 23h are VSETUP's while it runs and as they were after
each of its ends (done, Esc, a file error, a refused option).

A DOS key file holds code page 437 bytes; the Linux tool reads UTF-8 and
gets the same keys ("Üxß" is 9A 78 E1). The expected password files are
written out from the key codes (a 97 "044", b 98 "5940", c 99 "6480",
Ü 154 "776", x 120 "760", ß 225 "623").
"""

from __future__ import annotations

import subprocess
import tempfile
from pathlib import Path

from harness import freedos
from harness.records import change_mark, password_file, settings_file
from harness.arguments import parse_arguments
from harness.dosbox import run_dos
from harness.checks import Checks
from harness.checks import require


ABC = b"04459406480"
DEFAULT_SETTINGS = settings_file(b"3", b"1", b"1", b"9", b"14", b"")
DEFAULT_LOCKOUT = bytes([2, 0x30, 0x35, 2, 0x30, 0x30])
NAMES = ("VESTRIK.001", "VESTRIK.002", "VESTRIK.003")


def host_files(setup: Path, args: list[str], line: bytes) -> dict[str, bytes] | None:
    """What vestrik-setup writes on Linux for the same options and line."""
    with tempfile.TemporaryDirectory() as d:
        p = subprocess.run([str(setup)] + args, cwd=d, input=line, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=20)
        if p.returncode != 0:
            return None
        return {n.upper(): (Path(d) / n).read_bytes() for n in ("Vestrik.001", "Vestrik.002", "Vestrik.003")}


def dos_names(result) -> list[str]:
    return sorted(n.upper() for n in result.files)


# --- the keys on the FreeDOS PC ---------------------------------------------------------------

# The runs of VSETUP from the start-up file, each after a pause at which
# the break vectors are read: its command line, the keys typed at its
# prompts (None: it reads none), its exit status.
FREEDOS_RUNS = [
    ("VSETUP", ["<Ctrl-Break>x<Enter>", "<Ctrl-Break>x<Enter>"], 0),
    ("VSETUP", ["<Esc>"], 2),
    ("VSETUP --dir A:\\NIRGENDS --show", None, 1),
    ("VSETUP --bogus", None, 2),
]
BREAK_VECTORS = (0x1B, 0x23)


def freedos_autoexec() -> bytes:
    lines = ["@ECHO OFF", "A:", "CD \\VESTRIK", "CLS"]
    for n, (command, _, _) in enumerate(FREEDOS_RUNS):
        lines += [f"ECHO Vor Lauf {n}.", "PAUSE", "CLS", command]
        lines += [f"IF ERRORLEVEL {e} IF NOT ERRORLEVEL {e + 1} ECHO Ergebnis {e}." for e in range(3)]
    lines += [f"ECHO Vor Lauf {len(FREEDOS_RUNS)}.", "PAUSE"]
    return ("\r\n".join(lines) + "\r\n").encode("cp437")


def vectors(pc: freedos.PC) -> dict[int, bytes]:
    """INT 1Bh and INT 23h as the interrupt table holds them."""
    return {v: pc.memory(v * 4, 4) for v in BREAK_VECTORS}


def on_freedos(c: Checks, dos_dir: Path, host_bin: Path) -> None:
    if not c.need("VSETUP on the FreeDOS PC", "freedos"):
        return
    key = {"<Ctrl-Break>": ["ctrl", "pause"]}
    with tempfile.TemporaryDirectory(prefix="vestrik-vsetup-fd-") as scratch:
        disk = freedos.Floppy.from_image(Path(scratch) / "a.img")
        disk.put({"VESTRIK/VSETUP.COM": (dos_dir / "VSETUP.COM").read_bytes(), "AUTOEXEC.BAT": freedos_autoexec()})
        with freedos.PC(disk) as pc:
            try:
                pc.wait_for_text("Vor Lauf 0.", timeout=60)
                pc.let_run(0.5)
                before = vectors(pc)
                for n, (command, entries, status) in enumerate(FREEDOS_RUNS):
                    pc.type("<Enter>")
                    for k, entry in enumerate(entries or []):
                        prompt = "Paßwort: " if k == 0 else "Paßwort wiederholen: "
                        pc.wait_for(lambda s: freedos.shows(s, prompt) and s.text().count("Paßwort") == k + 1,
                                    timeout=60)
                        if k == 0:
                            during = vectors(pc)
                            c.check(f"FreeDOS, {command}: INT 1Bh and INT 23h are VSETUP's at its prompt",
                                    all(during[v] != before[v] for v in BREAK_VECTORS)
                                    and during[0x1B][2:] == during[0x23][2:], str(during))
                        for piece in entry.replace(">", ">\0").split("\0"):
                            if piece in key:
                                pc.press(*key[piece])
                                freedos.key_pause(0.2)
                            elif piece:
                                pc.type(piece)
                    screen = pc.wait_for_text(f"Vor Lauf {n + 1}.", timeout=60)
                    pc.let_run(0.5)
                    c.check(f"FreeDOS, {command}: ends with {status}", freedos.shows(screen, f"Ergebnis {status}."),
                            screen.text())
                    after = vectors(pc)
                    c.check(f"FreeDOS, {command}: INT 1Bh and INT 23h as they were before", after == before,
                            f"before {before}, after {after}")
            except (TimeoutError, freedos.QmpError) as e:
                c.check("FreeDOS: VSETUP's runs", False, str(e))
            pc.power_off()
        # Ctrl+Break is the one key 3 at each prompt: the password of 3 and x.
        c.check("FreeDOS: a Ctrl+Break at the prompt is one key (3), not a burst",
                disk.read("VESTRIK/VESTRIK.001") == password_file(b"543760"),
                repr((disk.read("VESTRIK/VESTRIK.001") or b"")[:24]))


def main() -> None:
    args = parse_arguments()
    require("configuration tool in DOSBox", "dosbox")
    dos = args.dos_dir
    vsetup = dos / "VSETUP.COM"
    vestrik = dos / "VESTRIK.COM"
    setup = args.host_bin / "vestrik-setup"
    c = Checks()
    if not c.check("VSETUP.COM is built", vsetup.is_file(), str(vsetup)):
        c.finish()
    c.check("vestrik-setup is built", setup.is_file(), str(setup))

    # --- the same bytes as on Linux -------------------------------------------------------
    cases = [
        ("defaults", [], b"abc\r\n", "abc\n".encode(), password_file(ABC), DEFAULT_SETTINGS, DEFAULT_LOCKOUT),
        ("every option", ["--attempts", "2", "--review", "entries", "--echo", "character",
                          "--banner-color", "4", "--prompt-color=15", "--lockout", "12"],
         b"abc\r\n", b"abc\n", password_file(ABC), settings_file(b"2", b"2", b"2", b"4", b"15", b""),
         bytes([2, 0x31, 0x32, 2, 0x30, 0x30])),
        ("code page 437 keys", ["--echo", "none", "--lockout", "0"], b"\x9ax\xe1\r\n", "Üxß\n".encode(),
         password_file(b"776760623"), settings_file(b"3", b"1", b"0", b"9", b"14", b""),
         bytes([2, 0x30, 0x30, 2, 0x30, 0x30])),
        ("21 keys, no line end", [], b"b" * 21, b"b" * 21, password_file(b"5940" * 21), DEFAULT_SETTINGS,
         DEFAULT_LOCKOUT),
    ]
    for name, options, dos_line, host_line, f1, f2, f3 in cases:
        r = run_dos(vsetup, keys=dos_line, args=" ".join(["--password-stdin"] + options))
        c.check(f"{name}: errorlevel 0", r.errorlevel == 0, r.describe())
        c.check(f"{name}: VESTRIK.001", r.file("VESTRIK.001") == f1, repr((r.file("VESTRIK.001") or b"")[:40]))
        c.check(f"{name}: VESTRIK.002", r.file("VESTRIK.002") == f2, repr(r.file("VESTRIK.002")))
        c.check(f"{name}: VESTRIK.003", r.file("VESTRIK.003") == f3, repr(r.file("VESTRIK.003")))
        c.check(f"{name}: only the three files", dos_names(r) == list(NAMES), str(dos_names(r)))
        if setup.is_file():
            h = host_files(setup, ["--password-stdin"] + options, host_line)
            c.check(f"{name}: the same bytes as on Linux",
                    h is not None and all(h[n] == r.file(n) for n in NAMES), str(h and list(h)))

    # --- refusals ---------------------------------------------------------------------------
    refusals = [
        ("--attempts 4", "--password-stdin --attempts 4", b"abc\r\n", "--attempts"),
        ("--lockout 100", "--password-stdin --lockout 100", b"abc\r\n", "--lockout"),
        ("Backspace in the line", "--password-stdin", b"ab\x08c\r\n", "Zeichen 8"),
        ("22 keys", "--password-stdin", b"k" * 22 + b"\r\n", "zu lang"),
        ("no password source", "", b"abc\r\n", "--password-stdin"),
    ]
    for name, command, line, text in refusals:
        r = run_dos(vsetup, keys=line, args=command)
        c.check(f"refused, {name}: errorlevel 2", r.errorlevel == 2, r.describe())
        c.check(f"refused, {name}: nothing written", dos_names(r) == [], str(dos_names(r)))
        c.check(f"refused, {name}: says why", r.screen is not None and text in " ".join(r.screen.text().split()),
                r.screen.text() if r.screen else r.output[-300:])

    # --- --dir: the files go there, and the shell's drive and directory stay -------------------
    # (CD afterwards prints C:'s current directory.)
    for name, before, directory in (("on another drive than the current", ["d:"], "C:\\INST"),
                                    ("relative to the current", [], "INST")):
        r = run_dos(vsetup, keys=b"abc\r\n", args=f"--password-stdin --dir {directory}", directories=("INST",),
                    before=before, after=["c:", "cd"])
        c.check(f"--dir {name}: errorlevel 0", r.errorlevel == 0, r.describe())
        c.check(f"--dir {name}: the three files in the directory, none elsewhere",
                sorted(r.files) == [f"INST/{n}" for n in NAMES], str(sorted(r.files)))
        rows = [line.strip() for line in r.screen.text().splitlines()] if r.screen else []
        c.check(f"--dir {name}: C:'s current directory stays its root", "C:\\" in rows and "C:\\INST" not in rows,
                str(rows[-12:]))

    # --- an existing installation -------------------------------------------------------------
    old = {
        "VESTRIK.001": password_file(ABC),
        "VESTRIK.002": settings_file(b"1", b"3", b"2", b"4", b"01", b"x"),
        "VESTRIK.003": bytes([2, 0x31, 0x32, 2, 0x31, 0x32]),
    }
    r = run_dos(vsetup, files=old, keys=b"", args="--keep-password --lockout 3 --echo asterisk")
    c.check("rewrite: errorlevel 0", r.errorlevel == 0, r.describe())
    c.check("rewrite: the password stays", r.file("VESTRIK.001") == old["VESTRIK.001"])
    c.check("rewrite: settings not given stay",
            r.file("VESTRIK.002") == settings_file(b"1", b"3", b"1", b"4", b"01", b""), repr(r.file("VESTRIK.002")))
    c.check("rewrite: the pending lockout stays", r.file("VESTRIK.003") == bytes([2, 0x30, 0x33, 2, 0x31, 0x32]),
            repr(r.file("VESTRIK.003")))
    c.check("rewrite: no work files left", dos_names(r) == list(NAMES), str(dos_names(r)))

    # Records of VESTRIK.003 that the lock reads as the longest lockout (a
    # length byte of 3) are written back as they were.
    for name, lockout in (("pending", bytes([0x02, 0x30, 0x35, 0x03, 0x30, 0x35])),
                          ("lockout time", bytes([0x03, 0x30, 0x35, 0x02, 0x30, 0x30]))):
        files = dict(old, **{"VESTRIK.003": lockout})
        r = run_dos(vsetup, files=files, keys=b"", args="--keep-password --attempts 2")
        c.check(f"rewrite, unreadable {name} record: errorlevel 0", r.errorlevel == 0, r.describe())
        c.check(f"rewrite, unreadable {name} record: kept byte for byte", r.file("VESTRIK.003") == lockout,
                repr(r.file("VESTRIK.003")))

    # Codes that no entry gives are never hashed: the hash would look whole
    # and let nobody in all the same.
    damaged = dict(old, **{"VESTRIK.001": password_file(b"12")})
    r = run_dos(vsetup, files=damaged, keys=b"", args="--keep-password --store hashed")
    shown = " ".join(r.screen.text().split()) if r.screen else ""
    c.check("damaged password, --keep-password --store hashed: errorlevel 1", r.errorlevel == 1, r.describe())
    c.check("damaged password, --keep-password --store hashed: says why",
            "Das behaltene Paßwort ist beschädigt (keine Eingabe paßt dazu)" in shown, shown)
    c.check("damaged password, --keep-password --store hashed: nothing written",
            dos_names(r) == list(NAMES) and all(r.file(n) == damaged[n] for n in NAMES), str(dos_names(r)))

    r = run_dos(vsetup, files=old, keys=b"abc\r\n", args="--password-stdin --attempts 2",
                directories=("VESTRIK.N03",))
    c.check("temporary is a directory: errorlevel 1", r.errorlevel == 1, r.describe())
    c.check("temporary is a directory: old files intact", all(r.file(n) == old[n] for n in NAMES))
    c.check("temporary is a directory: no other work files",
            sorted(n.upper() for n in r.files) == list(NAMES), str(dos_names(r)))

    r = run_dos(vsetup, files=old, keys=None, args="--show")
    c.check("--show: errorlevel 0", r.errorlevel == 0, r.describe())
    shown = r.screen.text() if r.screen else ""
    c.check("--show: the settings as the lock reads them",
            "Versuche bis zur Sperre:      1 (--attempts 1)" in shown
            and "Farbe von Eingabe und Titel:  0 schwarz" in shown
            and "12 Minuten, läuft beim nächsten Start" in shown, shown)
    c.check("--show: never the password code", "044" not in shown, shown)
    c.check("--show: changes nothing", all(r.file(n) == old[n] for n in NAMES))

    # --- a change cut off: VSETUP and VESTRIK.COM bring it to its end ---------------------------
    new = {
        "VESTRIK.001": password_file(ABC),
        "VESTRIK.002": settings_file(b"2", b"3", b"0", b"9", b"14", b""),
        "VESTRIK.003": bytes([2, 0x30, 0x37, 2, 0x30, 0x30]),
    }
    work = {f"VESTRIK.N0{i + 1}": new[n] for i, n in enumerate(NAMES)}
    copies = {f"VESTRIK.O0{i + 1}": old[n] for i, n in enumerate(NAMES)}
    rewrite = change_mark([old[n] for n in NAMES], [new[n] for n in NAMES])
    cut_offs = [
        # DOS deletes an old file before it renames the new one to its name.
        ("old file deleted, new one not yet renamed",
         dict(copies, **{"VESTRIK.001": new["VESTRIK.001"], "VESTRIK.002": new["VESTRIK.002"],
                         "VESTRIK.N03": new["VESTRIK.003"], "VESTRIK.N00": rewrite}),
         new, "setzt die neuen Dateien ein"),
        ("undo begun", dict(copies, **work, **{"VESTRIK.001": new["VESTRIK.001"], "VESTRIK.002": old["VESTRIK.002"],
                                              "VESTRIK.003": old["VESTRIK.003"], "VESTRIK.N00": rewrite,
                                              "VESTRIK.O00": rewrite}),
         old, "setzt die bisherigen Dateien wieder ein"),
        ("new files half written", dict(old, **{"VESTRIK.N01": b"\x0b0445"}), old,
         "Reste einer nicht begonnenen Einrichtung"),
    ]
    # --show reports what a repair would do and changes nothing; a change
    # (here one stopped by a refused password, after the repair) finishes it.
    for name, files, expected, said in cut_offs:
        r = run_dos(vsetup, files=files, keys=None, args="--show")
        shown = " ".join(r.screen.text().split()) if r.screen else ""
        whole = all(n in files for n in NAMES)  # else it shows a file missing
        c.check(f"cut off, {name}: VSETUP --show ends {0 if whole else 1}", r.errorlevel == (0 if whole else 1),
                r.describe())
        c.check(f"cut off, {name}: says what a repair would do", said in shown, shown)
        c.check(f"cut off, {name}: --show changes nothing",
                sorted(n.upper() for n in r.files) == sorted(files) and all(r.file(n) == files[n] for n in files),
                str(dos_names(r)))
        r = run_dos(vsetup, files=files, keys=b"\x08\r\n", args="--password-stdin")
        c.check(f"cut off, {name}: the refused change ends 2", r.errorlevel == 2, r.describe())
        c.check(f"cut off, {name}: all of one installation",
                all(r.file(n) == expected[n] for n in NAMES), str({n: r.file(n) for n in NAMES}))
        c.check(f"cut off, {name}: no work files", dos_names(r) == list(NAMES), str(dos_names(r)))
    if vestrik.is_file():
        files = cut_offs[0][1]
        r = run_dos(vestrik, files=files, keys=b"\rabc\r")
        c.check("cut off, the lock: finishes the change, then grants", r.errorlevel == 0, r.describe())
        c.check("cut off, the lock: all new files", all(r.file(n) == new[n] for n in NAMES),
                str({n: r.file(n) for n in NAMES}))
        c.check("cut off, the lock: no work files",
                not [n for n in r.files if n.upper().startswith("VESTRIK.N") or n.upper().startswith("VESTRIK.O")],
                str(sorted(r.files)))

    # --- marks that do not fit the files: nothing changes -------------------------------------
    pending = dict(old, **{"VESTRIK.003": bytes([2, 0x30, 0x35, 2, 0x30, 0x31])})  # a minute pending
    whole = change_mark([pending[n] for n in NAMES], [new[n] for n in NAMES])
    no_third = change_mark([pending["VESTRIK.001"], pending["VESTRIK.002"], None], [new[n] for n in NAMES])
    forged = [
        ("an empty O00", {"VESTRIK.O00": b""}, ()),
        ("O00 and the copy of the password file alone", {"VESTRIK.O00": b"", "VESTRIK.O01": new["VESTRIK.001"]},
         ()),
        ("O00 and an empty O03", {"VESTRIK.O00": b"", "VESTRIK.O03": b""}, ()),
        ("O00 and a directory O01", {"VESTRIK.O00": b""}, ("VESTRIK.O01",)),
        ("a whole mark, a copy missing", dict(work, **{"VESTRIK.N00": whole, "VESTRIK.O01": pending["VESTRIK.001"],
                                                       "VESTRIK.O03": pending["VESTRIK.003"]}), ()),
        ("a mark of a file that was not there, its copy there",
         dict(work, **{k.replace("N0", "O0"): pending[n] for k, n in zip(work, NAMES)}, **{"VESTRIK.N00": no_third}),
         ()),
        ("a mark cut short", dict(work, **{"VESTRIK.N00": whole[:20]}), ()),
    ]
    for name, extra, folders in forged:
        files = dict(pending, **extra)
        r = run_dos(vsetup, files=files, keys=None, args="--show", directories=folders)
        shown = " ".join(r.screen.text().split()) if r.screen else ""
        c.check(f"forged, {name}: --show ends 1 and says the marks do not fit",
                r.errorlevel == 1 and "passen nicht zu Vestrik.001" in shown, r.describe() + " " + shown)
        c.check(f"forged, {name}: --show shows the pending lockout", "1 Minute, läuft beim nächsten Start" in shown,
                shown)
        c.check(f"forged, {name}: --show changes nothing", all(r.file(n) == files[n] for n in files), str(dos_names(r)))
        if vestrik.is_file():
            # Nothing pending here, so that the lock runs on to the prompt.
            files = dict(old, **{"VESTRIK.003": bytes([2, 0x30, 0x35, 2, 0x30, 0x30])}, **extra)
            r = run_dos(vestrik, files=files, keys=b"\rabc\r", directories=folders)
            shown = " ".join(r.screen.text().split()) if r.screen else ""
            c.check(f"forged, the lock, {name}: goes on with the installed files and grants",
                    r.errorlevel == 0, r.describe())
            c.check(f"forged, the lock, {name}: changes no file of the installation nor a mark",
                    all(r.file(n) == files[n] for n in files if n != "VESTRIK.003")
                    and r.file("VESTRIK.003") == files["VESTRIK.003"], str(dos_names(r)))

    # The help in pages that fit the 25-line screen: the first line of each
    # page is still on the screen when the prompt is back.
    r = run_dos(vsetup, keys=None, args="/?")
    shown = r.screen.text() if r.screen else ""
    c.check("/?: errorlevel 0", r.errorlevel == 0, r.describe())
    c.check("/?: the whole first page on the screen, the usage line included",
            "Vestrik-Einrichtung 3.40: schreibt" in shown and "Aufruf: VSETUP [Angaben]" in shown
            and "--lockout 0..99" in shown and "Weiter: VSETUP /? 2" in shown, shown)
    c.check("/?: names VSETUP only", "vestrik-setup" not in shown, shown)
    r = run_dos(vsetup, keys=None, args="/? 2")
    shown = r.screen.text() if r.screen else ""
    c.check("/? 2: the whole second page on the screen", r.errorlevel == 0 and "Sonstiges:" in shown
            and "Ende: 0 erledigt" in shown and "Lizenz: MIT, ohne Gew" in shown, shown)
    r = run_dos(vsetup, files=old, keys=None, args="--version")
    shown = r.screen.text() if r.screen else ""
    c.check("--version: errorlevel 0 and the version", r.errorlevel == 0 and "VSETUP (Vestrik 3.40)" in shown
            and "Copyright (c) 2026 die Entwickler von Vestrik. Lizenz: MIT" in shown,
            r.describe())
    c.check("--version: no file touched", dos_names(r) == list(NAMES) and all(r.file(n) == old[n] for n in NAMES),
            str(dos_names(r)))

    # --- the lock accepts what the tool wrote --------------------------------------------------
    if c.check("VESTRIK.COM is built", vestrik.is_file(), str(vestrik)):
        r = run_dos(vsetup, keys=b"abc\r\n", args="--password-stdin --attempts 1 --review never --lockout 0")
        installed = {n: r.file(n) for n in NAMES}
        if c.check("lock: installed", r.errorlevel == 0 and all(installed.values()), r.describe()):
            granted = run_dos(vestrik, files=installed, keys=b"abc\r")
            c.check("lock: the right password is granted", granted.errorlevel == 0, granted.describe())
            denied = run_dos(vestrik, files=installed, keys=b"abd\r", timeout=90)
            c.check("lock: a wrong one is not", denied.restarted and denied.errorlevel is None, denied.describe())

    on_freedos(c, dos, args.host_bin)
    c.finish()


if __name__ == "__main__":
    main()
