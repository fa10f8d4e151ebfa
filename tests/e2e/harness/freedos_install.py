"""The FreeDOS PC that boots its hard disk C: with FreeDOS 1.3 style
start-up files (FDCONFIG.SYS with a boot menu and no SWITCHES=/N, FDAUTO.BAT
testing %CONFIG%), the lock's data files in C:\\VESTRIK and the release's
programs in C:\\FREEDOS\\BIN on its PATH, as a FreeDOS package puts them;
and the owner at its prompt running VINSTALL. For the installer's tests
(test_freedos_install.py, test_freedos_install_cuts.py).
"""

from __future__ import annotations

import re
import shutil
import time
from pathlib import Path

from harness import freedos

PASSWORD = "geheim"
PROMPT = "Paßwort:"
# FDAUTO.BAT says it ran, with the CONFIG the kernel (or SET CONFIG=) set.
RAN = "FDAUTO-RAN"
KERNEL_COMPLAINS = re.compile(r"error in line|Bad or missing|Unrecognized command", re.I)

# FreeDOS 1.3's start-up on C:, its menu's default after one second here.
CONFIG = freedos.freedos_13_config("C:", 1)
AUTO = freedos.crlf([
    "@ECHO OFF",
    "SET DOSDIR=C:\\FREEDOS",
    "SET PATH=C:\\FREEDOS\\BIN;C:\\",
    "PROMPT $P$G",
    'IF "%CONFIG%"=="1" ECHO ' + RAN + " MENU-1",
    'IF NOT "%CONFIG%"=="1" ECHO ' + RAN + " CONFIG-%CONFIG%",
])
PROGRAMS = ("VESTRIK.COM", "VSTART.COM", "VINSTALL.COM", "VSETUP.COM")


def prepared_disk(path: Path, dos_dir: Path, host_bin: Path, config: bytes = CONFIG) -> freedos.HardDisk:
    disk = freedos.HardDisk.made(path)
    files = {"FDCONFIG.SYS": config, "FDAUTO.BAT": AUTO}
    files.update({f"VESTRIK/{n}": d for n, d in freedos.installation(host_bin, PASSWORD).items()})
    files.update({f"FREEDOS/BIN/{p}": (dos_dir / p).read_bytes() for p in PROGRAMS})
    disk.put(files)
    return disk


def copy_of(disk: freedos.HardDisk, path: Path) -> freedos.HardDisk:
    shutil.copyfile(disk.path, path)
    return freedos.HardDisk(path)


def rows(screen) -> list[str]:
    return [screen.row_text(r).rstrip() for r in range(1, 26)]


def at_prompt(screen) -> bool:
    """The shell waits: the last row with text is its prompt alone (C:\\>,
    or A:\\> when the PC started from a floppy)."""
    filled = [r for r in rows(screen) if r.strip()]
    return bool(filled) and re.fullmatch(r"[A-Z]:\\>", filled[-1]) is not None


def booted(pc: freedos.PC, timeout: float = 60) -> str:
    """Until the boot shows the gate ("gate"), FDAUTO.BAT's line at a
    prompt ("fdauto"), or a prompt without it ("shell")."""
    screen = pc.wait_for(lambda s: PROMPT in s.text() or at_prompt(s), timeout)
    if PROMPT in screen.text():
        return "gate"
    return "fdauto" if RAN in screen.text() else "shell"


def through_the_gate(pc: freedos.PC, password: str = PASSWORD) -> freedos.Screen:
    """The password at the gate, the review, and the boot on to FDAUTO.BAT's
    prompt."""
    pc.wait_for_text(PROMPT, timeout=60)
    pc.type(password + "<Enter>")
    pc.wait_for(lambda s: "Logbuch" in s.row_text(1) or "Keine Eintragungen im Logbuch." in s.text(), timeout=60)
    pc.type("<Enter>")
    return pc.wait_for(lambda s: RAN in s.text() and at_prompt(s), timeout=60)


def command(pc: freedos.PC, line: str, password: str | None = None, timeout: float = 120) -> tuple[int, str]:
    """A command at the prompt on a cleared screen (the password typed when
    the installer asks for it); its exit status, as IF ERRORLEVEL tells it,
    and the screen it left."""
    pc.type("CLS<Enter>")
    pc.wait_for(lambda s: len([r for r in rows(s) if r.strip()]) == 1 and at_prompt(s), timeout=30)
    pc.type(line + "<Enter>")
    if password is not None:
        pc.wait_for_text(PROMPT, timeout=timeout)
        pc.type(password + "<Enter>")
    screen = pc.wait_for(lambda s: at_prompt(s) and len([r for r in rows(s) if r.strip()]) > 1, timeout)
    said = "\n".join(r for r in rows(screen) if r.strip())
    pc.type("IF ERRORLEVEL 2 ECHO RC=2<Enter>")
    pc.type("IF ERRORLEVEL 1 IF NOT ERRORLEVEL 2 ECHO RC=1<Enter>")
    pc.type("IF NOT ERRORLEVEL 1 ECHO RC=0<Enter>")
    screen = pc.wait_for(lambda s: any(r.startswith("RC=") for r in rows(s)), timeout=30)
    status = next(int(r[3]) for r in rows(screen) if r.startswith("RC="))
    return status, said


def settle(pc: freedos.PC) -> None:
    """The guest's disk buffers written before the power goes (the kernel
    writes what it holds when a program ends; a second of its own time is
    plenty)."""
    pc.let_run(1)
    time.sleep(0.2)
