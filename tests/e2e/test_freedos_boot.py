"""The boot cycle on a FreeDOS PC (QEMU, see freedos.py): the guide's
start-up file runs the lock from A:\\VESTRIK; after it comes a line that
shows the boot went on ("Der Start geht weiter." on the screen and the
file A:\\WEITER.TXT). Each test boots its own copy of the floppy; the tests
run in parallel. Without the FreeDOS floppy the script prints one
"skipped" line and passes.

    python3 tests/e2e/test_freedos_boot.py --dos-dir build/dos --host-bin build/host/bin [NAME ...]
"""

from __future__ import annotations

import sys
import tempfile
import threading
import time
import traceback
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import freedos  # noqa: E402
from dosbox import short_string_record  # noqa: E402

GOES_ON = "Der Start geht weiter."
AFTER = ["ECHO weiter> A:\\WEITER.TXT", "ECHO " + GOES_ON]
# The second sentence only: after the installation message, which ends
# without a line end, the first one wraps at column 80.
STOPPED = "Der Start wird angehalten."
PROMPT = "Paßwort:"
SETTINGS_SEVEN_RECORDS = b"".join(short_string_record(t, 2) for t in ("1", "2", "1", "14", "15", "0", "1"))


class Test:
    """The checks of one test, printed together when it is over."""

    def __init__(self, name: str):
        self.name = name
        self.lines: list[str] = []
        self.failed = 0
        self.passed = 0

    def check(self, what: str, condition: bool, detail: str = "") -> bool:
        if condition:
            self.passed += 1
            self.lines.append(f"ok   {self.name}: {what}")
        else:
            self.failed += 1
            self.lines.append(f"FAIL {self.name}: {what}" + (f"\n     {detail}" if detail else ""))
        return bool(condition)


class Context:
    def __init__(self, dos_dir: Path, host_bin: Path):
        self.dos_dir = dos_dir
        self.host_bin = host_bin
        self.scratch = Path(tempfile.mkdtemp(prefix="vestrik-fdboot-"))
        self._n = 0
        self._lock = threading.Lock()

    def floppy(self, files: dict[str, bytes], after=AFTER, autoexec: bytes | None = None) -> freedos.Floppy:
        with self._lock:
            self._n += 1
            path = self.scratch / f"disk{self._n}.img"
        return freedos.lock_floppy(path, self.dos_dir, files, after=after, autoexec=autoexec)

    def installation(self, **settings) -> dict[str, bytes]:
        return freedos.installation(self.host_bin, "geheim", **settings)


def boot_stopped(t: Test, pc: freedos.PC, disk: freedos.Floppy, what: str) -> "freedos.Screen | None":
    """The boot has stopped at the start-up file's STOP: its message is on
    the screen and stays there, and no key reaches a command line: FreeCOM
    answers Ctrl-C in the loop with "Terminate batch file (Yes/No/All) ?",
    but reads the answer from the console that CTTY NUL took away, so
    neither the answer nor a command typed after it does anything. The
    line after the lock never runs."""
    try:
        screen = pc.wait_for_text(STOPPED, timeout=30)
    except TimeoutError as e:
        t.check(f"{what}: the start-up file stops the boot", False, str(e))
        return None
    pc.type("<Ctrl-C>")
    time.sleep(0.5)
    pc.type("y<Enter>ECHO x> A:\\TYPED.TXT<Enter><Ctrl-C>a<Enter>ECHO x> A:\\TYPED.TXT<Enter>")
    time.sleep(1.5)
    later = pc.screen()
    t.check(f"{what}: the report stays on the screen", later.contains(STOPPED), later.text())
    t.check(f"{what}: the boot does not go on", not later.contains(GOES_ON), later.text())
    pc.power_off()
    t.check(f"{what}: the line after the lock never ran", disk.read("WEITER.TXT") is None)
    t.check(f"{what}: no typed command ran", disk.read("TYPED.TXT") is None)
    return screen


# --- the tests ----------------------------------------------------------------------------

def test_granted_boot_goes_on(t: Test, c: Context) -> None:
    disk = c.floppy(c.installation(lockout=1))
    with freedos.PC(disk) as pc:
        pc.wait_for_text(PROMPT, row=12)
        pc.type("geheim<Enter>")
        pc.wait_for_text("Keine Eintragungen im Logbuch.")
        pc.type("<Enter>")
        screen = pc.wait_for_text(GOES_ON)
        t.check("after the right password the boot goes on", screen.contains(GOES_ON))
        pc.power_off()
    t.check("the line after the lock ran", disk.read("WEITER.TXT") == b"weiter\r\n", repr(disk.read("WEITER.TXT")))
    log = (disk.read("VESTRIK/LOGBUCH.LOG") or b"").decode("cp437")
    t.check("the log holds the start and the right password",
            log.count("Programmstart") == 1 and log.count("Richtiges Paßwort") == 1, log)


def test_runtime_error_stops_the_boot(t: Test, c: Context) -> None:
    files = c.installation()
    files["Vestrik.002"] = SETTINGS_SEVEN_RECORDS
    disk = c.floppy(files)
    with freedos.PC(disk) as pc:
        screen = boot_stopped(t, pc, disk, "a settings file cut short")
    if screen is not None:
        t.check("the run-time error's report stays readable", screen.contains("Laufzeitfehler 100"), screen.text())


def test_missing_file_stops_the_boot(t: Test, c: Context) -> None:
    for name in ("Vestrik.001", "Vestrik.002", "Vestrik.003"):
        files = c.installation()
        del files[name]
        disk = c.floppy(files)
        with freedos.PC(disk) as pc:
            boot_stopped(t, pc, disk, f"without {name}")
        t.check(f"without {name}: the lock logged nothing", disk.read("VESTRIK/LOGBUCH.LOG") is None)


TESTS = [test_granted_boot_goes_on, test_runtime_error_stops_the_boot, test_missing_file_stops_the_boot]


def main() -> int:
    import argparse
    parser = argparse.ArgumentParser()
    parser.add_argument("--host-bin", default=str(freedos.REPO / "build" / "host" / "bin"))
    parser.add_argument("--dos-dir", default=str(freedos.REPO / "build" / "dos"))
    parser.add_argument("--jobs", type=int, default=8)
    parser.add_argument("names", nargs="*")
    args = parser.parse_args()
    freedos.skip_unless_freedos("FreeDOS boot-cycle tests")
    context = Context(Path(args.dos_dir).resolve(), Path(args.host_bin).resolve())
    chosen = [f for f in TESTS if not args.names or f.__name__ in args.names or f.__name__[5:] in args.names]

    def run(test):
        t = Test(test.__name__[5:])
        started = time.monotonic()
        try:
            test(t, context)
        except Exception:  # noqa: BLE001 - a harness failure fails the test
            t.check("runs to its end", False, traceback.format_exc())
        t.lines.append(f"     {t.name}: {time.monotonic() - started:.1f} s")
        return t

    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        results = list(pool.map(run, chosen))
    passed = sum(r.passed for r in results)
    failed = sum(r.failed for r in results)
    for r in results:
        print("\n".join(r.lines))
    freedos.shutil.rmtree(context.scratch, ignore_errors=True)
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
