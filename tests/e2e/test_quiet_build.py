"""The quiet output of make test (tools/quietly.sh, tools/run-tests.sh):
a build step that passes shows its one line and the compiler's warnings
only, with the whole output in its log; one that fails shows the end of
the log and ends with the step's own status; V=1 shows everything. The
tests' run drops CTest's start lines only, keeps each test's line, a
failed test's output and the summary, says again each case a test could
not run here, runs in the build directory, and ends with CTest's status,
through the pipe that filters it. CTest itself
is a stand-in here: a script that prints as CTest does and ends with a
given status.
"""

from __future__ import annotations

import os
import shlex
import shutil
import subprocess
import tempfile
from pathlib import Path

from harness.arguments import parse_arguments
from harness.checks import Checks

ROOT = Path(__file__).resolve().parent.parent.parent
BUILD_OUTPUT = ["[ 10%] Building CXX object a.o", "src/a.cpp:12:5: warning: unused variable 'x' [-Wunused]",
                "   12 |     int x;", "      |         ^", "[ 20%] Building CXX object b.o",
                "[100%] Built target vestrik"]
# What the stand-in CTest prints: the start lines go, everything else stays.
CTEST_OUTPUT = ["Test project /somewhere", "    Start  1: First.Test", "    Start 12: e2e.test_x",
                "1/2 Test  #1: First.Test .......   Passed    0.01 sec", "2/2 Test #12: e2e.test_x .......***Failed",
                "FAIL something", "", "50% tests passed, 1 tests failed out of 2"]
CTEST_KEPT = [line for line in CTEST_OUTPUT if "Start" not in line]


def run(args: list[str], env: dict[str, str] | None = None, cwd: Path | None = None) -> subprocess.CompletedProcess:
    return subprocess.run(["sh", *args], capture_output=True, text=True, timeout=60, cwd=cwd,
                          env={**os.environ, **(env or {})}, stdin=subprocess.DEVNULL)


def printing(lines: list[str], status: int) -> list[str]:
    """A shell command that prints `lines` and ends with `status`."""
    script = "".join(f"printf '%s\\n' {shlex.quote(line)}; " for line in lines) + f"exit {status}"
    return ["sh", "-c", script]


def check_build_steps(c: Checks, scratch: Path) -> None:
    quietly = str(ROOT / "tools/quietly.sh")
    log = scratch / "logs" / "step.log"
    done = run([quietly, "Building it", str(log), *printing(BUILD_OUTPUT, 0)])
    shown = done.stdout.splitlines()
    c.check("a passing step: status 0", done.returncode == 0, done.stderr)
    c.check("a passing step: its line and the warning with its context, nothing else",
            shown == [f"Building it (log: {log})"] + BUILD_OUTPUT[1:4], "\n".join(shown))
    c.check("a passing step: the whole output in the log (its folder made)",
            log.is_file() and log.read_text().splitlines() == BUILD_OUTPUT, log.read_text() if log.is_file() else "")

    clean = [line for line in BUILD_OUTPUT if "warning" not in line]
    done = run([quietly, "Building it", str(log), *printing(clean, 0)])
    c.check("a passing step without warnings: its one line", done.returncode == 0
            and done.stdout.splitlines() == [f"Building it (log: {log})"], done.stdout)

    many = [f"line {n}" for n in range(200)] + ["src/b.cpp:3:1: error: expected ';'"]
    done = run([quietly, "Building it", str(log), *printing(many, 7)])
    shown = done.stdout.splitlines()
    c.check("a failing step: the step's own status", done.returncode == 7, str(done.returncode))
    c.check("a failing step: the end of the log with the error, and where the rest is",
            "src/b.cpp:3:1: error: expected ';'" in shown and "line 0" not in shown
            and shown[-1] == f"Building it failed with status 7; the whole output is in {log}", "\n".join(shown[-5:]))

    done = run([quietly, "Building it", str(log), *printing(clean, 0)], {"V": "1"})
    c.check("V=1: the step's output as it is", done.returncode == 0 and done.stdout.splitlines() == clean,
            done.stdout)


def check_test_run(c: Checks, scratch: Path) -> None:
    shim = scratch / "shim"
    shim.mkdir()
    build = scratch / "build dir"
    build.mkdir()
    seen = scratch / "seen.txt"
    lines = "".join(f"printf '%s\\n' {shlex.quote(line)}\n" for line in CTEST_OUTPUT)
    (shim / "ctest").write_text(f'#!/bin/sh\necho "$PWD $*" > {shlex.quote(str(seen))}\n{lines}'
                                'exit "${CTEST_STATUS:-0}"\n')
    (shim / "ctest").chmod(0o755)
    path = f"{shim}:{os.environ.get('PATH', '')}"
    for status in (0, 8):  # the build directory named as make names it, relative to the current one
        done = run([str(ROOT / "tools/run-tests.sh"), build.name, "3"], {"PATH": path, "CTEST_STATUS": str(status)},
                   cwd=scratch)
        c.check(f"the tests' run: CTest's status {status} is its status", done.returncode == status,
                f"{done.returncode} {done.stderr}")
        c.check(f"the tests' run (status {status}): the start lines dropped, every other line kept",
                done.stdout.splitlines() == CTEST_KEPT, done.stdout)
    # A case a test could not run here is said again after the summary.
    (build / "Testing" / "Temporary").mkdir(parents=True)
    (build / "Testing" / "Temporary" / "LastTest.log").write_text(
        "ok   one\nnot run x: a case: chattr +i needs root\nok   x (0 checks)\n")
    done = run([str(ROOT / "tools/run-tests.sh"), build.name, "3"], {"PATH": path}, cwd=scratch)
    c.check("the tests' run: a case not run here said after the summary",
            done.stdout.splitlines() == CTEST_KEPT + ["not run x: a case: chattr +i needs root"], done.stdout)
    shutil.rmtree(build / "Testing")
    called = seen.read_text().strip() if seen.is_file() else ""
    c.check("the tests' run: CTest in the build directory, the output of failures shown, the jobs given",
            called == f"{build} --output-on-failure -j 3", called)
    c.check("the tests' run leaves no status file behind", sorted(p.name for p in build.iterdir()) == [],
            str(sorted(p.name for p in build.iterdir())))
    done = run([str(ROOT / "tools/run-tests.sh"), build.name, "3"], {"PATH": path, "CTEST_STATUS": "0", "V": "1"},
               cwd=scratch)
    c.check("V=1: CTest's whole output", done.returncode == 0 and done.stdout.splitlines() == CTEST_OUTPUT,
            done.stdout)


def main() -> None:
    parse_arguments()
    c = Checks()
    scratch = Path(tempfile.mkdtemp(prefix="vestrik-quiet-"))
    try:
        check_build_steps(c, scratch)
        check_test_run(c, scratch)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    c.finish()


if __name__ == "__main__":
    main()
