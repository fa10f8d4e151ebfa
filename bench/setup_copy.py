#!/usr/bin/env python3
"""How long vestrik-setup takes to rewrite an installation whose
Vestrik.001 is large (the old file is copied as the backup before the new
one is put in place): a file of --megabytes MB (100 by default) whose last
record is a password, rewritten with --keep-password --attempts 2. Prints
the wall-clock seconds of each run and checks that the rewrite kept the
password; asserts nothing about the time.

    PYTHONPATH=tests/e2e python3 bench/setup_copy.py [--host-bin build/host/bin] [--megabytes 100] [--runs 3]
"""

import os
import shutil
import subprocess
import tempfile
import time
from pathlib import Path
from harness.arguments import argument_parser


def main() -> None:
    parser = argument_parser(megabytes=100, runs=3)
    args = parser.parse_args()
    setup = args.host_bin / "vestrik-setup"
    last_record = bytes([3]) + b"044" + bytes(252)  # "044" = the key a
    block = os.urandom(1 << 20)
    for run in range(args.runs):
        d = Path(tempfile.mkdtemp(prefix="vestrik-bench-"))
        try:
            with open(d / "Vestrik.001", "wb") as f:
                for _ in range(args.megabytes):
                    f.write(block)
                f.write(last_record)
            start = time.monotonic()
            p = subprocess.run([str(setup), "--keep-password", "--attempts", "2"], cwd=d,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            seconds = time.monotonic() - start
            kept = (d / "Vestrik.001").read_bytes() == last_record
            print(f"run {run + 1}: {seconds:.2f} s for {args.megabytes} MB, exit {p.returncode}, "
                  f"password {'kept' if kept else 'NOT kept'}")
        finally:
            shutil.rmtree(d, ignore_errors=True)


if __name__ == "__main__":
    main()
