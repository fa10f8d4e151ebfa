#!/usr/bin/env python3
"""The lock on the host over record files of 100 MB (--megabytes): vestrik
in a pseudo-terminal, timed from the fork to what the run shows first.

- a Vestrik.002 of 100 MB (no multiple of 18: its last group of six is cut
  short), until the report of the run-time error 100;
- a Vestrik.003 of whole pairs, 100 MB less the bytes that make it one,
  ending in the pair 02 30 35 02 30 30, until the password prompt.

The floor beside each, in the same run: the same installation with a
settings file of one group cut short by the same bytes, and a lockout file
of one pair. Prints min / median / p99 over the runs; asserts nothing but
that each run ends the way it should.

    PYTHONPATH=tests/e2e python3 bench/host_big_files.py [--host-bin build/host/bin] [--megabytes 100] [--runs 30]
"""

from pathlib import Path

from harness import pty_host
from harness.records import NEVER_REVIEW, settings_file
from figures import filesystem_of, times
from harness.arguments import argument_parser

SETTINGS_GROUP = settings_file(*NEVER_REVIEW)
PAIR = bytes([0x02, 0x30, 0x35, 0x02, 0x30, 0x30])


def repeated(unit, size):
    """`unit` over and over, `size` bytes in all."""
    count, rest = divmod(size, len(unit))
    return unit * count + unit[:rest]


def until(vestrik, directory, marker, status):
    """Milliseconds from the fork until `marker` reached the terminal; the
    run must then end with `status` (None: it waits at the prompt, and is
    ended with SIGTERM)."""
    run = pty_host.HostRun(vestrik, directory)
    shown = run.wait_for_output(marker, timeout=600)
    if status is None:
        run.send_signal(15)
    result = run.finish(timeout=60)
    if status is not None and result.status != status:
        raise SystemExit("the run ended with %r, not %d" % (result.status, status))
    (Path(directory) / "Logbuch.log").unlink(missing_ok=True)
    return shown * 1000


def put_lockout_file(directory, size):
    """Whole pairs of `size` bytes, the last one PAIR, the ones before it
    empty records; stored sparse, since the start-up check rewrites it as
    one pair at every run."""
    with open(Path(directory) / "Vestrik.003", "wb") as f:
        f.truncate(size - len(PAIR))
        f.seek(0, 2)
        f.write(PAIR)


def main():
    parser = argument_parser(megabytes=100, runs=30)
    args = parser.parse_args()
    vestrik = args.host_bin / "vestrik"
    size = args.megabytes * 1024 * 1024
    cut = size % len(SETTINGS_GROUP) or 1  # the bytes of the last group that are there
    big_settings = repeated(SETTINGS_GROUP, size - cut) + SETTINGS_GROUP[:cut]
    lockout_size = size - size % len(PAIR)
    error = "Laufzeitfehler 100".encode()
    prompt = "Paßwort:".encode()

    cases = []
    for name, settings, size_of_lockout, marker, status in (
            ("%d MB Vestrik.002: to the error 100" % args.megabytes, big_settings, len(PAIR), error, 100),
            ("floor: one group cut short", SETTINGS_GROUP[:cut], len(PAIR), error, 100),
            ("%d MB Vestrik.003: to the prompt" % args.megabytes, SETTINGS_GROUP, lockout_size, prompt, None),
            ("floor: one pair", SETTINGS_GROUP, len(PAIR), prompt, None)):
        d = pty_host.scratch_directory("vestrik-bench-")
        pty_host.write_installation(d)
        (d / "Vestrik.002").write_bytes(settings)
        cases.append((name, d, size_of_lockout, marker, status, []))
    for _ in range(args.runs):  # interleaved, so that all see the same machine load
        for name, d, size_of_lockout, marker, status, ms in cases:
            put_lockout_file(d, size_of_lockout)
            ms.append(until(vestrik, d, marker, status))
            if status is None and (d / "Vestrik.003").read_bytes() != PAIR:
                raise SystemExit("the start-up check did not leave the last pair")
    print("the lock over big record files on the host (%s): Vestrik.002 of %d bytes, Vestrik.003 of %d bytes"
          % (filesystem_of(cases[0][1]), len(big_settings), lockout_size))
    for name, _d, _size, _marker, _status, ms in cases:
        print(times(name, ms))


if __name__ == "__main__":
    main()
