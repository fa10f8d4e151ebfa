"""The tally of an end-to-end test script: named checks, each printed as it
is made (with show_passes=False only the failed ones; with collect=True
kept in `lines` instead, for tests that run side by side and print
together), and a closing line that counts them.

A missing program, emulator or build output is a failed check that says
what to install. One exception: the FreeDOS boot floppy, the one
third-party file the project cannot ship. Without it, and outside CI (the
variable CI unset or empty), what needs the FreeDOS PC is not run instead:
a line "not run ..." with the reason, a note in the folder that
VESTRIK_NOT_RUN names (tools/run-tests.sh counts them for make test's one
line), and a script that ran nothing else ends with NOT_RUN_STATUS, which
CTest reports as not run. With CI set, a missing floppy fails as any other
missing need."""

from __future__ import annotations

import os
import shutil
import sys
import time
import traceback
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

from harness.faketime import faketime_available

# Where a missing program comes from: make test installs these as root.
INSTALL_HINT = "make test installs the Debian packages the tests need (as root; tools/install-deps.sh test names them)"
# The exit status of a script that ran nothing (CTest's SKIP_RETURN_CODE of
# the end-to-end tests, cmake/host.cmake), and the folder of the notes.
NOT_RUN_STATUS = 77
NOT_RUN_VARIABLE = "VESTRIK_NOT_RUN"


def not_run(need: str | os.PathLike) -> str | None:
    """Why a need that is missing leaves its part of a test not run rather
    than failed: only the FreeDOS boot floppy (which the hard disk is also
    made from), only outside CI."""
    if need not in ("freedos", "freedos hard disk") or os.environ.get("CI", "") != "":
        return None
    from harness import freedos
    return freedos.image_missing()


def note_not_run(what: str, reason: str) -> None:
    """Says that `what` does not run and why, and leaves a note for
    make test's summary (one file per script, named after it)."""
    print(f"not run {what}: {reason}", flush=True)
    folder = os.environ.get(NOT_RUN_VARIABLE)
    if folder:
        note = Path(folder) / Path(sys.argv[0]).stem
        with open(note, "a", encoding="utf-8") as f:
            f.write(f"{reason}\t{what}\n")


def missing(need: str | os.PathLike) -> str | None:
    """Why a test cannot run here and what to do, or None when it can: a
    need is a build output (a path), "dosbox", "faketime", "man", "unzip" or
    "freedos" (the FreeDOS floppy, QEMU and mtools) or "freedos hard disk"
    (those, make_hdd.sh beside the floppy and syslinux-common's MBR)."""
    if isinstance(need, os.PathLike):
        return None if Path(need).exists() else f"{need} is not built (make host dos)"
    if need in ("freedos", "freedos hard disk"):
        from harness import freedos
        why = freedos.missing() if need == "freedos" else freedos.hard_disk_missing()
        return why if why is None or "Debian package" not in why else f"{why}; {INSTALL_HINT}"
    there = {"dosbox": lambda: shutil.which("dosbox"), "faketime": faketime_available, "man": lambda: shutil.which("man"),
             "unzip": lambda: shutil.which("unzip")}
    package = {"dosbox": "dosbox", "faketime": "faketime", "man": "man-db", "unzip": "unzip"}
    if need not in there:
        raise ValueError(f"unknown need {need!r}")
    return None if there[need]() else f"{need} is not installed (Debian package {package[need]}); {INSTALL_HINT}"


def require(what: str, *needs: str | os.PathLike) -> None:
    """Ends the script as failed, with what to install, when one of the
    needs is missing; as not run when the one missing is the FreeDOS
    floppy outside CI (not_run)."""
    reasons = [r for r in (missing(n) for n in needs if not not_run(n)) if r]
    if reasons:
        for reason in reasons:
            print(f"FAIL {what}: {reason}", flush=True)
        print(f"0 passed, {len(reasons)} failed", flush=True)
        sys.exit(1)
    unrun = [r for r in (not_run(n) for n in needs) if r]
    if unrun:
        for reason in unrun:
            note_not_run(what, reason)
        print("0 passed, 0 failed, 1 not run", flush=True)
        sys.exit(NOT_RUN_STATUS)


class Checks:
    """Collects named checks; `finish()` prints the closing line and exits
    with 1 when any failed. With a `name`, each check is named after it."""

    def __init__(self, show_passes: bool = True, name: str = "", collect: bool = False) -> None:
        self.passed = 0
        self.failed = 0
        self.not_run = 0
        self.show_passes = show_passes
        self.name = name
        self.collect = collect
        self.lines: list[str] = []
        self.unrun = 0  # cases said not to run here

    def _say(self, line: str) -> None:
        if self.collect:
            self.lines.append(line)
        else:
            print(line, flush=True)

    def check(self, what: str, condition: bool, detail: object = "") -> bool:
        """Records one check; `detail` (shown when it failed) may be a
        function that makes it, for a detail that needs the failure."""
        label = f"{self.name}: {what}" if self.name else what
        if condition:
            self.passed += 1
            if self.show_passes:
                self._say(f"ok   {label}")
        else:
            self.failed += 1
            if callable(detail):
                detail = detail()
            self._say(f"FAIL {label}" + (f"\n     {detail}" if detail != "" else ""))
        return bool(condition)

    def not_run(self, what: str, why: str) -> None:
        """Says in one line, always shown, that a case cannot be run here
        and why (it needs what this machine or user lacks): no case is
        left out without a word."""
        label = f"{self.name}: {what}" if self.name else what
        self.unrun += 1
        self._say(f"not run {label}: {why}")

    def need(self, what: str, *needs: str | os.PathLike) -> bool:
        """Whether every need is there; each missing one is a failed check
        that says what to install, but for the FreeDOS floppy outside CI,
        which leaves `what` not run (not_run)."""
        reasons = [r for r in (missing(n) for n in needs if not not_run(n)) if r]
        for reason in reasons:
            self.check(f"{what}: can run", False, reason)
        unrun = [r for r in (not_run(n) for n in needs) if r]
        if unrun and not reasons:
            label = f"{self.name}: {what}" if self.name else what
            for reason in unrun:
                note_not_run(label, reason)
            self.not_run += 1
        return not reasons and not unrun

    def add(self, other: "Checks") -> None:
        """Counts another tally's checks into this one."""
        self.passed += other.passed
        self.failed += other.failed
        self.not_run += other.not_run

    def closing_line(self) -> str:
        return f"{self.passed} passed, {self.failed} failed" + (f", {self.not_run} not run" if self.not_run else "")

    def status(self) -> int:
        """1 when a check failed; NOT_RUN_STATUS when nothing ran but
        parts that were not run; else 0."""
        return 1 if self.failed else NOT_RUN_STATUS if self.not_run and not self.passed else 0

    def finish(self) -> None:
        print(self.closing_line(), flush=True)
        sys.exit(self.status())


def run_tests(tests: list) -> int:
    """Runs the test functions test_NAME(checks) one after the other, each
    with a Checks named NAME that prints its failed checks as they are made
    (an exception is a failed check that the test ran to its end) and then
    one line for the test when all passed; prints the closing line. The
    exit status: 1 when any failed."""
    total = Checks()
    for test in tests:
        t = Checks(show_passes=False, name=test.__name__[5:])
        try:
            test(t)
        except Exception:  # noqa: BLE001 - a harness failure fails the test
            t.check("runs to its end", False, traceback.format_exc())
        if not t.failed and (t.passed or not t.unrun):
            print(f"ok   {t.name} ({t.passed} checks)", flush=True)
        total.add(t)
    print(total.closing_line(), flush=True)
    return total.status()


def run_side_by_side(tests: list, context, names: list[str], jobs: int) -> int:
    """Runs the test functions test_NAME(checks, context) side by side (the
    ones `names` chooses, by NAME or test_NAME; all without names), each
    with a collecting Checks named NAME; prints their lines one test after
    the other and a closing line. The exit status: 1 when any failed."""
    chosen = [f for f in tests if not names or f.__name__ in names or f.__name__[5:] in names]

    def run(test):
        t = Checks(name=test.__name__[5:], collect=True)
        started = time.monotonic()
        try:
            test(t, context)
        except Exception:  # noqa: BLE001 - a harness failure fails the test
            t.check("runs to its end", False, traceback.format_exc())
        t.lines.append(f"     {t.name}: {time.monotonic() - started:.1f} s")
        return t

    with ThreadPoolExecutor(max_workers=jobs) as pool:
        results = list(pool.map(run, chosen))
    total = Checks()
    for r in results:
        print("\n".join(r.lines))
        total.add(r)
    print(total.closing_line(), flush=True)
    return total.status()
