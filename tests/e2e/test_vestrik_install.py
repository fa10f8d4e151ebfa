"""vestrik-install on DOS disks prepared on Linux: a folder tree (--root)
and an image (--image, mtools).

- A table of start-up files: each gets the expected new file (the record's
  REM line first, then the lines as the kernel runs them), or a refusal
  with status 2 that changes nothing on the disk and says why (an INCLUDE,
  CR-only line ends, a menu without a default, a read-only file with its
  ATTRIB -R line, an unknown kernel with the lines to add by hand).
- Run twice, the second run changes nothing and says so; a wrong password
  wires nothing; the uninstall puts the file before back byte for byte,
  or deletes the one it made; --remove-files takes the data files too.
- --check names each fault of a table of broken installations on its own
  line, with its fix, and ends with 1; with 0 on a good one.
- The command line: --help, --version, wrong options (status 2).

    PYTHONPATH=tests/e2e python3 tests/e2e/test_vestrik_install.py [--host-bin build/host/bin] [--dos-dir build/dos]
"""

from __future__ import annotations

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib
from pathlib import Path

from harness import freedos
from harness.freedos import crlf
from harness import pty_host
from harness.arguments import parse_arguments
from harness.checks import Checks, run_tests

PASSWORD = "geheim"
GATE = "INSTALL=C:\\VESTRIK\\VSTART.COM"
RECORD = "REM Vestrik-Sperre (VINSTALL):"

host_bin: Path
dos_dir: Path
scratch: Path
_data: dict[str, bytes] = {}


def data_files() -> dict[str, bytes]:
    if not _data:
        _data.update(freedos.installation(host_bin, PASSWORD))
    return _data


_trees = 0


def tree(files: dict[str, bytes], kernel: str = "freedos", programs: bool = True) -> Path:
    """A DOS disk as a folder: the kernel's files, the start-up files,
    C:\\VESTRIK with the data files (and the programs)."""
    global _trees
    _trees += 1
    root = scratch / f"tree{_trees}"
    (root / "VESTRIK").mkdir(parents=True)
    if kernel == "freedos":
        (root / "KERNEL.SYS").write_bytes(b"kernel")
    elif kernel == "msdos":
        (root / "IO.SYS").write_bytes(b"io")
        (root / "MSDOS.SYS").write_bytes(b"msdos")
    for name, data in data_files().items():
        (root / "VESTRIK" / name).write_bytes(data)
    if programs:
        for program in ("VESTRIK.COM", "VSTART.COM"):
            shutil.copyfile(dos_dir / program, root / "VESTRIK" / program)
    for name, data in files.items():
        (root / name).parent.mkdir(parents=True, exist_ok=True)
        (root / name).write_bytes(data)
    return root


def snapshot(root: Path) -> dict[str, bytes]:
    return {p.relative_to(root).as_posix(): p.read_bytes() for p in sorted(root.rglob("*")) if p.is_file()}


def install(disk: list[str], *args: str, password: str | None = PASSWORD) -> subprocess.CompletedProcess:
    command = [str(host_bin / "vestrik-install"), *disk, *args]
    if password is not None:
        command.append("--password-stdin")
    return subprocess.run(command, input=((password or "") + "\n").encode(), capture_output=True, timeout=60)


def said(done: subprocess.CompletedProcess) -> str:
    return (done.stdout + done.stderr).decode("utf-8", "replace")


def lines_of(data: bytes | None) -> list[str]:
    return (data or b"").decode("cp437").splitlines()


# --- the table of start-up files --------------------------------------------------------

FREEDOS_13 = ["!LASTDRIVE=Z", "!BUFFERS=20", "!MENUCOLOR=7,0", "MENUDEFAULT=1,5",
              "MENU 1 - Load FreeDOS with its drivers", "MENU 2 - Safe Mode", "MENU 3 - Emergency",
              "12?DOS=HIGH", "3?DOS=LOW", "1?SHELL=C:\\COMMAND.COM C:\\ /E:1024 /P=C:\\FDAUTO.BAT",
              "23?SHELL=C:\\COMMAND.COM C:\\ /E:512 /P=C:\\FDAUTO.BAT"]
BATCH_WITH_CONFIG = crlf(["@ECHO OFF", 'IF "%CONFIG%"=="3" GOTO END', "ECHO FDAUTO", ":END"])
OLDER_WAY = ["@ECHO OFF", "C:", "CD \\VESTRIK", "VESTRIK", "IF ERRORLEVEL 1 GOTO STOP", "CD \\", "GOTO END",
             ":STOP", "CTTY NUL", ":END"]

# (what, kernel, start-up files, extra arguments, the file changed and its
# lines after the record's line, or a refusal: None and what it says)
TABLE = [
    ("plain", "freedos", {"CONFIG.SYS": crlf(["FILES=20", "SHELL=C:\\COMMAND.COM /P"])}, [],
     "CONFIG.SYS", ["SWITCHES=/N", "FILES=20", "SHELL=C:\\COMMAND.COM /P", GATE]),
    ("SWITCHES without /N", "freedos", {"FDCONFIG.SYS": crlf(["SWITCHES=/F", "FILES=20"])}, [],
     "FDCONFIG.SYS", ["SWITCHES=/F /N", "FILES=20", GATE]),
    ("SWITCHES=/N already", "freedos", {"FDCONFIG.SYS": crlf(["FILES=20", "switches=/n"])}, [],
     "FDCONFIG.SYS", ["FILES=20", "switches=/n", GATE]),
    ("FDCONFIG.SYS beside CONFIG.SYS", "freedos",
     {"FDCONFIG.SYS": crlf(["FILES=20"]), "CONFIG.SYS": crlf(["FILES=10"])}, [],
     "FDCONFIG.SYS", ["SWITCHES=/N", "FILES=20", GATE]),
    ("a FreeDOS 1.3 menu with its default, %CONFIG% in FDAUTO.BAT", "freedos",
     {"FDCONFIG.SYS": crlf(FREEDOS_13), "FDAUTO.BAT": BATCH_WITH_CONFIG}, [],
     "FDCONFIG.SYS", ["SET CONFIG=1", "SWITCHES=/N", "!LASTDRIVE=Z", "!BUFFERS=20", "DOS=HIGH",
                      "SHELL=C:\\COMMAND.COM C:\\ /E:1024 /P=C:\\FDAUTO.BAT", GATE]),
    ("a FreeDOS menu with its default 2", "freedos",
     {"FDCONFIG.SYS": crlf(["!MENUCOLOR=7,0", "MENUDEFAULT=2,5", "MENU 1 - one", "MENU 2 - two", "MENU",
                            "12?DOS=HIGH", "1?DEVICE=ONE.SYS", "2?DEVICE=TWO.SYS", "FILES=40"])}, [],
     "FDCONFIG.SYS", ["SET CONFIG=2", "SWITCHES=/N", "DOS=HIGH", "DEVICE=TWO.SYS", "FILES=40", GATE]),
    ("a FreeDOS menu without a default", "freedos",
     {"FDCONFIG.SYS": crlf(["MENU 1 - one", "MENU 2 - two", "1?DEVICE=ONE.SYS", "23?DEVICE=TWO.SYS"])}, [],
     None, "ohne Vorgabe"),
    ("a FreeDOS menu without a default, --menu-choice 2", "freedos",
     {"FDCONFIG.SYS": crlf(["MENU 1 - one", "MENU 2 - two", "1?DEVICE=ONE.SYS", "23?DEVICE=TWO.SYS"])},
     ["--menu-choice", "2"], "FDCONFIG.SYS", ["SET CONFIG=2", "SWITCHES=/N", "DEVICE=TWO.SYS", GATE]),
    ("an MS-DOS 6 menu", "msdos",
     {"CONFIG.SYS": crlf(["[MENU]", "MENUITEM=NET, Mit Netz", "MENUITEM=PLAIN, Ohne", "MENUDEFAULT=PLAIN, 5",
                          "[COMMON]", "FILES=30", "[NET]", "DEVICE=C:\\NET\\NET.SYS", "[PLAIN]",
                          "DEVICE=C:\\DOS\\ANSI.SYS"])}, [],
     "CONFIG.SYS", ["SET CONFIG=PLAIN", "SWITCHES=/N", "FILES=30", "DEVICE=C:\\DOS\\ANSI.SYS", GATE]),
    ("an earlier gate line", "freedos",
     {"FDCONFIG.SYS": crlf(["SWITCHES=/N", "INSTALL=D:\\ALT\\VSTART.COM", "FILES=20"])}, [],
     "FDCONFIG.SYS", ["SWITCHES=/N", "FILES=20", GATE]),
    ("an INCLUDE", "msdos", {"CONFIG.SYS": crlf(["[MENU]", "MENUITEM=A", "[A]", "INCLUDE=B", "[B]", "FILES=9"])},
     ["--menu-choice", "A"], None, "INCLUDE="),
    ("CR-only line ends", "freedos", {"FDCONFIG.SYS": b"FILES=20\rSHELL=C:\\COMMAND.COM /P\r"}, [],
     None, "CR ohne LF"),
    ("LF-only line ends", "freedos", {"FDCONFIG.SYS": b"FILES=20\nSWITCHES=/N\n"}, [],
     "FDCONFIG.SYS", ["FILES=20", "SWITCHES=/N", GATE]),
    ("no start-up file", "freedos", {"AUTOEXEC.BAT": crlf(["@ECHO OFF"])}, [],
     "CONFIG.SYS", ["SWITCHES=/N", GATE]),
    ("an unknown kernel", "none", {"CONFIG.SYS": crlf(["FILES=20"])}, [], None, GATE),
]


def test_startup_files(t: Checks) -> None:
    for what, kernel, files, args, changed, expected in TABLE:
        root = tree(files, kernel)
        before = snapshot(root)
        done = install(["--root", str(root)], *args)
        if changed is None:
            t.check(f"{what}: refused with status 2, saying why", done.returncode == 2 and expected in said(done),
                    said(done))
            t.check(f"{what}: nothing changed", snapshot(root) == before)
            continue
        text = (root / changed).read_bytes()
        lines = lines_of(text)
        ok = done.returncode == 0 and lines[:1] and lines[0].startswith(RECORD) and lines[1:] == expected
        t.check(f"{what}: {changed} as expected, status 0", ok, f"{said(done)}\n{lines}\n     expected {expected}")
        if b"\n" in text and b"\r\n" not in text:
            t.check(f"{what}: LF-only line ends kept", text.count(b"\n") == len(lines))
        elif lines:
            t.check(f"{what}: CR LF line ends", text.count(b"\r\n") == len(lines))
        backup = root / (changed.split(".")[0] + ".VBK")
        t.check(f"{what}: the file before kept as {backup.name}",
                before.get(changed) == (backup.read_bytes() if backup.exists() else None))
        for name, data in files.items():
            if name != changed:
                t.check(f"{what}: {name} unchanged", (root / name).read_bytes() == data)
        # Again: nothing changes.
        now = snapshot(root)
        again = install(["--root", str(root)], *args)
        t.check(f"{what}: a second run changes nothing and says so",
                again.returncode == 0 and "nichts geändert" in said(again) and snapshot(root) == now, said(again))
        # The uninstall: the disk as it was (the programs stay).
        out = install(["--root", str(root), "--uninstall"], password=None)
        t.check(f"{what}: the uninstall puts everything back byte for byte",
                out.returncode == 0 and snapshot(root) == before, said(out))


def test_refusals_that_change_nothing(t: Checks) -> None:
    config = crlf(["FILES=20"])
    root = tree({"FDCONFIG.SYS": config})
    os.chmod(root / "FDCONFIG.SYS", 0o444)
    before = snapshot(root)
    done = install(["--root", str(root)])
    t.check("a read-only start-up file: refused with its ATTRIB -R line",
            done.returncode == 2 and "ATTRIB -R C:\\FDCONFIG.SYS" in said(done) and snapshot(root) == before, said(done))
    os.chmod(root / "FDCONFIG.SYS", 0o644)
    done = install(["--root", str(root)], password="falsch")
    t.check("a wrong password: status 2, nothing wired",
            done.returncode == 2 and "nicht das Paßwort" in said(done) and snapshot(root) == before, said(done))
    (root / "FDCONFIG.VBK").write_bytes(b"old")
    before = snapshot(root)
    done = install(["--root", str(root)])
    t.check("a backup of an earlier install in the way: refused",
            done.returncode == 2 and "FDCONFIG.VBK" in said(done) and snapshot(root) == before, said(done))
    bare = tree({"FDCONFIG.SYS": config})
    (bare / "VESTRIK" / "Vestrik.001").unlink()
    before = snapshot(bare)
    done = install(["--root", str(bare)])
    t.check("no password set in C:\\VESTRIK: status 1, it says to run VSETUP there, nothing wired",
            done.returncode == 1 and "VSETUP" in said(done) and snapshot(bare) == before, said(done))


def test_programs_and_batch_file(t: Checks) -> None:
    root = tree({"CONFIG.SYS": crlf(["SHELL=C:\\COMMAND.COM /P"]), "AUTOEXEC.BAT": crlf(OLDER_WAY)}, programs=False)
    done = install(["--root", str(root), "--programs", str(dos_dir)])
    t.check("the programs come from --programs into C:\\VESTRIK",
            done.returncode == 0 and (root / "VESTRIK" / "VESTRIK.COM").read_bytes() == (dos_dir / "VESTRIK.COM").read_bytes()
            and (root / "VESTRIK" / "VSTART.COM").read_bytes() == (dos_dir / "VSTART.COM").read_bytes(), said(done))
    batch = lines_of((root / "AUTOEXEC.BAT").read_bytes())
    t.check("the older start of the lock in AUTOEXEC.BAT becomes REM lines",
            "REM Vestrik startet aus CONFIG.SYS: VESTRIK" in batch
            and "REM Vestrik startet aus CONFIG.SYS: IF ERRORLEVEL 1 GOTO STOP" in batch
            and "CD \\VESTRIK" in batch and ":STOP" in batch, str(batch))
    # A batch file too large to look through is left as it was, with a notice.
    large = crlf(OLDER_WAY + ["REM " + "x" * 70] * 45)
    root = tree({"CONFIG.SYS": crlf(["SHELL=C:\\COMMAND.COM /P"]), "AUTOEXEC.BAT": large})
    done = install(["--root", str(root)])
    t.check(f"a batch file of {len(large)} bytes: left as it was, the notice says to take out the lock's start",
            done.returncode == 0 and (root / "AUTOEXEC.BAT").read_bytes() == large
            and "AUTOEXEC.BAT ist größer als 3072 Bytes oder nicht lesbar" in said(done)
            and "diese Zeilen von Hand entfernen" in said(done), said(done))
    foreign = scratch / "foreign"
    foreign.mkdir()
    shutil.copyfile(dos_dir / "VESTRIK.COM", foreign / "VESTRIK.COM")
    odd = bytearray((dos_dir / "VSTART.COM").read_bytes())
    odd[-1] ^= 0xFF
    (foreign / "VSTART.COM").write_bytes(bytes(odd))
    other = tree({"CONFIG.SYS": crlf(["FILES=20"])}, programs=False)
    before = snapshot(other)
    done = install(["--root", str(other), "--programs", str(foreign)])
    t.check("a release whose VESTRIK.COM is not VSTART.COM's: refused, nothing changed",
            done.returncode == 2 and snapshot(other) == before and "gehören nicht zusammen" in said(done), said(done))


def test_uninstall(t: Checks) -> None:
    root = tree({"FDCONFIG.SYS": crlf(FREEDOS_13)})
    install(["--root", str(root)])
    config = root / "FDCONFIG.SYS"
    config.write_bytes(config.read_bytes() + b"REM von Hand\r\n")
    done = install(["--root", str(root), "--uninstall"], password=None)
    lines = lines_of(config.read_bytes())
    t.check("changed since the install: only its lines go, the menu is named in FDCONFIG.VBK",
            done.returncode == 0 and GATE not in lines and "SET CONFIG=1" not in lines and "SWITCHES=/N" not in lines
            and "REM von Hand" in lines and "FDCONFIG.VBK" in said(done) and (root / "FDCONFIG.VBK").is_file(),
            f"{said(done)}\n{lines}")
    t.check("the data files and the log stay", (root / "VESTRIK" / "Vestrik.001").is_file())
    # The install's own file whose backup is gone: its lines go, the rest stays.
    plain = tree({"FDCONFIG.SYS": crlf(["FILES=20"])})
    install(["--root", str(plain)])
    (plain / "FDCONFIG.VBK").unlink()
    done = install(["--root", str(plain), "--uninstall"], password=None)
    t.check("the install's own file, its backup gone: only its lines go",
            done.returncode == 0 and (plain / "FDCONFIG.SYS").read_bytes() == crlf(["FILES=20"])
            and "das /N von SWITCHES auch" in said(done), f"{said(done)}\n{(plain / 'FDCONFIG.SYS').read_bytes()!r}")
    done = install(["--root", str(root), "--uninstall", "--remove-files"], password=None)
    t.check("--remove-files: the data files go, the programs stay",
            done.returncode == 0 and not (root / "VESTRIK" / "Vestrik.001").exists()
            and not (root / "VESTRIK" / "Vestrik.003").exists() and (root / "VESTRIK" / "VSTART.COM").is_file(),
            said(done))


# --- the check ------------------------------------------------------------------------------

def broken(kind: str) -> list[str]:
    """A wired disk broken in one way; the disk's arguments."""
    root = tree({"FDCONFIG.SYS": crlf(["FILES=20"])})
    done = install(["--root", str(root)])
    assert done.returncode == 0, said(done)
    lock = root / "VESTRIK"
    config = root / "FDCONFIG.SYS"
    if kind == "lock missing":
        (lock / "VESTRIK.COM").unlink()
    elif kind == "lock damaged":
        data = bytearray((lock / "VESTRIK.COM").read_bytes())
        data[100] ^= 1
        (lock / "VESTRIK.COM").write_bytes(bytes(data))
    elif kind == "start program missing":
        (lock / "VSTART.COM").unlink()
    elif kind == "data file missing":
        (lock / "Vestrik.002").unlink()
    elif kind == "line pointing elsewhere":
        config.write_bytes(config.read_bytes().replace(b"C:\\VESTRIK\\VSTART.COM", b"C:\\OTHER\\VSTART.COM"))
    elif kind == "SWITCHES=/N missing":
        config.write_bytes(config.read_bytes().replace(b"SWITCHES=/N\r\n", b""))
    elif kind == "a menu left":
        config.write_bytes(b"MENUDEFAULT=1,5\r\nMENU 1 - eins\r\n" + config.read_bytes())
    return ["--root", str(root)]


CHECK_TABLE = [
    ("lock missing", "VESTRIK.COM in C:\\VESTRIK fehlt"),
    ("lock damaged", "VESTRIK.COM in C:\\VESTRIK ist beschädigt"),
    ("start program missing", "VSTART.COM in C:\\VESTRIK fehlt"),
    ("data file missing", "Vestrik.002 in C:\\VESTRIK fehlt"),
    ("line pointing elsewhere", "startet die Sperre in C:\\OTHER, nicht in C:\\VESTRIK"),
    ("SWITCHES=/N missing", "SWITCHES=/N fehlt"),
    ("a menu left", "Bootmenü ist geblieben"),
]


def full_floppy() -> list[str]:
    """A wired floppy image (FreeDOS's files but an empty kernel) filled up
    to less than the room the lock needs."""
    image = scratch / "full.img"
    disk = freedos.Floppy.blank(image)
    disk.put({"KERNEL.SYS": b"kernel", "CONFIG.SYS": crlf(["FILES=20"]),
              **{f"VESTRIK/{name}": data for name, data in data_files().items()},
              **{f"VESTRIK/{p}": (dos_dir / p).read_bytes() for p in ("VESTRIK.COM", "VSTART.COM")}})
    done = install(["--image", str(image), "--boot-drive", "A:"], "A:\\VESTRIK")
    assert done.returncode == 0, said(done)
    disk.put({"FILL.BIN": b"\0" * (disk.free_bytes() - 512)})
    return ["--image", str(image), "--boot-drive", "A:"]


def test_check(t: Checks) -> None:
    good = tree({"FDCONFIG.SYS": crlf(["FILES=20"])})
    install(["--root", str(good)])
    done = install(["--root", str(good), "--check"], password=None)
    t.check("a good installation: --check ends with 0",
            done.returncode == 0 and "Prüfung bestanden" in said(done), said(done))
    for kind, fault in CHECK_TABLE:
        done = install(broken(kind) + ["--check"], password=None)
        text = said(done)
        fault_line = next((line for line in text.splitlines() if fault in line), "")
        t.check(f"--check, {kind}: status 1, the fault on a line of its own, its fix below, only it",
                done.returncode == 1 and fault_line.startswith("- ") and not fault_line.endswith("- ")
                and "Abhilfe:" in text and "1 Fehler" in text, text)
    done = install(full_floppy() + ["--check", "A:\\VESTRIK"], password=None)
    room_line = next((line for line in said(done).splitlines() if "Bytes frei" in line), "")
    t.check("--check, a full disk: status 1, how much room it needs and why",
            done.returncode == 1 and room_line.startswith("- ") and re.search(r"beim Start \d+$", room_line) is not None
            and "LOGBUCH.LOG" in said(done), said(done))


def test_image(t: Checks) -> None:
    """The FreeDOS 1.3 layout on a floppy image, as make floppy does it."""
    image = scratch / "menu.img"
    disk = freedos.Floppy.blank(image)
    disk.put({"KERNEL.SYS": b"kernel", "FDCONFIG.SYS": crlf(FREEDOS_13),
              **{f"VESTRIK/{name}": data for name, data in data_files().items()}})
    before = disk.read("FDCONFIG.SYS")
    done = install(["--image", str(image), "--boot-drive", "A:", "--programs", str(dos_dir)], "A:\\VESTRIK")
    lines = lines_of(disk.read("FDCONFIG.SYS"))
    t.check("an image: the menu made flat, the programs copied in, the check passed",
            done.returncode == 0 and lines[1:3] == ["SET CONFIG=1", "SWITCHES=/N"]
            and lines[-1] == "INSTALL=A:\\VESTRIK\\VSTART.COM" and disk.read("FDCONFIG.VBK") == before
            and disk.read("VESTRIK/VSTART.COM") == (dos_dir / "VSTART.COM").read_bytes()
            and "Prüfung bestanden" in said(done), f"{said(done)}\n{lines}")
    done = install(["--image", str(image), "--boot-drive", "A:", "--uninstall", "A:\\VESTRIK"], password=None)
    t.check("an image: the uninstall puts FDCONFIG.SYS back byte for byte",
            done.returncode == 0 and disk.read("FDCONFIG.SYS") == before and disk.read("FDCONFIG.VBK") is None, said(done))


def mark(plan: int, keep_old: bool, new: bytes, target: str) -> bytes:
    """The mark of a change under way (tools/install/startup_change.h)."""
    body = b"VIM\x01" + bytes([plan, int(keep_old), 0]) + struct.pack("<IIII", len(new), zlib.crc32(new), 0, 0)
    body += bytes([len(target)]) + target.encode() + bytes(80 - len(target))
    return body + struct.pack("<I", zlib.crc32(body))


def test_a_change_cut_off(t: Checks) -> None:
    """Cut while CONFIG.SYS stood in for FDCONFIG.SYS, which was away as
    FDCONFIG.VBK: the next run finishes the change into FDCONFIG.SYS, then
    finds the gate wired."""
    root = tree({"FDCONFIG.SYS": crlf(["FILES=20"])})
    install(["--root", str(root)])
    new, old = (root / "FDCONFIG.SYS").read_bytes(), (root / "FDCONFIG.VBK").read_bytes()
    (root / "FDCONFIG.SYS").unlink()
    (root / "FDCONFIG.VNW").write_bytes(new)
    (root / "CONFIG.SYS").write_bytes(new)
    (root / "VINSTALL.VMK").write_bytes(mark(3, True, new, "C:\\FDCONFIG.SYS"))
    checked = install(["--root", str(root), "--check"], password=None)
    t.check("--check names the change cut off and ends with 1",
            checked.returncode == 1 and "unterbrochen" in said(checked), said(checked))
    done = install(["--root", str(root)])
    left = sorted(p.name for p in root.iterdir() if p.is_file())
    t.check("the next run finishes it: FDCONFIG.SYS the new text, the old one kept, no CONFIG.SYS, no work file",
            done.returncode == 0 and "Unterbrochene Änderung" in said(done)
            and (root / "FDCONFIG.SYS").read_bytes() == new and (root / "FDCONFIG.VBK").read_bytes() == old
            and left == ["FDCONFIG.SYS", "FDCONFIG.VBK", "KERNEL.SYS"], f"{said(done)}\n{left}")


def test_hashed_password(t: Checks) -> None:
    """The lock's comparison of the hashed form: the right password wires,
    a wrong one does not."""
    hashed = freedos.installation(host_bin, PASSWORD, store="hashed", iterations=3)
    for password, status in ((PASSWORD, 0), ("falsch", 2)):
        root = tree({"FDCONFIG.SYS": crlf(["FILES=20"])})
        for name, data in hashed.items():
            (root / "VESTRIK" / name).write_bytes(data)
        before = snapshot(root)
        done = install(["--root", str(root)], password=password)
        t.check(f"a hashed password, {'the right' if status == 0 else 'a wrong'} one typed: status {status}",
                done.returncode == status and (snapshot(root) == before) == (status != 0), said(done))


def test_password_at_the_terminal(t: Checks) -> None:
    """The password typed once at a terminal, its keys read as the lock's
    keyboard reads them: Backspace begins it again, Esc as the first key
    leaves, nothing shown."""
    for keys, status, what in ((b"xy\x7f" + PASSWORD.encode() + b"\r", 0, "Backspace, then the password: wired"),
                               (b"\x1b", 2, "Esc as the first key: left, nothing changed"),
                               (b"falsch\r", 2, "a wrong password: nothing wired")):
        root = tree({"FDCONFIG.SYS": crlf(["FILES=20"])})
        before = snapshot(root)
        run = pty_host.HostRun(host_bin / "vestrik-install", root, args=["--root", str(root)],
                               path=os.environ.get("PATH", "/usr/bin:/bin"))
        run.wait_for_output(b"Pa\xc3\x9fwort: ")
        run.type(keys)
        end = run.finish(30)
        shown = bytes(run.output).decode("utf-8", "replace")
        changed = snapshot(root) != before
        t.check(f"at the terminal, {what} (status {status})",
                end.status == status and changed == (status == 0) and PASSWORD not in shown and "falsch" not in shown,
                f"status {end.status}: {shown}{run.stderr.decode('utf-8', 'replace')}")


def test_command_line(t: Checks) -> None:
    program = str(host_bin / "vestrik-install")
    helped = subprocess.run([program, "--help"], capture_output=True, timeout=30)
    text = helped.stdout.decode("utf-8", "replace")
    t.check("--help: status 0, the commands and --root/--image", helped.returncode == 0 and "--check" in text
            and "--uninstall" in text and "--image" in text, text)
    version = subprocess.run([program, "--version"], capture_output=True, timeout=30)
    t.check("--version: status 0, the version", version.returncode == 0 and b"Vestrik" in version.stdout)
    root = tree({"FDCONFIG.SYS": crlf(["FILES=20"])})
    for args in (["--frobnicate"], ["--check", "--uninstall"], ["--remove-files"], ["--menu-choice"],
                 ["--boot-drive", "CC"], ["VESTRIK"], []):
        disk = ["--root", str(root)] if args != [] else []
        done = subprocess.run([program, *disk, *args], capture_output=True, timeout=30)
        t.check(f"{' '.join(args) or 'no disk'}: status 2", done.returncode == 2, said(done))


def main() -> int:
    global host_bin, dos_dir, scratch
    args = parse_arguments()
    host_bin, dos_dir = args.host_bin, args.dos_dir
    c = Checks()
    if not c.need("vestrik-install", host_bin / "vestrik-install", host_bin / "vestrik-setup",
                  dos_dir / "VESTRIK.COM", dos_dir / "VSTART.COM"):
        c.finish()
    if not c.check("mtools is installed (Debian package mtools)", shutil.which("mformat") is not None):
        c.finish()
    scratch = Path(tempfile.mkdtemp(prefix="vestrik-install-"))
    try:
        return run_tests([test_startup_files, test_refusals_that_change_nothing, test_programs_and_batch_file,
                          test_uninstall, test_check, test_image, test_a_change_cut_off,
                          test_hashed_password, test_password_at_the_terminal, test_command_line])
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
