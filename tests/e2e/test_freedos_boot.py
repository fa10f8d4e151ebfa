"""The boot cycle on a FreeDOS PC (QEMU, see freedos.py), on the start-up
the guide recommends: the kernel runs VSTART.COM from INSTALL= in
CONFIG.SYS (with SWITCHES=/N), and VSTART the lock in A:\\VESTRIK; after
it AUTOEXEC.BAT shows that the boot went on ("Der Start geht weiter." on
the screen and the file A:\\WEITER.TXT). The granted boot, the stopped
ones, the denial's restart and Ctrl+Alt+Del during the countdown run
again on the older start-up, the guide's AUTOEXEC.BAT (the names ending
in _from_autoexec). Each test boots its own copy of the floppy; the tests
run in parallel. Without the FreeDOS floppy, QEMU or mtools the script
fails with a line that says what is missing (outside CI a missing floppy
leaves it not run: harness/checks.py).

    PYTHONPATH=tests/e2e python3 tests/e2e/test_freedos_boot.py --dos-dir build/dos --host-bin build/host/bin [NAME ...]
"""

from __future__ import annotations

import sys
import time
from concurrent.futures import ThreadPoolExecutor

from harness import freedos
from harness.checks import Checks
from harness.freedos_boot import (CLEARED, CREATION_FAILED, CUT_MOMENTS, DENIED, GOES_ON, MARKED, NOTICE,
                                  PROMPT, SETTINGS_SEVEN_RECORDS, STOPPED, SWITCHED_OFF, Context, box_time, cut_once,
                                  log_text, next_start)


def boot_stopped(t: Checks, pc: freedos.PC, disk: freedos.Floppy, what: str) -> "freedos.Screen | None":
    """The boot has stopped: VSTART holds it (from INSTALL=, before any
    shell), or the start-up file's STOP does; the message is on the screen
    and stays there, and no key reaches a command line. In the start-up
    file FreeCOM answers Ctrl-C in the loop with "Terminate batch file
    (Yes/No/All) ?", but reads the answer from the console that CTTY NUL
    took away, so neither the answer nor a command typed after it does
    anything. The line after the lock never runs."""
    try:
        screen = pc.wait_for_text(STOPPED, timeout=30)
    except TimeoutError as e:
        t.check(f"{what}: the start-up file stops the boot", False, str(e))
        return None
    pc.type("<Ctrl-C>")
    pc.let_run(0.5)
    pc.type("y<Enter>ECHO x> A:\\TYPED.TXT<Enter><Ctrl-C>a<Enter>ECHO x> A:\\TYPED.TXT<Enter>")
    pc.let_run(1.5)
    later = pc.screen()
    t.check(f"{what}: the report stays on the screen", freedos.shows(later, STOPPED), later.text())
    t.check(f"{what}: the boot does not go on", not freedos.shows(later, GOES_ON), later.text())
    pc.power_off()
    t.check(f"{what}: the line after the lock never ran", disk.read("WEITER.TXT") is None)
    t.check(f"{what}: no typed command ran", disk.read("TYPED.TXT") is None)
    return screen


# --- the tests ----------------------------------------------------------------------------

def test_granted_boot_goes_on(t: Checks, c: Context, start: str = "install") -> None:
    disk = c.floppy(c.installation(lockout=1), start=start)
    config = (disk.read("CONFIG.SYS") or b"").decode("cp437").upper().splitlines()
    batch = (disk.read("AUTOEXEC.BAT") or b"").decode("cp437").upper()
    t.check(f"the start-up: {start}", ("INSTALL=A:\\VESTRIK\\VSTART.COM" in config and "SWITCHES=/N" in config
                                       and "VSTART" not in batch) if start == "install" else
            ("INSTALL=" not in " ".join(config) and "VSTART.COM A:\\VESTRIK" in batch), f"{config}\n{batch}")
    with freedos.PC(disk) as pc:
        screen = pc.log_in("geheim", GOES_ON)
        t.check("after the right password the boot goes on", freedos.shows(screen, GOES_ON))
        pc.power_off()
    t.check("the line after the lock ran", disk.read("WEITER.TXT") == b"weiter\r\n", repr(disk.read("WEITER.TXT")))
    log = (disk.read("VESTRIK/LOGBUCH.LOG") or b"").decode("cp437")
    t.check("the log holds the start and the right password",
            log.count("Programmstart") == 1 and log.count("Richtiges Paßwort") == 1, log)


def test_runtime_error_stops_the_boot(t: Checks, c: Context, start: str = "install") -> None:
    files = c.installation()
    files["Vestrik.002"] = SETTINGS_SEVEN_RECORDS
    disk = c.floppy(files, start=start)
    with freedos.PC(disk) as pc:
        screen = boot_stopped(t, pc, disk, "a settings file cut short")
    if screen is not None:
        t.check("the run-time error's report stays readable", freedos.shows(screen, "Laufzeitfehler 100"), screen.text())


def test_missing_file_stops_the_boot(t: Checks, c: Context, start: str = "install") -> None:
    for name in ("Vestrik.001", "Vestrik.002", "Vestrik.003"):
        files = c.installation()
        del files[name]
        disk = c.floppy(files, start=start)
        with freedos.PC(disk) as pc:
            boot_stopped(t, pc, disk, f"without {name}")
        t.check(f"without {name}: the lock logged nothing", disk.read("VESTRIK/LOGBUCH.LOG") is None)




def full_interrupted_lockout(t: Checks, c: Context, disk: freedos.Floppy, what: str) -> bool:
    """The next start runs the interrupted lockout with the whole time
    (0:59 in its first second) before any prompt."""
    screens, shown = next_start(c, disk)
    return t.check(f"{what}: the next start runs the interrupted lockout in full", shown == "lockout 0:59",
                   f"it shows {shown}" + ("\n" + screens[-1].text() if screens else ""))


def test_denial_restart_cycle(t: Checks, c: Context, start: str = "install") -> None:
    """Three wrong passwords, no lockout time: the denial, the restart
    notice, the cold restart; the BIOS's POST, the start-up and the lock
    again, and after the right password the three failures are listed."""
    disk = c.floppy(c.installation(lockout=0), start=start)
    with freedos.PC(disk) as pc:
        for row, word in ((12, "eins"), (13, "zwei"), (14, "drei")):
            pc.wait_for_text(PROMPT, row=row)
            pc.type(word + "<Enter>")
        pc.wait_for_text(DENIED, row=18)
        pc.wait_for_text(NOTICE, timeout=40)
        t.check("no reset before the restart notice", pc.resets == 0)
        pc.wait_for_resets(1, timeout=30)
        post = pc.wait_for_text("SeaBIOS", timeout=30)
        t.check("the restart runs the BIOS's POST", freedos.shows(post, "SeaBIOS"), post.text())
        again = pc.wait_for(lambda s: PROMPT in s.row_text(12) and "*" not in s.row_text(12), timeout=30)
        t.check("the start-up runs the lock again: its prompt, the first attempt",
                PROMPT in again.row_text(12) and "*" not in again.row_text(12), again.text())
        pc.type("geheim<Enter>")
        review = pc.wait_for_text("Logbuch", row=1, timeout=30)
        listed = [r for r in range(2, 26) if "Mittwoch der 5.6.1996 um  8:0" in review.row_text(r)]
        t.check("the review lists the three failures", len(listed) == 3, review.text())
        pc.type("<Enter>")
        pc.wait_for_text(GOES_ON)
        pc.power_off()
    log = log_text(disk)
    blocks = log.split("Programmstart")
    t.check("the log holds two runs", len(blocks) == 3, log)
    if len(blocks) == 3:
        t.check("the first run: three failures and the restart entry",
                blocks[1].count("Falsches Paßwort") == 3 and "Computer wurde neu gestartet" in blocks[1], blocks[1])
        t.check("the second run: the start after the restart and the right password",
                "Richtiges Paßwort" in blocks[2] and "Falsches" not in blocks[2], blocks[2])
    t.check("the journal is empty after the review", disk.read("VESTRIK/VESTRIK.004") == b"")
    t.check("nothing is pending", disk.read("VESTRIK/VESTRIK.003") == bytes.fromhex("023030023030"),
            repr(disk.read("VESTRIK/VESTRIK.003")))


def _cut_during_countdown(t: Checks, c: Context, how: str, start: str = "install") -> None:
    disk = c.floppy(c.installation(attempts=1, lockout=1), start=start)
    with freedos.PC(disk) as pc:
        pc.wait_for_text(PROMPT, row=12)
        pc.type("falsch<Enter>")
        cut = pc.wait_for(lambda s: box_time(s) is not None and box_time(s) <= "0:50", timeout=60)
        if how == "Ctrl+Alt+Del":
            pc.ctrl_alt_del()
        else:
            pc.reset_button()
        pc.wait_for_resets(1, timeout=20)
        t.check(f"{how}: the PC resets", pc.resets >= 1)
        # The start after the reset: the lockout again, longer than what
        # was left (the first second is checked exactly below). Until the
        # new start draws, the screen still holds the old countdown: what
        # is waited for is the interrupted lockout's screen, or the prompt
        # that would show a lockout skipped.
        again = pc.wait_for(lambda s: (box_time(s) is not None and freedos.shows(s, SWITCHED_OFF))
                            or PROMPT in s.row_text(12), timeout=30)
        t.check(f"{how} at {box_time(cut)}: the start after it runs the lockout again, from the beginning",
                freedos.shows(again, SWITCHED_OFF) and box_time(again) is not None
                and box_time(again) > box_time(cut), again.text())
        if how == "Ctrl+Alt+Del":
            # Cut once more during the lockout at start: still pending.
            pc.power_off()
            t.check(f"{how}, then the power switch: the mark stays", disk.read("VESTRIK/VESTRIK.003") == MARKED,
                    repr(disk.read("VESTRIK/VESTRIK.003")))
            full_interrupted_lockout(t, c, disk, how + ", then the power switch")
            return
        # The whole minute, then the prompt with every attempt.
        screen = pc.wait_for_text(PROMPT, row=12, timeout=120)
        t.check(f"{how}: after the lockout, the first attempt's prompt", "*" not in screen.row_text(12))
        pc.type("geheim<Enter>")
        review = pc.wait_for_text("Logbuch", row=1)
        t.check(f"{how}: the review lists the failure", sum("Mittwoch der 5.6.1996 um" in review.row_text(r)
                                                            for r in range(2, 26)) == 1, review.text())
        pc.type("<Enter>")
        pc.wait_for_text(GOES_ON)
        pc.power_off()
    t.check(f"{how}: the lockout that ran to its end cleared the mark",
            disk.read("VESTRIK/VESTRIK.003") == CLEARED, repr(disk.read("VESTRIK/VESTRIK.003")))
    log = log_text(disk)
    t.check(f"{how}: the cut run has no restart entry", log.count("Programmstart") == 2
            and "Computer wurde neu gestartet" not in log, log)


def test_ctrl_alt_del_during_countdown(t: Checks, c: Context, start: str = "install") -> None:
    _cut_during_countdown(t, c, "Ctrl+Alt+Del", start)


def test_reset_button_during_countdown(t: Checks, c: Context) -> None:
    _cut_during_countdown(t, c, "the reset button")




def test_power_cuts(t: Checks, c: Context) -> None:
    """Power cuts at random instants of a denial (a few of each moment;
    bench/freedos_power_cuts.py runs many more)."""
    import random
    rng = random.Random(int(time.time()))
    plan = [m for m in CUT_MOMENTS for _ in range(2)] + [CUT_MOMENTS[0], CUT_MOMENTS[2]]
    with ThreadPoolExecutor(max_workers=len(plan)) as pool:
        results = list(pool.map(lambda a: cut_once(c, a[0], random.Random(rng.random()), a[1]),
                                enumerate(plan, 1)))
    for ok, what in results:
        t.check(what, ok)


def test_countdown_across_midnight(t: Checks, c: Context) -> None:
    """Two failures just before midnight, the countdown into the new day:
    the restart entry and everything after it carry the new date."""
    disk = c.floppy(c.installation(attempts=2, lockout=1))
    # 45 s before midnight: room for the boot and the typing on a busy
    # machine; wherever in that room the failures come, the countdown's
    # minute crosses midnight.
    with freedos.PC(disk, clock="1996-06-05 23:59:15") as pc:
        for row in (12, 13):
            pc.wait_for_text(PROMPT, row=row)
            pc.type("falsch<Enter>")
        pc.wait_for_resets(1, timeout=150)
        pc.wait_for(lambda s: PROMPT in s.row_text(12) and "*" not in s.row_text(12), timeout=30)
        pc.type("falsch<Enter>")
        pc.wait_for_text(PROMPT, row=13)
        pc.type("geheim<Enter>")
        review = pc.wait_for_text("Logbuch", row=1)
        rows = [review.row_text(r).rstrip() for r in range(2, 26) if review.row_text(r).strip()]
        pc.type("<Enter>")
        pc.wait_for_text(GOES_ON)
        pc.power_off()
    t.check("the review: two failures of the old day, one of the new",
            sum("Mittwoch der 5.6.1996 um 23:59 Uhr" in r for r in rows) == 2
            and sum("Donnerstag der 6.6.1996 um  0:0" in r for r in rows) == 1, "\n     ".join(rows))
    log = log_text(disk)
    blocks = log.split("Programmstart")
    restart = blocks[1][blocks[1].find("Computer wurde neu gestartet"):] if len(blocks) == 3 else ""
    t.check("the restart entry has the new day", "Donnerstag der 6.6.1996 um 0:0" in restart, log)
    t.check("the start after the restart has the new day",
            len(blocks) == 3 and "Donnerstag der 6.6.1996 um 0:0" in blocks[2].split("\n")[1], log)


def test_write_protected_from_power_on(t: Checks, c: Context) -> None:
    """A lockout pending and the floppy's tab set: the lock cannot log its
    start, the boot stops; the mark stays, and with the tab off the next
    start runs the whole lockout. With and without an audit log."""
    for log in (None, b""):
        what = "write-protected, " + ("no audit log yet" if log is None else "an audit log")
        files = c.installation(lockout=1)
        files["Vestrik.003"] = MARKED
        if log is not None:
            files["Logbuch.log"] = log
        disk = c.floppy(files)
        with freedos.PC(disk, write_protected=True) as pc:
            screen = boot_stopped(t, pc, disk, what)
        if screen is not None:
            t.check(f"{what}: the run-time error's report is readable", freedos.shows(screen, "Laufzeitfehler"),
                    screen.text())
        t.check(f"{what}: the mark stays", disk.read("VESTRIK/VESTRIK.003") == MARKED)
        full_interrupted_lockout(t, c, disk, what + ", then the tab off")


def test_write_protected_during_countdown(t: Checks, c: Context) -> None:
    """The tab set while the countdown runs: the mark cannot be cleared
    (FreeDOS refuses the buffered write only at the commit): the lock says
    so and waits for Enter; the restart entry then fails, the boot stops,
    and the next start runs the whole lockout."""
    disk = c.floppy(c.installation(attempts=1, lockout=1))
    with freedos.PC(disk) as pc:
        pc.wait_for_text(PROMPT, row=12)
        pc.type("falsch<Enter>")
        pc.wait_for(lambda s: box_time(s) not in (None, "0:59"), timeout=30)
        pc.write_protect()
        screen = pc.wait_for(lambda s: freedos.shows(s, CREATION_FAILED) or freedos.shows(s, "Laufzeitfehler"), timeout=120)
        if not t.check("the end of the countdown shows the creation message", freedos.shows(screen, CREATION_FAILED),
                       screen.text()):
            return
        pc.let_run(3)
        later = pc.screen()
        t.check("the lock waits for Enter", freedos.shows(later, CREATION_FAILED) and not freedos.shows(later, NOTICE)
                and pc.resets == 0, later.text())
        pc.type("<Enter>")
        screen = pc.wait_for_text(NOTICE, timeout=30)
        t.check("after Enter the restart notice", freedos.shows(screen, NOTICE), screen.text())
        boot_stopped(t, pc, disk, "the restart entry refused")
    t.check("the mark stays", disk.read("VESTRIK/VESTRIK.003") == MARKED, repr(disk.read("VESTRIK/VESTRIK.003")))
    full_interrupted_lockout(t, c, disk, "write-protected during the countdown, then the tab off")


def from_autoexec(test):
    """The test on the older start-up, the guide's AUTOEXEC.BAT, as NAME_from_autoexec."""
    def on_the_batch_file(t: Checks, c: Context) -> None:
        test(t, c, start="batch")
    on_the_batch_file.__name__ = test.__name__ + "_from_autoexec"
    return on_the_batch_file


TESTS = [test_granted_boot_goes_on, test_runtime_error_stops_the_boot, test_missing_file_stops_the_boot,
         test_denial_restart_cycle, test_ctrl_alt_del_during_countdown, test_reset_button_during_countdown,
         test_power_cuts, test_countdown_across_midnight, test_write_protected_from_power_on,
         test_write_protected_during_countdown]
TESTS += [from_autoexec(test) for test in (test_granted_boot_goes_on, test_runtime_error_stops_the_boot,
                                           test_missing_file_stops_the_boot, test_denial_restart_cycle,
                                           test_ctrl_alt_del_during_countdown)]
# The longest first, so that they overlap with all the others.
TESTS.sort(key=lambda f: f.__name__ not in ("test_reset_button_during_countdown", "test_power_cuts",
                                             "test_countdown_across_midnight", "test_write_protected_during_countdown"))


def main() -> int:
    return freedos.run_cases(TESTS, Context, "FreeDOS boot-cycle tests")


if __name__ == "__main__":
    sys.exit(main())
