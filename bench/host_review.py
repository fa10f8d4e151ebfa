#!/usr/bin/env python3
"""The journal review on the host: vestrik in a pseudo-terminal, an empty
password, journalReview "1" and a journal of N entries (default 1,000,000,
lines as the lock writes them). Each run types Enter at the prompt and
times the moment the review screen's header reaches the terminal; then the
program is ended with SIGTERM before the second Enter, so the journal stays
as it is. The floor beside it, in the same run: `tail -n 22` of the same
file (the screen shows the newest 22 lines), from fork to exit. Prints
min / median / p99 over the runs; asserts nothing.

    PYTHONPATH=tests/e2e python3 bench/host_review.py [--host-bin build/host/bin] [--entries 1000000] [--runs 30]
"""

import subprocess
import time
from pathlib import Path

from harness import pty_host
from figures import filesystem_of, times
from harness.arguments import argument_parser

WEEKDAYS = ("Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag")
SETTINGS = ("3", "1", "1", "9", "14", "5")  # journalReview "1": the journal is always shown


def journal(entries):
    return "".join(" %s der %d.%d.1996 um %2d:%02d Uhr     \r\n"
                   % (WEEKDAYS[n % 7], 1 + n % 28, 1 + n // 28 % 12, n // 60 % 24, n % 60)
                   for n in range(entries)).encode("ascii")


def review_ms(vestrik, directory):
    run = pty_host.HostRun(vestrik, directory)
    run.wait_for_text("Paßwort:", 12)
    run.pump(0.02)
    typed = time.perf_counter() - run.started
    run.type("\r")
    header = run.wait_for_output("Logbuch".encode(), timeout=120)
    run.wait_for_text("Uhr", 2)
    run.send_signal(15)
    run.finish()
    (Path(directory) / "Logbuch.log").unlink(missing_ok=True)
    return (header - typed) * 1000


def tail_ms(path):
    started = time.perf_counter()
    subprocess.run(["tail", "-n", "22", str(path)], stdout=subprocess.DEVNULL, check=True)
    return (time.perf_counter() - started) * 1000


def main():
    parser = argument_parser(entries=1000000, runs=30)
    args = parser.parse_args()
    vestrik = args.host_bin / "vestrik"
    d = pty_host.scratch_directory("vestrik-bench-")
    pty_host.write_installation(d, settings=SETTINGS)
    text = journal(args.entries)
    (d / "Vestrik.004").write_bytes(text)

    review, floor = [], []
    for _ in range(args.runs):  # interleaved, so both see the same machine load
        review.append(review_ms(vestrik, d))
        floor.append(tail_ms(d / "Vestrik.004"))
    if (d / "Vestrik.004").read_bytes() != text:
        raise SystemExit("the journal changed although no second Enter came")
    print("journal review on the host, %d entries (%d bytes) on %s" % (args.entries, len(text), filesystem_of(d)))
    print(times("vestrik: Enter to the header", review))
    print(times("floor: tail -n 22, fork to exit", floor))


if __name__ == "__main__":
    main()
