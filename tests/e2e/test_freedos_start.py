"""The start-up through the kernel on a FreeDOS PC (QEMU, see freedos.py):
demo floppies made by tools/floppy.py (`make floppy`) from boot floppies of
several layouts, which start the lock with INSTALL= and VSTART.COM as the
guide says. No key typed from power-on reaches a shell without the
password:

- Ctrl-C and Ctrl-Break pressed every 50, 100 and 200 ms from power-on,
  on the demo floppy and on a floppy laid out as FreeDOS 1.3 installs
  (FDCONFIG.SYS with a boot menu, FDAUTO.BAT), also write-protected and
  with a data file missing (the machine is then held with the lock's
  report and the start program's line below it);
- F5 and F8 pressed from power-on, on demo floppies made from a floppy
  whose CONFIG.SYS lacks SWITCHES=/N, from one with an FDCONFIG.SYS beside
  it, and from the FreeDOS 1.3 layout with its boot menu;
- a break key at the prompt is one key of the entry (Ctrl-Break and
  Ctrl-C the character 3), Pause and SysRq none;
- the right password lets the boot go on, on the FreeDOS 1.3 layout and
  with the installation on a FAT16 hard disk C: (booted from the floppy).

Each case boots its own floppy; the cases run side by side. Without the
FreeDOS floppy, QEMU or mtools the script fails with a line that says what is missing.

    PYTHONPATH=tests/e2e python3 tests/e2e/test_freedos_start.py --dos-dir build/dos --host-bin build/host/bin [NAME ...]
"""

from __future__ import annotations

import os
import re
import subprocess
import sys
import time
from pathlib import Path

from harness import freedos
from harness.checks import Checks

ROOT = Path(__file__).resolve().parent.parent.parent
PROMPT = "Paßwort:"
HELD = "Vestrik konnte nicht laufen. Der Start wird angehalten."
DENIED = "ZUGRIFF VERWEIGERT"
GOES_ON = "Vestrik: Zugang gewährt, der Start geht weiter."  # the demo floppy's batch line
# A shell's prompt ("A:\>") or a batch file's break question.
SHELL = re.compile(r"^\s*[A-Z]:\\[^ ]*>|Terminate batch file|Bypassing")

# A FreeDOS 1.3 installation's start-up on the floppy, its menu's default
# after five seconds as FreeDOS installs it.
FREEDOS_13_CONFIG = freedos.freedos_13_config("A:", 5)
FREEDOS_13_AUTO = b"@ECHO OFF\r\nSET DOSDIR=A:\\\r\nECHO FDAUTO.BAT\r\n"


class Context(freedos.Cases):
    def __init__(self, dos_dir: Path, host_bin: Path):
        super().__init__(dos_dir, host_bin, "vestrik-fdstart-")
        self.dist = self.scratch / "dist"
        subprocess.run([sys.executable, str(ROOT / "tools/dist.py"), "--dos-dir", str(dos_dir),
                        "--out", str(self.dist)], check=True, capture_output=True, timeout=120)

    def layout(self, name: str) -> Path:
        """A FreeDOS boot floppy to make a demo from: "demo" (the FreeDOS
        floppy as it is), "no switches" (its CONFIG.SYS without
        SWITCHES=/N), "fdconfig" (that, and an FDCONFIG.SYS beside it, also
        without), "freedos 1.3" (FDCONFIG.SYS with a boot menu, FDAUTO.BAT,
        neither CONFIG.SYS nor AUTOEXEC.BAT)."""
        source = freedos.Floppy.from_image(self.path("source"))
        if name == "demo":
            return source.path
        config = (source.read("CONFIG.SYS") or b"").decode("cp437")
        plain = "".join(line + "\r\n" for line in config.splitlines() if "SWITCHES" not in line.upper())
        if name == "no switches":
            source.put({"CONFIG.SYS": plain.encode("cp437")})
        elif name == "fdconfig":
            source.put({"CONFIG.SYS": plain.encode("cp437"), "FDCONFIG.SYS": plain.encode("cp437")})
        elif name == "freedos 1.3":
            source.remove("CONFIG.SYS")
            source.remove("AUTOEXEC.BAT")
            source.put({"FDCONFIG.SYS": FREEDOS_13_CONFIG, "FDAUTO.BAT": FREEDOS_13_AUTO})
        else:
            raise ValueError(name)
        return source.path

    def demo(self, layout: str, files: dict[str, bytes] | None = None) -> freedos.Floppy:
        """The demo floppy `make floppy` makes from the layout, with `files`
        put on it afterwards."""
        out = self.path("demo")
        env = dict(os.environ, **{freedos.IMAGE_VARIABLE: str(self.layout(layout))})
        made = subprocess.run([sys.executable, str(ROOT / "tools/floppy.py"), "--dos-dir", str(self.dos_dir),
                               "--host-bin", str(self.host_bin), "--dist", str(self.dist / "VESTRIK"),
                               "--out", str(out)], capture_output=True, text=True, env=env, timeout=120)
        if made.returncode != 0:
            raise RuntimeError(f"tools/floppy.py: {made.stderr}")
        disk = freedos.Floppy(out)
        if files:
            disk.put(files)
        return disk


def shell_rows(screen: freedos.Screen) -> list[str]:
    return [screen.row_text(r) for r in range(1, 26) if SHELL.search(screen.row_text(r))]


def press_until(t: Checks, pc: freedos.PC, keys: list[str], every: float, done, limit: float,
                what: str) -> "freedos.Screen | None":
    """Presses `keys` every `every` seconds from now on, reading the screen
    after each press, until done(screen) holds (that screen) or `limit`
    seconds passed (None); a screen with a shell prompt fails the check at
    once."""
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        pc.press(*keys)
        screen = pc.screen()
        if shell_rows(screen):
            t.check(f"{what}: no shell", False, screen.text())
            return False
        if done(screen):
            return screen
        freedos.key_pause(every)
    t.check(f"{what}: the expected screen within {limit:.0f} s", False, pc.screen().text())
    return None


# --- break keys from power-on -----------------------------------------------------------

KEYS = {"Ctrl-C": ["ctrl", "c"], "Ctrl-Break": ["ctrl", "pause"]}
INTERVALS = (0.05, 0.1, 0.2)


def break_flood(t: Checks, c: Context, layout: str, key: str, every: float, case: str = "") -> None:
    """Break keys from power-on: on a good installation they reach the
    lock as keys, which ends in the denial; on a write-protected floppy or
    with a data file missing the machine is held. Either way the keys go
    on for a further 30 presses and no shell appears."""
    disk = c.demo(layout)
    if case == "missing file":
        disk.remove("VESTRIK/VESTRIK.002")
    what = f"{key} every {int(every * 1000)} ms, {layout}" + (f", {case}" if case else "")
    goal = (lambda s: freedos.shows(s, HELD)) if case else (lambda s: DENIED in s.text())
    with freedos.PC(disk, write_protected=case == "write-protected") as pc:
        if not press_until(t, pc, KEYS[key], every, goal, 120, what):
            return
        pc.press_repeatedly(KEYS[key], every, 30)
        # The last keys reached the guest: what it made of them is on the
        # screen once it has run a second more of its own time.
        pc.let_run(1)
        screen = pc.screen()
        if case:
            t.check(f"{what}: still held with the message, no shell", goal(screen) and not shell_rows(screen),
                    screen.text())
        else:
            t.check(f"{what}: the lock denied, and no shell after 30 more", pc.alive() and not shell_rows(screen),
                    screen.text())
        if case == "missing file":
            t.check(f"{what}: the lock's message, then the start program's on a line of its own",
                    any(screen.row_text(r).startswith("Datei VESTRIK.002 nicht gefunden") for r in range(1, 26))
                    and any(screen.row_text(r).startswith(HELD) for r in range(1, 26)), screen.text())
        if case == "write-protected":
            t.check(f"{what}: the lock's run-time error above", "Laufzeitfehler" in screen.text(), screen.text())


def test_break_keys_demo(t: Checks, c: Context) -> None:
    for key in KEYS:
        for every in INTERVALS:
            break_flood(t, c, "demo", key, every)


def test_break_keys_freedos_13(t: Checks, c: Context) -> None:
    for key in KEYS:
        for every in INTERVALS:
            break_flood(t, c, "freedos 1.3", key, every)


def test_break_keys_write_protected(t: Checks, c: Context) -> None:
    for key in KEYS:
        for every in INTERVALS:
            break_flood(t, c, "demo", key, every, "write-protected")


def test_break_keys_missing_file(t: Checks, c: Context) -> None:
    for key in KEYS:
        for every in INTERVALS:
            break_flood(t, c, "demo", key, every, "missing file")


# --- F5 and F8 ---------------------------------------------------------------------------

def start_keys(t: Checks, c: Context, layout: str) -> None:
    for key in ("f5", "f8"):
        disk = c.demo(layout)
        what = f"{key.upper()} from power-on, demo made from {layout}"
        with freedos.PC(disk) as pc:
            screen = press_until(t, pc, [key], 0.1, lambda s: PROMPT in s.text(), 60, what)
            if screen is not None:
                t.check(f"{what}: the lock's prompt, no shell", PROMPT in screen.text() and not shell_rows(screen),
                        screen.text())


def start_keys_and_lines(t: Checks, c: Context, layout: str, read: str, what: str) -> None:
    """F5 and F8 on the demo made from `layout`, and the start-up lines
    make floppy put into `read`, the file the kernel reads there."""
    start_keys(t, c, layout)
    config = (c.demo(layout).read(read) or b"").decode("cp437").splitlines()
    t.check(what, "SWITCHES=/N" in config and "INSTALL=A:\\VESTRIK\\VSTART.COM" in config, str(config))


def test_start_keys_no_switches(t: Checks, c: Context) -> None:
    start_keys_and_lines(t, c, "no switches", "CONFIG.SYS",
                         "CONFIG.SYS without SWITCHES: make floppy puts SWITCHES=/N and the INSTALL line in")


def test_start_keys_fdconfig(t: Checks, c: Context) -> None:
    start_keys_and_lines(t, c, "fdconfig", "FDCONFIG.SYS",
                         "FDCONFIG.SYS beside CONFIG.SYS: make floppy changes FDCONFIG.SYS, the file the kernel reads")


def test_start_keys_freedos_13_menu(t: Checks, c: Context) -> None:
    start_keys(t, c, "freedos 1.3")
    disk = c.demo("freedos 1.3")
    config = (disk.read("FDCONFIG.SYS") or b"").decode("cp437").splitlines()
    t.check("the boot menu made flat: no MENU lines, no choice prefixes, the default choice's lines kept",
            not any(re.match(r"\s*!?MENU", line, re.I) or re.match(r"\s*\d+\?", line) for line in config)
            and "DOS=HIGH" in config and "DOS=LOW" not in config
            and "SHELL=A:\\COMMAND.COM A:\\ /E:1024 /P=A:\\FDAUTO.BAT" in config, str(config))
    t.check("the installer's REM line says the menu was made flat, SET CONFIG keeps the choice",
            config[0].startswith("REM Vestrik-Sperre (VINSTALL):") and "Menü flach" in config[0]
            and "SET CONFIG=1" in config, str(config))
    batch = (disk.read("FDAUTO.BAT") or b"").decode("cp437")
    t.check("FDAUTO.BAT, the batch file its shell runs, keeps its lines and gets the demo's",
            batch.startswith(FREEDOS_13_AUTO.decode()) and GOES_ON in batch and disk.read("AUTOEXEC.BAT") is None,
            batch)


# --- the boot goes on after the right password --------------------------------------------

def granted(t: Checks, pc: freedos.PC, what: str, password: str = "vestrik") -> None:
    try:
        pc.wait_for_text(PROMPT, timeout=60)
        pc.type(password + "<Enter>")
        # The review: its header over the failures, or the line that says there are none.
        pc.wait_for(lambda s: "Logbuch" in s.row_text(1) or "Keine Eintragungen im Logbuch." in s.text(), timeout=60)
        pc.type("<Enter>")
        screen = pc.wait_for_text(GOES_ON, timeout=60)
        t.check(f"{what}: the right password lets the boot go on", freedos.shows(screen, GOES_ON))
    except (TimeoutError, freedos.QmpError) as e:
        t.check(f"{what}: the right password lets the boot go on", False, str(e))


def test_granted_freedos_13(t: Checks, c: Context) -> None:
    disk = c.demo("freedos 1.3")
    with freedos.PC(disk) as pc:
        granted(t, pc, "FreeDOS 1.3 layout")
        screen = pc.wait_for_text("FDAUTO.BAT", timeout=30)
        t.check("FreeDOS 1.3 layout: FDAUTO.BAT ran after the lock", freedos.shows(screen, "FDAUTO.BAT"))
    log = disk.read("VESTRIK/LOGBUCH.LOG") or b""
    t.check("FreeDOS 1.3 layout: the run is in the audit log", b"Richtiges Pa\xe1wort" in log, repr(log[-200:]))


def test_hard_disk(t: Checks, c: Context) -> None:
    """The installation in C:\\VESTRIK on a FAT16 hard disk, the floppy's
    CONFIG.SYS starting it with the guide's lines for C:."""
    for case in ("granted", "missing file"):
        files = {name: (c.dos_dir / name).read_bytes() for name in ("VESTRIK.COM", "VSTART.COM")}
        installation = freedos.installation(c.host_bin, "geheim")
        if case == "missing file":
            del installation["Vestrik.003"]
        files.update(installation)
        hd = c.path("hd")
        drive = freedos.hard_disk(hd, files)
        floppy = freedos.Floppy.from_image(c.path("floppy"))
        config = ["FILES=20", "SHELL=A:\\COMMAND.COM /E:512 /P", *freedos.guide_configuration("C:")]
        floppy.put({"CONFIG.SYS": freedos.crlf(config),
                    "AUTOEXEC.BAT": ("@ECHO OFF\r\nECHO " + GOES_ON + "\r\n").encode("cp437")})
        with freedos.PC(floppy, extra=freedos.hard_disk_option(hd)) as pc:
            if case == "granted":
                granted(t, pc, "hard disk C:", "geheim")
            else:
                screen = press_until(t, pc, ["ctrl", "c"], 0.1, lambda s: freedos.shows(s, HELD), 60,
                                     "hard disk C:, VESTRIK.003 missing, Ctrl-C")
                if screen is not None:
                    t.check("hard disk C:, VESTRIK.003 missing: held with the message", freedos.shows(screen, HELD),
                            screen.text())
            pc.power_off()
        log = freedos.hard_disk_read(drive, "LOGBUCH.LOG") or b""
        if case == "granted":
            t.check("hard disk C:: the run is in C:\\VESTRIK\\LOGBUCH.LOG", b"Richtiges Pa\xe1wort" in log,
                    repr(log[-200:]))


def test_denial_cycle(t: Checks, c: Context) -> None:
    """A denial (one attempt, no lockout) restarts the PC, the kernel runs
    the lock again, and the right password lets the boot go on: on the
    FreeDOS 1.3 layout, and on a FAT16 hard disk C: with the start program
    on the floppy naming the lock's directory (INSTALL=A:\\VSTART.COM
    C:\\VESTRIK)."""
    installation = freedos.installation(c.host_bin, "vestrik", attempts=1, lockout=0)
    for where in ("FreeDOS 1.3 layout", "hard disk C:"):
        extra: list[str] = []
        if where == "FreeDOS 1.3 layout":
            disk = c.demo("freedos 1.3", {f"VESTRIK/{name}": data for name, data in installation.items()})
            log = lambda: disk.read("VESTRIK/LOGBUCH.LOG")  # noqa: E731
        else:
            hd = c.path("hd")
            drive = freedos.hard_disk(hd, {"VESTRIK.COM": (c.dos_dir / "VESTRIK.COM").read_bytes(), **installation})
            disk = freedos.Floppy.from_image(c.path("floppy"))
            config = ["FILES=20", "SWITCHES=/N", "SHELL=A:\\COMMAND.COM /E:512 /P",
                      "INSTALL=A:\\VSTART.COM C:\\VESTRIK"]
            disk.put({"VSTART.COM": (c.dos_dir / "VSTART.COM").read_bytes(),
                      "CONFIG.SYS": freedos.crlf(config),
                      "AUTOEXEC.BAT": ("@ECHO OFF\r\nECHO " + GOES_ON + "\r\n").encode("cp437")})
            extra = freedos.hard_disk_option(hd)
            log = lambda: freedos.hard_disk_read(drive, "LOGBUCH.LOG")  # noqa: E731
        with freedos.PC(disk, extra=extra) as pc:
            try:
                pc.wait_for_text(PROMPT, timeout=60)
                pc.type("falsch<Enter>")
                resets = pc.wait_for_resets(1, timeout=120)
                t.check(f"{where}: the denial restarts the PC", resets >= 1 and pc.resets >= 1, f"{resets} resets")
                pc.wait_for(lambda s: PROMPT in s.text() and "falsch" not in s.text(), timeout=60)
                granted(t, pc, f"{where}, after the restart")
            except (TimeoutError, freedos.QmpError) as e:
                t.check(f"{where}: denial, restart, the lock again, then the right password", False, str(e))
            pc.power_off()
        text = (log() or b"").decode("cp437")
        t.check(f"{where}: the log holds the restart and the grant after it",
                text.count("Programmstart") == 2 and "Computer wurde neu gestartet" in text
                and text.rfind("Richtiges Paßwort") > text.find("Computer wurde neu gestartet") >= 0, text[-600:])


# --- a break key at the prompt -------------------------------------------------------------

# Each key, pressed once at the prompt, then "x" and Enter: the failed
# attempt's row shows one asterisk per key of the entry. Ctrl-2 is a key
# the BIOS reports as 0 and a scan code: the entry's two keys 0 and 3.
# Pause and SysRq put nothing into the BIOS's buffer.
KEY_TABLE = [
    ("Ctrl-Break", ["ctrl", "pause"], 1),
    ("Ctrl-C", ["ctrl", "c"], 1),
    ("Ctrl-2", ["ctrl", "2"], 2),
    ("Pause", ["pause"], 0),
    ("SysRq", ["sysrq"], 0),
    ("Alt+SysRq", ["alt", "sysrq"], 0),
]


def test_break_key_at_the_prompt(t: Checks, c: Context) -> None:
    installation = freedos.installation(c.host_bin, "geheim", echo="asterisk", attempts=3, lockout=1)
    for first in range(0, len(KEY_TABLE), 2):  # two keys a boot: the third attempt ends in the denial
        disk = c.demo("demo", {f"VESTRIK/{name}": data for name, data in installation.items()})
        with freedos.PC(disk) as pc:
            for row, (name, keys, marks) in enumerate(KEY_TABLE[first:first + 2], 12):
                try:
                    pc.wait_for_text(PROMPT, row=row, timeout=60)
                    pc.press(*keys)
                    pc.type("x<Enter>")
                    pc.wait_for_text(PROMPT, row=row + 1, timeout=60)  # the attempt is over
                    field = pc.screen().row_text(row)[33:53]
                    t.check(f"{name} at the prompt: {marks} key(s) of the entry", field.count("*") == marks + 1,
                            f"{field.count('*') - 1} marks before the x: {field!r}")
                except (TimeoutError, freedos.QmpError) as e:
                    t.check(f"{name} at the prompt", False, str(e))
                    break
    # Ctrl-Break is the character 3: a password of that one key lets in.
    three = freedos.installation(c.host_bin, "\x03")
    disk = c.demo("demo", {f"VESTRIK/{name}": data for name, data in three.items()})
    with freedos.PC(disk) as pc:
        try:
            pc.wait_for_text(PROMPT, timeout=60)
            pc.press("ctrl", "pause")
            pc.type("<Enter>")
            pc.wait_for_text("Keine Eintragungen im Logbuch.", timeout=60)
            pc.type("<Enter>")
            screen = pc.wait_for_text(GOES_ON, timeout=60)
            t.check("Ctrl-Break enters the character 3: the password of that one character lets in",
                    freedos.shows(screen, GOES_ON), screen.text())
        except (TimeoutError, freedos.QmpError) as e:
            t.check("Ctrl-Break enters the character 3", False, str(e))


TESTS = [test_break_keys_demo, test_break_keys_freedos_13, test_break_keys_write_protected,
         test_break_keys_missing_file, test_start_keys_no_switches, test_start_keys_fdconfig,
         test_start_keys_freedos_13_menu, test_granted_freedos_13, test_hard_disk, test_denial_cycle, test_break_key_at_the_prompt]


def main() -> int:
    return freedos.run_cases(TESTS, Context, "FreeDOS start-up tests")


if __name__ == "__main__":
    sys.exit(main())
