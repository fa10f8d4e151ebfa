#!/usr/bin/env python3
"""Soaks of the setup tool on the host.

Killed rewrites: vestrik-setup rewrites an installation back and forth and
is killed (SIGKILL) at a random instant of each run; the next run of the
tool (after --show, which must change nothing) or of the lock must leave
all old or all new files and no work files. The end-to-end test does 80
rounds; this does --rounds (1000 by default).

Runs at the same time: two setup runs started together in one directory,
and a setup run beside the lock, a few milliseconds apart at random; each
round must leave a whole installation, the files of the run that said it
wrote them. The end-to-end test does 160 rounds; this does --together (800
by default, 0 for none).

Prints how the rounds ended and every fault.

    PYTHONPATH=tests/e2e python3 bench/setup_kill_soak.py [--host-bin build/host/bin] [--rounds 1000] [--together 800] [--seed 7]
"""

import shutil
import tempfile
from pathlib import Path

from harness import setup_tool
from harness.arguments import argument_parser


def main() -> None:
    parser = argument_parser(rounds=1000, together=800, seed=7)
    args = parser.parse_args()
    tool = setup_tool.Tool(args.host_bin)
    scratch = Path(tempfile.mkdtemp(prefix="vestrik-bench-"))
    try:
        cut, faults = setup_tool.kill_rounds(tool, scratch, args.rounds, args.seed)
        counts, together_faults = ({}, [])
        if args.together > 0:
            counts, together_faults = setup_tool.concurrent_rounds(tool, scratch, args.together, args.seed)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    mixed = sum("a mixed installation" in f for f in faults)
    print(f"{args.rounds} rounds, {cut} runs cut off by the kill, {mixed} mixed installations, "
          f"{len(faults)} faults in all")
    for f in faults:
        print(f)
    if args.together > 0:
        lost_or_mixed = sum("mixed or lost" in f for f in together_faults)
        print(f"{args.together} rounds of runs at the same time: "
              + ", ".join(f"{k} {v}" for k, v in counts.items())
              + f"; {lost_or_mixed} lost or mixed, {len(together_faults)} faults in all")
        for f in together_faults:
            print(f)


if __name__ == "__main__":
    main()
