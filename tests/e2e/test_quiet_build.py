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

Without the FreeDOS boot floppy, a real CTest run of a planted project
(a script that needs only the FreeDOS PC, one that needs it for a part,
one that needs nothing) passes outside CI with one "Not run" report that
names the two tests, the reason and the variable to set, and fails with
CI=true; with a floppy there is no report. The build's own FreeDOS test
is not run without the floppy outside CI and fails under CI.
"""

from __future__ import annotations

import os
import re
import shlex
import shutil
import subprocess
import sys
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


# The planted tests: (name, script). `whole` needs the FreeDOS PC for
# everything, `part` for one part, `plain` for nothing.
PLANTED = {
    "whole": 'from harness.checks import require\nrequire("the whole test", "freedos")\nprint("0 passed, 0 failed")\n',
    "part": ('from harness.checks import Checks\nc = Checks()\nc.check("its own part", True)\n'
             'if c.need("its FreeDOS part", "freedos"):\n    c.check("the FreeDOS part", True)\nc.finish()\n'),
    "plain": 'from harness.checks import Checks\nc = Checks()\nc.check("something", True)\nc.finish()\n',
}


def check_freedos_not_run(c: Checks, scratch: Path, build: Path) -> None:
    project = scratch / "planted"
    project.mkdir()
    lines = []
    for name, script in PLANTED.items():
        (project / f"{name}.py").write_text(script)
        lines.append(f'add_test({name} "{sys.executable}" "{project / name}.py")')
        lines.append(f'set_tests_properties({name} PROPERTIES SKIP_RETURN_CODE 77 '
                     f'ENVIRONMENT "PYTHONPATH={ROOT / "tests/e2e"}")')
    (project / "CTestTestfile.cmake").write_text("\n".join(lines) + "\n")
    floppy = scratch / "floppy.img"
    floppy.write_bytes(b"")
    nowhere = str(scratch / "nowhere" / "floppy.img")
    # Neither CI nor the notes folder of a make test this test runs in.
    without_ci = {k: v for k, v in os.environ.items() if k not in ("CI", "VESTRIK_NOT_RUN")}
    for what, image, ci in (("no floppy, outside CI", nowhere, None), ("no floppy, CI=true", nowhere, "true"),
                            ("a floppy, outside CI", str(floppy), None)):
        env = dict(without_ci, VESTRIK_FREEDOS_IMAGE=image, **({"CI": ci} if ci else {}))
        done = subprocess.run(["sh", str(ROOT / "tools/run-tests.sh"), str(project), "3"], capture_output=True,
                              text=True, timeout=120, env=env, stdin=subprocess.DEVNULL)
        shown = done.stdout.splitlines()
        reports = [i for i, line in enumerate(shown) if line.startswith("Not run:")]
        if what == "no floppy, outside CI":
            c.check(f"make test's run, {what}: status 0", done.returncode == 0, done.stdout + done.stderr)
            report = "\n".join(shown[reports[0]:]) if reports else ""
            c.check(f"make test's run, {what}: one report that names the two tests, the reason and the variable",
                    len(reports) == 1 and "of 2 tests" in report and "part whole" in report
                    and f"no FreeDOS boot floppy at {nowhere}" in report and "VESTRIK_FREEDOS_IMAGE=" in report,
                    done.stdout)
            c.check(f"make test's run, {what}: CTest's list of the tests that did not run left out",
                    "did not run" not in done.stdout and "(Skipped)" not in done.stdout, done.stdout)
            c.check(f"make test's run, {what}: the test with a part of its own passed, the whole one not run",
                    re.search(r"Test +#\d+: part \.+ +Passed", done.stdout) is not None
                    and re.search(r"Test +#\d+: whole \.+\*+Skipped", done.stdout) is not None, done.stdout)
        elif ci:
            c.check(f"make test's run, {what}: fails, saying what is missing", done.returncode != 0
                    and f"FAIL the whole test: no FreeDOS boot floppy at {nowhere}" in done.stdout
                    and not reports, done.stdout)
        else:
            c.check(f"make test's run, {what}: no report", done.returncode == 0 and not reports,
                    done.stdout + done.stderr)
    # The build's own: CTest takes the end of a test that ran nothing as not run.
    if build.joinpath("CTestTestfile.cmake").is_file():
        for ci in (None, "true"):
            env = dict(without_ci, VESTRIK_FREEDOS_IMAGE=nowhere, **({"CI": ci} if ci else {}))
            done = subprocess.run(["ctest", "-R", "^e2e.test_freedos_boot$"], cwd=build, capture_output=True,
                                  text=True, timeout=120, env=env, stdin=subprocess.DEVNULL)
            if ci:
                c.check("the build's FreeDOS boot test, no floppy, CI=true: failed", done.returncode != 0
                        and "Failed" in done.stdout, done.stdout)
            else:
                c.check("the build's FreeDOS boot test, no floppy, outside CI: not run, and CTest passes",
                        done.returncode == 0 and "Skipped" in done.stdout, done.stdout)
    else:
        c.check("the build's CTest file is there", False, f"no CTestTestfile.cmake in {build}")


def main() -> None:
    args = parse_arguments()
    c = Checks()
    scratch = Path(tempfile.mkdtemp(prefix="vestrik-quiet-"))
    try:
        check_build_steps(c, scratch)
        check_test_run(c, scratch)
        check_freedos_not_run(c, scratch, args.host_bin.parent)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    c.finish()


if __name__ == "__main__":
    main()
