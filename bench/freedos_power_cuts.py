#!/usr/bin/env python3
"""A soak of power cuts on the FreeDOS PC: at random instants of a denial
(one attempt, a one-minute lockout) QEMU is killed, Vestrik.003 is read from
the floppy, and the next start is recorded. Every cut must leave the file
whole (6 bytes, the lockout time and a mark that is either set or not),
set whenever the countdown was showing a time, cleared whenever the restart
notice was showing, and a set mark must bring the full lockout (0:59 first)
at the next start, a cleared one the prompt. The instants are spread as in
tests/e2e/test_freedos_boot.py: right after the denial message (the
marking), after the box appears, after 0:01 (the clearing), during the
restart notice, and anywhere in the whole denial.

    PYTHONPATH=tests/e2e python3 bench/freedos_power_cuts.py [--cuts 100] [--jobs 10] [--seed N]
"""

from __future__ import annotations

import random
import sys
import time
from collections import Counter
from concurrent.futures import ThreadPoolExecutor

from harness import freedos
from harness import freedos_boot as boot
from harness.arguments import argument_parser
from harness.checks import require


def main() -> int:
    parser = argument_parser(cuts=100, jobs=10, seed=None)
    args = parser.parse_args()
    require("FreeDOS power-cut soak", "freedos")
    seed = args.seed if args.seed is not None else int(time.time())
    rng = random.Random(seed)
    context = boot.Context(args.dos_dir, args.host_bin)
    plan = [(n, random.Random(rng.random()), boot.CUT_MOMENTS[n % len(boot.CUT_MOMENTS)])
            for n in range(1, args.cuts + 1)]
    started = time.monotonic()

    def one(item):
        n, r, moment = item
        try:
            return boot.cut_once(context, n, r, moment)
        except Exception as e:  # noqa: BLE001 - a harness failure counts as a failed cut
            return False, f"cut {n}: harness error {type(e).__name__}: {e}"

    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        results = list(pool.map(one, plan))
    failed = [what for ok, what in results if not ok]
    states = Counter("set" if "\\x0201\\x0201" in what else "cleared" if "\\x0201\\x0200" in what else "other"
                     for _ok, what in results)
    for what in failed:
        print("FAIL " + what)
    print(f"{len(results)} cuts (seed {seed}) in {time.monotonic() - started:.0f} s: "
          f"{len(results) - len(failed)} held, {len(failed)} failed; "
          f"mark set at {states['set']}, cleared at {states['cleared']}, other {states['other']}")
    freedos.shutil.rmtree(context.scratch, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
