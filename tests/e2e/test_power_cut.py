"""Power cuts during the denial: vestrik is killed (SIGKILL, no chance to
clean up) at 40 moments of the denial after a wrong password, and the
lockout file Vestrik.003 must never be found empty, short or torn. The next
start must then run the whole lockout again exactly when the cut came while
the lockout was marked, and otherwise go straight to the password prompt.
Each cut is judged by what the program had written to the file, the log and
the screen when it died, not by when the kill was meant to come (power_cut.py
says how), so a busy machine changes where the cuts fall, not the verdict.

A phase that got too few cuts gets more of its own. The closing line counts
the checks; the cuts are reported above it. The soak of a thousand cuts is
bench/host_power_cut_soak.py.
"""

import tempfile
import time

from harness import power_cut
from harness.arguments import parse_arguments

PARALLEL = 8
# The phases the cuts must have come in, or they missed what they test.
MINIMUM = {"before the mark": 3, "marked": 10, "cleared": 3}


def main():
    program = power_cut.program_to_cut(parse_arguments().host_bin)
    seed = power_cut.seed_from_environment()
    rng = power_cut.random.Random(seed)
    checks = power_cut.Checks(show_passes=False)
    began = time.monotonic()
    with tempfile.TemporaryDirectory(prefix="vestrik-cuts-") as root:
        cuts = power_cut.run_covering(program, power_cut.plan(rng, power_cut.CUTS), MINIMUM, PARALLEL, root, checks, rng)
    print("seed %d: %s" % (seed, power_cut.summary(cuts, time.monotonic() - began)), flush=True)
    phases = power_cut.by_phase(cuts)
    for phase, least in MINIMUM.items():
        checks.check("cuts that came %s" % phase, phases[phase] >= least,
                     power_cut.expectation("at least %d" % least, str(phases[phase])))
    checks.check("the reader saw the mark", any(power_cut.MARKED in c.changes for c in cuts),
                 power_cut.expectation("the mark at one reading at least", "none"))
    checks.finish()


if __name__ == "__main__":
    main()
