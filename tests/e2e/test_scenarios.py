"""Every scenario of tests/scenarios on the four targets: the simulated
machine, `vestrik` in a pseudo-terminal, VESTRIK.COM in DOSBox and on a
FreeDOS PC in QEMU under the screen recorder (a target whose emulator
or build is missing is a failed run that says what to install, but for
the FreeDOS floppy outside CI, which leaves that target not run; a
scenario may name a target it cannot run on). A scenario passes when the targets agree (ending, files
byte for byte, screens at every key read and at the end, the screens in
between) and meet the scenario's own expectations.

    PYTHONPATH=tests/e2e python3 tests/e2e/test_scenarios.py --host-bin build/host/bin --dos-dir build/dos [NAME ...]

All runs go in parallel, the longest first; a line per scenario and target
says how it ended and how long it took, and each disagreement is shown as a
diff of screen rows or of file bytes.
"""

from __future__ import annotations

import shutil
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

from harness import scenario_definition
from harness import scenario_compare
from harness import scenario_runs
from harness import screens
from harness.arguments import argument_parser
from harness.checks import Checks, not_run

TARGETS = ("sim", "host", "dos", "freedos")


def main() -> None:
    parser = argument_parser(jobs=8)
    parser.add_argument("--targets", default=",".join(TARGETS))
    parser.add_argument("names", nargs="*", help="only these scenarios (file names without .json)")
    args = parser.parse_args()
    host_bin, dos_dir = args.host_bin, args.dos_dir
    targets = tuple(t for t in args.targets.split(",") if t)

    all_scenarios = scenario_definition.load_all()
    if args.names:
        all_scenarios = [s for s in all_scenarios if s.name in args.names]
    c = Checks()
    if not c.check("scenarios found", bool(all_scenarios), f"none in {scenario_definition.SCENARIO_DIR}"):
        c.finish()
    if "freedos" in targets and not c.need("the scenarios on the FreeDOS PC", "freedos") and not_run("freedos"):
        targets = tuple(t for t in targets if t != "freedos")  # the others agree among themselves

    started = time.monotonic()
    installations = {}
    failed_setup = {}
    for s in all_scenarios:
        scratch = Path(tempfile.mkdtemp(prefix="vestrik-scn-install-"))
        try:
            installations[s.name] = scenario_definition.prepare_installation(s, host_bin, scratch)
        except Exception as e:  # noqa: BLE001 - reported per scenario
            failed_setup[s.name] = str(e)
        finally:
            shutil.rmtree(scratch, ignore_errors=True)

    runners = {"sim": scenario_runs.run_sim, "host": scenario_runs.run_on_host, "dos": scenario_runs.run_on_dos,
               "freedos": scenario_runs.run_on_freedos}
    where = {"sim": host_bin, "host": host_bin, "dos": dos_dir, "freedos": dos_dir}
    jobs = [(s, t) for s in all_scenarios if s.name in installations for t in targets]
    # The longest runs first, so that they overlap with all the others.
    jobs.sort(key=lambda j: -j[0].timeout)

    def run(job):
        s, t = job
        try:
            return runners[t](s, installations[s.name], where[t])
        except Exception as e:  # noqa: BLE001 - a harness failure is a failed run
            o = scenario_runs.Outcome(t)
            o.ending = f"harness error: {type(e).__name__}: {e}"
            return o

    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        results = {(s.name, t): o for (s, t), o in zip(jobs, pool.map(run, jobs))}

    for s in all_scenarios:
        print(f"--- {s.name}: {s.description}")
        if not c.check(f"{s.name}: its installation", s.name not in failed_setup, failed_setup.get(s.name, "")):
            continue
        outcomes = [results[(s.name, t)] for t in targets]
        for o in outcomes:
            if o.skipped:
                print(f"     {o.target:>7}: skipped ({o.skipped})")
            else:
                print(f"     {o.target:>7}: {o.ending:<16} {o.seconds:6.1f} s, {len(o.key_screens)} key reads"
                      + (f", {len(o.sequence)} screens" if o.sequence is not None else "")
                      + (f", {len(o.stable)} still screens" if o.stable is not None else ""))
        problems = scenario_compare.compare(s, outcomes)
        c.check(s.name, not problems, "\n     ".join(p.replace("\n", "\n     ") for p in problems))
    # The comparison itself: a copy of a run with one attribute, one cursor
    # position or one file byte changed must be told apart from the run.
    samples = [(s, results[(s.name, "sim")]) for s in all_scenarios
               if (s.name, "sim") in results and results[(s.name, "sim")].key_screens
               and results[(s.name, "sim")].sequence and results[(s.name, "sim")].files]
    if samples:
        problems = _comparison_self_check(*samples[0])
        c.check("the comparison tells a changed attribute, cursor, screen in between and file byte apart",
                not problems, "it misses " + "; ".join(problems))
    print(f"wall time {time.monotonic() - started:.0f} s")
    c.finish()


def _comparison_self_check(scenario: scenario_definition.Scenario, run: scenario_runs.Outcome) -> list[str]:
    import copy
    missed = []
    same = copy.deepcopy(run)
    same.target = "dos"
    if scenario_compare.compare(scenario, [run, same]):
        missed.append("a run and its copy differ")

    def changed(what, mutate):
        other = copy.deepcopy(run)
        other.target = "dos"
        mutate(other)
        if not scenario_compare.compare(scenario, [run, other]):
            missed.append(what)

    def attribute(o):
        i = min(o.key_screens)
        cells = bytearray(o.key_screens[i].cells)
        cells[(11 * 80 + 40) * 2 + 1] ^= 0x80
        o.key_screens[i] = screens.Screen(bytes(cells), o.key_screens[i].cursor)

    def cursor(o):
        i = min(o.key_screens)
        column, row = o.key_screens[i].cursor
        o.key_screens[i] = screens.Screen(o.key_screens[i].cells, (column % 80 + 1, row))

    def between(o):
        cells = bytearray(o.sequence[0].cells)
        cells[(24 * 80 + 79) * 2] ^= 0x01
        o.sequence[0] = screens.Screen(bytes(cells), o.sequence[0].cursor)

    def file_byte(o):
        name = sorted(o.files)[0]
        original, data = o.files[name]
        o.files[name] = (original, data[:-1] + bytes([(data[-1:] or b"\0")[0] ^ 1]) if data else b"\0")

    changed("an attribute", attribute)
    changed("a cursor position", cursor)
    changed("a screen in between", between)
    changed("a file byte", file_byte)
    return missed


if __name__ == "__main__":
    main()
