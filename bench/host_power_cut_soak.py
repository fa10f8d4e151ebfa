#!/usr/bin/env python3
"""The power-cut soak: the cuts of tests/e2e/test_power_cut.py (the same
code, tests/e2e/harness/power_cut.py), a thousand of them by default, aimed at the
moments of the denial in the test's proportions. Each cut is judged as in
the test; every failure is printed as it comes. At the end: the cuts, the
phase each came in, the failed checks, the readings of the lockout file
and the wall-clock time. Not part of the test run: a thousand cuts take
some minutes. The exit status is 1 when a check failed.

    PYTHONPATH=tests/e2e python3 bench/host_power_cut_soak.py [--host-bin build/host/bin] [--cuts 1000]
        [--parallel 12] [--seed N]
"""

import sys
import tempfile
import time

from harness import power_cut
from harness.arguments import argument_parser


def aims_for(cuts):
    """`cuts` cut aims in the test's proportions (the remainder to the countdown)."""
    total = sum(power_cut.CUTS.values())
    counts = {aim: cuts * n // total for aim, n in power_cut.CUTS.items()}
    counts["early in the countdown"] += cuts - sum(counts.values())
    return counts


def main():
    parser = argument_parser(cuts=1000, parallel=12, seed=None)
    args = parser.parse_args()
    program = power_cut.program_to_cut(args.host_bin)
    seed = args.seed if args.seed is not None else power_cut.seed_from_environment()
    rng = power_cut.random.Random(seed)
    counts = aims_for(args.cuts)
    checks = power_cut.Checks(show_passes=False)
    began = time.monotonic()

    def progress(finished):
        if len(finished) % 100 == 0:
            print("  %d cuts, %.0f s, %d failed checks" % (len(finished), time.monotonic() - began, checks.failed),
                  flush=True)

    print("seed %d, %d cuts, %d at a time; aims: %s" % (
        seed, args.cuts, args.parallel, ", ".join("%s %d" % kv for kv in counts.items())), flush=True)
    with tempfile.TemporaryDirectory(prefix="vestrik-soak-") as root:
        cuts = power_cut.run_cuts(program, power_cut.plan(rng, counts), args.parallel, root, checks, rng,
                                  progress=progress)
    seconds = time.monotonic() - began
    phases = power_cut.by_phase(cuts)
    ended = sum(1 for c in cuts if c.status == power_cut.RESTART_STATUS)
    print(power_cut.summary(cuts, seconds))
    print("%-16s %6s" % ("phase", "cuts"))
    for phase in power_cut.PHASES:
        print("%-16s %6d" % (phase, phases[phase]) +
              ("  (%d of them ended by the restart before the kill)" % ended if phase == "restart" else ""))
    print("%d checks passed, %d failed; %.2f cuts per second" % (checks.passed, checks.failed, len(cuts) / seconds))
    return 0 if checks.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
