"""The lock of the running PC, VLOCK.COM, on a FreeDOS PC (QEMU, see
freedos.py). Each floppy boots through the boot gate (VSTART.COM from the
guide's start-up file) and loads VLOCK after it, as the guide says:

- in a program that counts on screen and appends to a file (COUNTER.COM):
  Ctrl+Alt+L shows the prompt, the keys typed while locked never reach the
  program, a wrong password is journalled and logged, the right one gives
  the screen back (every cell the program does not draw itself, the cursor
  and the mode) and the program counts on;
- at the A:\\> prompt the same lock, and the video memory, the cursor, its
  shape and the mode afterwards byte for byte as before;
- after the idle time (seconds, /I:5S), with a hashed password;
- the attempts run out: the countdown as at boot, marked in Vestrik.003
  first, the prompt again after it and the mark cleared;
- a power cut during that countdown: the next boot's gate runs the lockout;
- in the 50-line and the 40-column text modes and in a graphics mode: the
  lock's 80x25 prompt, and afterwards the mode, the rows, the font height
  and the text memory (all 50 rows) as before;
- loaded twice it says so; VLOCK /U unloads it (its memory block gone from
  the kernel's chain, which MCBWALK.COM walks) and refuses while a resident
  program loaded later (TSRSTUB.COM) lies above it; the memory block it
  keeps is the size tools/sizes.py gives for the README.

Each case boots its own floppy; the cases run side by side. Without the
FreeDOS floppy, QEMU or mtools the script fails with a line that says what
is missing.

    PYTHONPATH=tests/e2e python3 tests/e2e/test_freedos_resident.py --dos-dir build/dos --host-bin build/host/bin [NAME ...]
"""

from __future__ import annotations

import re
import subprocess
import sys
from pathlib import Path

from harness import freedos
from harness.checks import Checks

ROOT = Path(__file__).resolve().parent.parent.parent
PASSWORD = "geheim"
PROMPT = "Paßwort:"
LOADED = "VLOCK ist geladen"
MARKED = bytes.fromhex("023031023031")   # one minute, pending
CLEARED = bytes.fromhex("023031023030")  # one minute, nothing pending
BACK = "Nach Ablauf der Zeit erscheint die Paßwortabfrage wieder."
SWITCHED_OFF = "Der Computer wurde ausgeschaltet bevor die angegebene Zeit abgelaufen war."


class Context(freedos.Cases):
    def __init__(self, dos_dir: Path, host_bin: Path):
        super().__init__(dos_dir, host_bin, "vestrik-fdres-")

    def floppy(self, vlock: str = "", **settings) -> freedos.Floppy:
        """A floppy with the installation (settings by vestrik-setup's option
        names), VLOCK.COM beside the lock, loaded after the gate with the
        words `vlock`, and the test programs in the root folder."""
        files = freedos.installation(self.host_bin, PASSWORD, **settings)
        files["VLOCK.COM"] = (self.dos_dir / "VLOCK.COM").read_bytes()
        disk = freedos.lock_floppy(self.path("disk"), self.dos_dir, files,
                                   after=[f"A:\\VESTRIK\\VLOCK.COM {vlock}".strip()])
        disk.put({name: (self.dos_dir / name).read_bytes()
                  for name in ("COUNTER.COM", "MCBWALK.COM", "TSRSTUB.COM", "VIDMODE.COM")})
        return disk

    def boot(self, disk: freedos.Floppy) -> freedos.PC:
        """Powered on, through the gate with the password, VLOCK loaded, at the prompt."""
        pc = freedos.PC(disk)
        try:
            pc.log_in(PASSWORD, then=LOADED)
            pc.wait_for(lambda s: s.row_text(s.cursor[1]).startswith("A:\\>"), timeout=20)
        except Exception:
            pc.close()
            raise
        return pc


def log_text(disk: freedos.Floppy) -> str:
    return (disk.read("VESTRIK/LOGBUCH.LOG") or b"").decode("cp437")


def journal_lines(disk: freedos.Floppy) -> list[str]:
    return [line for line in (disk.read("VESTRIK/VESTRIK.004") or b"").decode("cp437").split("\r\n") if line]


def video_state(pc: freedos.PC) -> tuple[bytes, bytes]:
    """The text memory the lock draws on, and the BIOS's mode, page,
    cursors and cursor shape (0040:0049-0062)."""
    return pc.memory(0xB8000, 4000), pc.memory(0x449, 0x62 - 0x49 + 1)


def unlock(t: Checks, pc: freedos.PC, what: str) -> None:
    pc.type(PASSWORD + "<Enter>")
    pc.wait_for(lambda s: not freedos.shows(s, PROMPT), timeout=20)
    t.check(f"{what}: the right password ends the lock", not freedos.shows(pc.screen(), PROMPT), pc.screen().text())


def wrong_then_right(t: Checks, pc: freedos.PC, disk: freedos.Floppy, what: str) -> None:
    """At the lock's prompt: a wrong password (journalled and logged before
    the next prompt shows), then the right one."""
    pc.type("falsch<Enter>")
    pc.wait_for_text(PROMPT, row=13, timeout=20)
    t.check(f"{what}: the wrong password is one journal line", len(journal_lines(disk)) == 1,
            str(journal_lines(disk)))
    log = log_text(disk)
    t.check(f"{what}: the lock and the wrong password are in the log",
            "Rechner gesperrt" in log and "Falsches Paßwort" in log.split("Rechner gesperrt")[-1], log)
    unlock(t, pc, what)
    t.check(f"{what}: the unlock closes the lock's block of the log",
            "Richtiges Paßwort" in log_text(disk).split("Rechner gesperrt")[-1], log_text(disk))


# --- the cases ----------------------------------------------------------------------------

def test_hotkey_in_a_counting_program(t: Checks, c: Context) -> None:
    disk = c.floppy()
    with c.boot(disk) as pc:
        pc.type("COUNTER<Enter>")
        pc.wait_for_text("Zaehler 00003", timeout=20)
        before, _ = video_state(pc)
        pc.press("ctrl", "alt", "l")
        pc.wait_for_text(PROMPT, row=12, timeout=20)
        counted = (disk.read("COUNTER.TXT") or b"").decode("cp437").split()
        pc.let_run(1)
        t.check("the program counts no more while locked",
                (disk.read("COUNTER.TXT") or b"").decode("cp437").split() == counted)
        wrong_then_right(t, pc, disk, "in the program")
        after, _ = video_state(pc)
        # The program draws its count (row 5, columns 1-13) and a spinner (row 1, column 80) itself.
        own = set(range(4 * 80, 4 * 80 + 13)) | {79}
        differ = [i for i in range(2000) if i not in own and before[2 * i:2 * i + 2] != after[2 * i:2 * i + 2]]
        t.check("the program's screen is back, cell for cell", not differ, f"cells {differ[:10]}")
        pc.let_run(1)
        pc.type("q")
        pc.wait_for(lambda s: s.row_text(s.cursor[1]).startswith("A:\\>"), timeout=20)
    lines = (disk.read("COUNTER.TXT") or b"").decode("cp437").split("\r\n")
    counts = [int(line) for line in lines if line.isdigit()]
    t.check("the program went on counting after the unlock", len(counts) > len(counted) + 2, str(counts[-5:]))
    t.check("its count went on without a gap", counts == list(range(1, len(counts) + 1)), str(counts))
    t.check("no key typed while locked reached it", not [line for line in lines if line.startswith("Taste")],
            str([line for line in lines if line.startswith("Taste")]))


def test_hotkey_at_the_prompt(t: Checks, c: Context) -> None:
    disk = c.floppy()
    with c.boot(disk) as pc:
        pc.type("ECHO dies bleibt stehen<Enter>")
        pc.wait_for_text("dies bleibt stehen", timeout=10)
        pc.let_run(1)
        before = video_state(pc)
        pc.press("ctrl", "alt", "l")
        screen = pc.wait_for_text(PROMPT, row=12, timeout=20)
        t.check("the prompt frame of the boot", "Vestrik 3" in screen.row_text(1) and "╔" in screen.row_text(11),
                screen.text())
        wrong_then_right(t, pc, disk, "at the prompt")
        pc.let_run(1)
        after = video_state(pc)
        t.check("the video memory is back byte for byte", before[0] == after[0], pc.screen().text())
        t.check("the mode, the page, the cursor and its shape are back", before[1] == after[1],
                f"{before[1].hex()} / {after[1].hex()}")
        pc.type("ECHO weiter<Enter>")
        t.check("the prompt takes commands again", freedos.shows(pc.wait_for_text("weiter", timeout=10), "weiter"))


def test_idle_lock(t: Checks, c: Context) -> None:
    disk = c.floppy("/I:5S", store="hashed", iterations=2)
    with c.boot(disk) as pc:
        started = pc.bios_ticks()
        pc.wait_for_text(PROMPT, timeout=30)
        waited = (pc.bios_ticks() - started) / 18.2
        t.check("the lock comes after the idle time, not before", waited >= 4, f"{waited:.1f} s")
        unlock(t, pc, "idle, hashed password")
        t.check("the unlock is logged", "Richtiges Paßwort" in log_text(disk).split("Rechner gesperrt")[-1])


# The modes the lock cannot draw in as they are: VIDMODE's arguments, the
# BIOS's mode byte, the bytes of text memory to compare (0: a graphics
# mode, whose picture the program may have to draw again).
OTHER_MODES = [("50 text rows", "3 50", 0x03, 8000), ("40 columns", "1", 0x01, 2000),
               ("graphics 320x200", "13", 0x13, 0)]


def test_other_video_modes(t: Checks, c: Context) -> None:
    disk = c.floppy()
    with c.boot(disk) as pc:
        for name, mode, number, text_bytes in OTHER_MODES:
            pc.type(f"VIDMODE {mode}<Enter>")
            pc.let_run(1)
            pc.type("ECHO dies bleibt stehen<Enter>")
            pc.let_run(1)
            # The mode, its columns, the page, the cursors (40:49-62), the
            # rows and the character height (40:84-85).
            before = pc.memory(0x449, 0x62 - 0x49 + 1), pc.memory(0x484, 2), pc.memory(0xB8000, text_bytes)
            t.check(f"{name}: VIDMODE set the mode", before[0][0] == number, before[0].hex())
            pc.press("ctrl", "alt", "l")
            screen = pc.wait_for_text(PROMPT, row=12, timeout=20)
            t.check(f"{name}: the lock's prompt frame", "╔" in screen.row_text(11), screen.text())
            unlock(t, pc, name)
            pc.let_run(1)
            after = pc.memory(0x449, 0x62 - 0x49 + 1), pc.memory(0x484, 2), pc.memory(0xB8000, text_bytes)
            t.check(f"{name}: the mode, the page, the cursor and its shape are back", before[0] == after[0],
                    f"{before[0].hex()} / {after[0].hex()}")
            t.check(f"{name}: the rows and the font height are back", before[1] == after[1],
                    f"{before[1].hex()} / {after[1].hex()}")
            if text_bytes:
                differ = [i for i in range(0, text_bytes, 2) if before[2][i:i + 2] != after[2][i:i + 2]]
                t.check(f"{name}: the text memory is back byte for byte", not differ, f"cells {differ[:10]}")
        pc.type("VIDMODE 3<Enter>")
        pc.let_run(1)
        locks = log_text(disk).split("Rechner gesperrt")[1:]
        t.check("every lock and unlock is in the log",
                len(locks) == len(OTHER_MODES) and all("Richtiges Paßwort" in block for block in locks), log_text(disk))


def run_out(t: Checks, c: Context, disk: freedos.Floppy, pc: freedos.PC) -> None:
    """Ctrl+Alt+L and the one attempt failed: the countdown, marked first."""
    pc.press("ctrl", "alt", "l")
    pc.wait_for_text(PROMPT, row=12, timeout=20)
    pc.type("falsch<Enter>")
    screen = pc.wait_for(lambda s: re.search(r"Verbleibende Zeit 0:5\d", s.row_text(11)) is not None, timeout=30)
    t.check("the countdown says the prompt comes back", BACK in screen.row_text(22), screen.text())
    t.check("the lockout is marked in Vestrik.003 before it runs", disk.read("VESTRIK/VESTRIK.003") == MARKED,
            str(disk.read("VESTRIK/VESTRIK.003")))


def test_attempts_run_out(t: Checks, c: Context) -> None:
    disk = c.floppy(attempts=1, lockout=1)
    with c.boot(disk) as pc:
        run_out(t, c, disk, pc)
        pc.wait_for_text(PROMPT, row=12, timeout=120)
        t.check("after the countdown the mark is cleared", disk.read("VESTRIK/VESTRIK.003") == CLEARED)
        unlock(t, pc, "after the lockout")


def test_power_cut_in_the_countdown(t: Checks, c: Context) -> None:
    disk = c.floppy(attempts=1, lockout=1)
    with c.boot(disk) as pc:
        run_out(t, c, disk, pc)
        pc.power_off()
    with freedos.PC(disk) as pc:
        screen = pc.wait_for(lambda s: SWITCHED_OFF in s.text(), timeout=30)
        t.check("the next boot's gate runs the lockout", "Verbleibende Zeit" in screen.row_text(11), screen.text())


def mcb_blocks(pc: freedos.PC) -> list[tuple[str, int]]:
    """MCBWALK's blocks: (name, bytes)."""
    pc.type("CLS<Enter>")
    pc.type("MCBWALK<Enter>")
    screen = pc.wait_for_text("ENDE", timeout=20)
    found = re.findall(r"MCB \w+ OWNER \w+ BYTES (\d+) NAME (\S+)", screen.text())
    return [(name, int(size)) for size, name in found]


def test_load_unload_and_size(t: Checks, c: Context) -> None:
    disk = c.floppy()
    sizes = subprocess.run([sys.executable, str(ROOT / "tools/sizes.py"), "--dos-dir", str(c.dos_dir)],
                           capture_output=True, text=True, timeout=30).stdout
    stated = re.search(r"keeps [\d.]+ KiB \(([\d,]+) bytes\) resident", sizes)
    with c.boot(disk) as pc:
        blocks = [size for name, size in mcb_blocks(pc) if name == "VLOCK"]
        t.check("one memory block of VLOCK, its environment given back", len(blocks) == 1, str(mcb_blocks(pc)))
        t.check("its size is the one tools/sizes.py gives", stated is not None and blocks
                and blocks[0] == int(stated.group(1).replace(",", "")), f"{blocks} / {sizes}")
        pc.type("A:\\VESTRIK\\VLOCK<Enter>")
        t.check("loaded twice it says so", freedos.shows(pc.wait_for_text("bereits geladen", timeout=10), "bereits"))
        pc.type("A:\\VESTRIK\\VLOCK /U<Enter>")
        pc.wait_for_text("entfernt", timeout=10)
        t.check("VLOCK /U unloads it", not [n for n, _ in mcb_blocks(pc) if n == "VLOCK"], str(mcb_blocks(pc)))
        pc.press("ctrl", "alt", "l")
        pc.let_run(2)
        t.check("unloaded, the hotkey locks nothing", not freedos.shows(pc.screen(), PROMPT))
        pc.type("CLS<Enter>A:\\VESTRIK\\VLOCK<Enter>")
        pc.wait_for_text(LOADED, timeout=10)
        pc.type("TSRSTUB<Enter>")
        pc.wait_for_text("TSRSTUB bleibt", timeout=10)
        pc.type("A:\\VESTRIK\\VLOCK /U<Enter>")
        screen = pc.wait_for_text("dann VLOCK /U.", timeout=10)
        t.check("VLOCK /U refuses with the reason", freedos.shows(screen, "bleibt geladen: über ihm liegt ein "
                                                                  "später geladenes residentes"), screen.text())
        pc.press("ctrl", "alt", "l")
        pc.wait_for_text(PROMPT, row=12, timeout=20)
        unlock(t, pc, "after the refused unload")


TESTS = [test_hotkey_in_a_counting_program, test_hotkey_at_the_prompt, test_other_video_modes, test_idle_lock,
         test_attempts_run_out, test_power_cut_in_the_countdown, test_load_unload_and_size]


def main() -> int:
    return freedos.run_cases(TESTS, Context, "FreeDOS tests of the resident lock")


if __name__ == "__main__":
    sys.exit(main())
