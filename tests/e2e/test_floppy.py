"""The demo floppy (tools/floppy.py, `make floppy`): without a FreeDOS boot
floppy, or with a file that is not one, it refuses with a message that
says what to do; with the FreeDOS floppy (../shared/freedos/ or
VESTRIK_FREEDOS_IMAGE) the demo floppy is a 1.44 MB image that boots in
QEMU to the lock, takes the demo password, lets the boot go on, and
leaves the FreeDOS floppy it came from unchanged. With --keep (make
run-dos) a floppy is kept, and nothing said, while the release it was made
from is unchanged; a changed release makes a new one, with a line that
says so. Booted without a display (QEMU in the terminal), it shows how to
leave QEMU and waits for Enter before QEMU takes the terminal. (The start-up
keys on floppies of other layouts: test_freedos_start.py.)
"""

from __future__ import annotations

import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from harness import freedos
from harness import pty_host
from harness.arguments import parse_arguments
from harness.checks import Checks

ROOT = Path(__file__).resolve().parent.parent.parent


def floppy_tool(scratch: Path, dos_dir: Path, host_bin: Path, image: str | None,
                dist: Path | None = None, keep: bool = False) -> subprocess.CompletedProcess:
    env = dict(os.environ)
    if image is not None:
        env[freedos.IMAGE_VARIABLE] = image
    return subprocess.run([sys.executable, str(ROOT / "tools/floppy.py"), "--dos-dir", str(dos_dir),
                           "--host-bin", str(host_bin), "--dist", str(dist or scratch / "no-dist"),
                           "--out", str(scratch / "demo.img"), *(["--keep"] if keep else [])],
                          capture_output=True, text=True, env=env, timeout=120)


def floppy_module():
    """tools/floppy.py as a module, for its reading of the start-up file."""
    import importlib.util
    found = importlib.util.spec_from_file_location("floppy_tool", ROOT / "tools/floppy.py")
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


# (The start-up files the demo floppy's installer writes: the table of
# tests/e2e/test_vestrik_install.py, since vestrik-install writes them.)
# A configuration, and the batch file its shell runs.
BATCHES = [
    (["SHELL=A:\\COMMAND.COM /E:512 /P"], "AUTOEXEC.BAT"),
    (["SHELL=C:\\FDOS\\BIN\\COMMAND.COM C:\\FDOS\\BIN /E:1024 /P=C:\\FDAUTO.BAT"], "FDAUTO.BAT"),
    (["SHELLHIGH=A:\\COMMAND.COM /P=A:\\DOS\\START.BAT"], "DOS/START.BAT"),
    (["FILES=20"], "AUTOEXEC.BAT"),
]


def test_start_up_batch(c: Checks) -> None:
    tool = floppy_module()
    for given, batch in BATCHES:
        found = tool.start_up_batch("\r\n".join(given) + "\r\n")
        c.check(f"the start-up batch file of {given[0]!r}: {batch}", found == batch, found)


def test_refusals(c: Checks, scratch: Path, dos_dir: Path, host_bin: Path) -> None:
    absent = floppy_tool(scratch, dos_dir, host_bin, str(scratch / "nowhere.img"))
    c.check("no FreeDOS floppy: refused with status 1", absent.returncode == 1, absent.stderr)
    c.check("no FreeDOS floppy: the message names the path and the variable",
            "nowhere.img" in absent.stderr and freedos.IMAGE_VARIABLE in absent.stderr, absent.stderr)
    not_floppy = scratch / "small.img"
    not_floppy.write_bytes(b"\0" * 720 * 1024)
    wrong = floppy_tool(scratch, dos_dir, host_bin, str(not_floppy))
    c.check("a file that is no 1.44 MB boot floppy: refused", wrong.returncode == 1
            and "1.44 MB" in wrong.stderr, wrong.stderr)
    c.check("nothing written when refused", not (scratch / "demo.img").exists())


def test_boot(c: Checks, scratch: Path, dos_dir: Path, host_bin: Path) -> None:
    source = freedos.image_path()
    before = hashlib.sha256(source.read_bytes()).hexdigest()
    dist = scratch / "dist"
    subprocess.run([sys.executable, str(ROOT / "tools/dist.py"), "--dos-dir", str(dos_dir), "--out", str(dist)],
                   check=True, capture_output=True, timeout=60)
    made = floppy_tool(scratch, dos_dir, host_bin, None, dist / "VESTRIK")
    image = scratch / "demo.img"
    c.check("make floppy: status 0", made.returncode == 0, made.stderr)
    c.check("the demo floppy is 1.44 MB", image.is_file() and image.stat().st_size == 1474560)
    disk = freedos.Floppy(image)
    on_floppy = disk.files("VESTRIK")
    c.check("A:\\VESTRIK holds the programs as built",
            on_floppy.get("VESTRIK.COM") == (dos_dir / "VESTRIK.COM").read_bytes()
            and on_floppy.get("VSETUP.COM") == (dos_dir / "VSETUP.COM").read_bytes()
            and on_floppy.get("VSTART.COM") == (dos_dir / "VSTART.COM").read_bytes())
    c.check("A:\\VESTRIK holds an installation and the release's texts",
            {"VESTRIK.001", "VESTRIK.002", "VESTRIK.003", "LIESMICH.TXT", "BEISPIEL.SYS", "BEISPIEL.BAT"}
            <= set(on_floppy), str(sorted(on_floppy)))
    config = (disk.read("CONFIG.SYS") or b"").decode("cp437").splitlines()
    c.check("CONFIG.SYS starts the lock with the guide's lines, written by vestrik-install",
            all(line in config for line in freedos.guide_configuration("A:"))
            and config[0].startswith("REM Vestrik-Sperre (VINSTALL):") and disk.read("CONFIG.VBK") is not None,
            str(config))
    with freedos.PC(disk) as pc:
        try:
            screen = pc.wait_for_text("Paßwort:", timeout=60)
            c.check("the floppy boots to the lock's prompt", "Paßwort:" in screen.row_text(12), screen.text())
            pc.type("vestrik<Enter>")
            pc.wait_for_text("Keine Eintragungen im Logbuch.", timeout=60)
            pc.type("<Enter>")
            screen = pc.wait_for_text("Zugang gewährt", timeout=60)
            c.check("the demo password lets the boot go on", freedos.shows(screen, "Zugang gewährt"), screen.text())
            screen = pc.wait_for_text("Das Paßwort der Demo ist vestrik", timeout=60)
            c.check("the start-up file then names the demo password",
                    freedos.shows(screen, "Das Paßwort der Demo ist vestrik"), screen.text())
        except (TimeoutError, freedos.QmpError) as e:
            c.check("the floppy boots to the lock and the demo password lets the boot go on", False, str(e))
    log = disk.read("VESTRIK/LOGBUCH.LOG") or b""
    c.check("the boot's run is in the audit log", b"Richtiges Pa\xe1wort" in log, repr(log[-200:]))
    c.check("the FreeDOS floppy it came from is unchanged",
            hashlib.sha256(source.read_bytes()).hexdigest() == before)


def test_keep(c: Checks, scratch: Path, dos_dir: Path, host_bin: Path) -> None:
    dist = scratch / "dist-keep"
    subprocess.run([sys.executable, str(ROOT / "tools/dist.py"), "--dos-dir", str(dos_dir), "--out", str(dist)],
                   check=True, capture_output=True, timeout=60)
    image = scratch / "demo.img"
    image.unlink(missing_ok=True)
    first = floppy_tool(scratch, dos_dir, host_bin, None, dist / "VESTRIK", keep=True)
    c.check("--keep without a floppy: a new one, and it says so",
            first.returncode == 0 and image.is_file() and "A new demo floppy" in first.stdout, first.stdout)
    made = image.read_bytes()
    again = floppy_tool(scratch, dos_dir, host_bin, None, dist / "VESTRIK", keep=True)
    c.check("--keep with the release unchanged: the floppy kept, nothing said",
            again.returncode == 0 and again.stdout == "" and image.read_bytes() == made, again.stdout)
    manual = dist / "VESTRIK" / "LIESMICH.TXT"
    manual.write_bytes(manual.read_bytes() + b"Nachtrag\r\n")
    changed = floppy_tool(scratch, dos_dir, host_bin, None, dist / "VESTRIK", keep=True)
    c.check("--keep after a change of the release: a new floppy with the new text, and it says so",
            changed.returncode == 0 and "the release changed" in changed.stdout
            and (freedos.Floppy(image).read("VESTRIK/LIESMICH.TXT") or b"").endswith(b"Nachtrag\r\n"),
            changed.stdout)


def test_boot_in_terminal(c: Checks, scratch: Path) -> None:
    """make run-dos without a display: QEMU would take the terminal at once,
    so the way out is shown and the boot waits for Enter (a stand-in QEMU
    on PATH records its start)."""
    fake = scratch / "fake-bin"
    fake.mkdir()
    started = scratch / "qemu-started"
    (fake / freedos.QEMU).write_text(f'#!/bin/sh\necho "$@" > {started}\n')
    (fake / freedos.QEMU).chmod(0o755)
    image = scratch / "boot.img"
    image.write_bytes(b"\0" * 1474560)
    run = pty_host.HostRun(sys.executable, scratch, args=[str(ROOT / "tools/floppy.py"), "--boot", "--out", str(image)],
                           path=f"{fake}:{os.environ.get('PATH', '/usr/bin:/bin')}")
    def shown() -> str:  # (input() writes its prompt to standard error)
        return (bytes(run.output) + run.stderr).decode("utf-8", "replace")
    deadline = time.monotonic() + 20
    while "Enter boots it" not in shown() and run.alive() and time.monotonic() < deadline:
        run.pump(0.1)
    c.check("run-dos in a terminal: the way out of QEMU is shown and the boot waits for Enter",
            "Alt+2 then 'quit'" in shown() and "Enter boots it" in shown() and not started.exists(), shown())
    run.type(b"\r")
    status = run.finish(20).status
    c.check("run-dos in a terminal: Enter boots the floppy in the terminal (curses)",
            status == 0 and started.exists() and "-display curses" in started.read_text(), shown())


def main() -> None:
    args = parse_arguments()
    dos_dir, host_bin = args.dos_dir, args.host_bin
    c = Checks()
    scratch = Path(tempfile.mkdtemp(prefix="vestrik-floppy-"))
    try:
        test_start_up_batch(c)
        test_refusals(c, scratch, dos_dir, host_bin)
        test_boot_in_terminal(c, scratch)
        if c.need("booting the demo floppy", "freedos"):
            test_boot(c, scratch, dos_dir, host_bin)
            test_keep(c, scratch, dos_dir, host_bin)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    c.finish()


if __name__ == "__main__":
    main()
