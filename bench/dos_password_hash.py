#!/usr/bin/env python3
"""The time of one password attempt against a hashed Vestrik.001 on DOS, in
DOSBox at a fixed 3000 cycles (about a 386): PWBENCH.COM times the lock's
comparison of the longest entry (21 keys, 84 digits) with a hashed record
of COUNT rounds by the timer inside the emulated machine (exact: the
emulation does not depend on the host's load), and says what VSETUP would
pick as its count on that PC. Beside it, what the same hash costs a guesser
on this machine (Python's hashlib, one core).

    PYTHONPATH=tests/e2e python3 bench/dos_password_hash.py [--dos-dir build/dos] [--cycles "fixed 3000"] [--counts 1 100 185 400]
"""

import hashlib
import re
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
from harness.dosbox import run_dos
from harness.arguments import argument_parser
from harness.checks import require

TIMER_CLOCKS_PER_SECOND = 1193182


def default_count() -> int:
    header = (ROOT / "tools/setup/password_store.h").read_text()
    return int(re.search(r"iterationsForA386 = (\d+);", header).group(1))


def attempt(program: Path, count: int, cycles: str) -> tuple[float, int, bool]:
    """(seconds of one attempt, VSETUP's count, whether the entry opened)."""
    r = run_dos(program, args=str(count), keys=b"", timeout=120 + count, cycles=cycles)
    report = r.file("PWBENCH.TXT")
    if report is None:
        raise RuntimeError(r.describe() + "\n" + r.output[-500:])
    t0, c0, t1, c1, opened, calibrated = (int(x) for x in report.split())
    return ((t1 - t0) * 65536 + c1 - c0) / TIMER_CLOCKS_PER_SECOND, calibrated, opened == 1


def guesses_per_second(count: int) -> float:
    """Hashes of a 84-digit code with `count` rounds a second, on one core
    of this machine."""
    n, start = 0, time.perf_counter()
    while time.perf_counter() - start < 1.0:
        hashlib.pbkdf2_hmac("sha256", b"0" * 84, bytes(16), count, 32)
        n += 1
    return n / (time.perf_counter() - start)


def main() -> None:
    parser = argument_parser()
    parser.add_argument("--cycles", default="fixed 3000")
    parser.add_argument("--counts", type=int, nargs="*")
    args = parser.parse_args()
    require("password hash benchmark", "dosbox")
    program = args.dos_dir / "PWBENCH.COM"
    default = default_count()
    counts = args.counts or [1, 100, default, 400]
    print(f"DOSBox cycles={args.cycles}; vestrik-setup's default count {default}")
    print(f"{'rounds':>8} {'one attempt':>12} {'per round':>10}")
    times = {}
    for count in counts:
        seconds, calibrated, _ = attempt(program, count, args.cycles)
        times[count] = seconds
        print(f"{count:>8} {seconds:>11.3f}s {seconds / count * 1000:>8.2f}ms")
    print(f"VSETUP on this emulated PC picks {calibrated} rounds")
    if len(times) >= 2:
        low, high = min(times), max(times)
        per_round = (times[high] - times[low]) / (high - low)
        print(f"a round costs {per_round * 1000:.3f} ms, the rest of an attempt {(times[low] - low * per_round) * 1000:.1f} ms: "
              f"one second is {(1 - (times[low] - low * per_round)) / per_round:.0f} rounds")
    rate = guesses_per_second(default)
    print(f"a guesser's hashes with {default} rounds, hashlib on one core of this machine: {rate:,.0f} a second")


if __name__ == "__main__":
    main()
