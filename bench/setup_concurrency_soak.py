#!/usr/bin/env python3
"""Runs at the same time: two vestrik-setup runs started together in one
directory, and a setup run beside the lock, a few milliseconds apart at
random. After each round the installation must be whole and the files of
the run that said it wrote them; a run that did not write must say that the
files were busy. The end-to-end test does 160 rounds; this does --rounds
(800 by default) and prints how the rounds ended and every fault.

    python3 bench/setup_concurrency_soak.py [--host-bin build/host/bin] [--rounds 800] [--seed 7]
"""

import argparse
import shutil
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
import test_setup_host  # noqa: E402


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--host-bin", default="build/host/bin")
    parser.add_argument("--rounds", type=int, default=800)
    parser.add_argument("--seed", type=int, default=7)
    args = parser.parse_args()
    tool = test_setup_host.Tool(Path(args.host_bin).resolve())
    scratch = Path(tempfile.mkdtemp(prefix="vestrik-bench-"))
    try:
        counts, faults = test_setup_host.concurrent_rounds(tool, scratch, args.rounds, args.seed)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    lost_or_mixed = sum("mixed or lost" in f for f in faults)
    print(f"{args.rounds} rounds: " + ", ".join(f"{k} {v}" for k, v in counts.items())
          + f"; {lost_or_mixed} lost or mixed, {len(faults)} faults in all")
    for f in faults:
        print(f)


if __name__ == "__main__":
    main()
