#!/usr/bin/env python3
"""The password hash on DOS, in DOSBox at a fixed 3000 cycles (about a 386),
timed by the timer inside the emulated machine (exact: the emulation does
not depend on the host's load):

- PWBENCH.COM COUNT times the lock's comparison of the longest entry (21
  keys, 84 digits) with a hashed record of COUNT rounds (185 and 1,000 by
  default) and says what VSETUP would pick as its count on that PC; a
  round's cost is the difference of the two attempts over the difference
  of their rounds, the rest of an attempt what is left of the first;
- PWBENCH.COM 0 N times N bare compressions of SHA-256 (1,000 by default),
  the floor of a round: a round of PBKDF2-HMAC-SHA-256 is two compressions
  (the inner and the outer hash of one HMAC, each a single block once the
  key's pads are set up), and nothing less computes one;
- with --before-dos-dir, the same attempts with another build's PWBENCH.COM
  (built from an earlier commit), for its rounds a second beside these.

Printed: each time, a round against two compressions, the rounds a second
of both builds and their ratio, VSETUP's count for one second, and what the
same hash costs a guesser on this machine (Python's hashlib, one core).
The runs go out several DOSBox at once.

    PYTHONPATH=tests/e2e python3 bench/dos_password_hash.py [--dos-dir build/dos] [--before-dos-dir OLD/build/dos]
                                [--cycles "fixed 3000"] [--counts 185 1000] [--compressions 1000]
"""

import hashlib
import re
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
from harness.dosbox import run_dos
from harness.arguments import argument_parser
from harness.checks import require

TIMER_CLOCKS_PER_SECOND = 1193182


def default_count() -> int:
    header = (ROOT / "tools/setup/password_store.h").read_text()
    return int(re.search(r"iterationsForA386 = (\d+);", header).group(1))


def run(program: Path, args: str, cycles: str, timeout: float) -> list[int]:
    r = run_dos(program, args=args, keys=b"", timeout=timeout, cycles=cycles)
    report = r.file("PWBENCH.TXT")
    if report is None:
        raise RuntimeError(r.describe() + "\n" + r.output[-500:])
    return [int(x) for x in report.split()]


def seconds(n: list[int]) -> float:
    t0, c0, t1, c1 = n[:4]
    return ((t1 - t0) * 65536 + c1 - c0) / TIMER_CLOCKS_PER_SECOND


def attempt(program: Path, count: int, cycles: str) -> tuple[float, int]:
    """(seconds of one attempt, VSETUP's count). The entry is not the
    stored password's (a wrong one costs the same whole hash)."""
    n = run(program, str(count), cycles, 120 + count)
    return seconds(n), n[5]


def compressions(program: Path, count: int, cycles: str) -> float:
    return seconds(run(program, f"0 {count}", cycles, 120 + count))


def guesses_per_second(count: int) -> float:
    """Hashes of a 84-digit code with `count` rounds a second, on one core
    of this machine."""
    n, start = 0, time.perf_counter()
    while time.perf_counter() - start < 1.0:
        hashlib.pbkdf2_hmac("sha256", b"0" * 84, bytes(16), count, 32)
        n += 1
    return n / (time.perf_counter() - start)


def per_round(times: dict[int, float]) -> tuple[float, float]:
    """(a round's seconds, the rest of an attempt) from attempts of two counts."""
    low, high = min(times), max(times)
    r = (times[high] - times[low]) / (high - low)
    return r, times[low] - low * r


def main() -> None:
    parser = argument_parser()
    parser.add_argument("--before-dos-dir", type=Path)
    parser.add_argument("--cycles", default="fixed 3000")
    parser.add_argument("--counts", type=int, nargs=2, default=[185, 1000])
    parser.add_argument("--compressions", type=int, default=1000)
    args = parser.parse_args()
    require("password hash benchmark", "dosbox")
    builds = {"this build": args.dos_dir / "PWBENCH.COM"}
    if args.before_dos_dir:
        builds["before"] = args.before_dos_dir / "PWBENCH.COM"
    with ThreadPoolExecutor(8) as pool:
        attempts = {(build, count): pool.submit(attempt, program, count, args.cycles)
                    for build, program in builds.items() for count in args.counts}
        bare = pool.submit(compressions, builds["this build"], args.compressions, args.cycles)
        compression = bare.result() / args.compressions
    default = default_count()
    print(f"DOSBox cycles={args.cycles}; vestrik-setup's default count {default}")
    print(f"{'build':<11} {'rounds':>8} {'one attempt':>12} {'per round':>10}")
    rates = {}
    for build in builds:
        times = {}
        for count in args.counts:
            seconds_, picked = attempts[build, count].result()
            times[count] = seconds_
            print(f"{build:<11} {count:>8} {seconds_:>11.3f}s {seconds_ / count * 1000:>8.2f}ms")
        r, rest = per_round(times)
        rates[build] = 1 / r
        print(f"{build:<11} a round {r * 1000:.3f} ms ({1 / r:.1f} rounds a second), the rest of an attempt "
              f"{rest * 1000:.1f} ms; VSETUP on this emulated PC picks {picked} rounds")
    print(f"floor: {args.compressions} bare compressions {bare.result():.3f} s, one {compression * 1000:.3f} ms; "
          f"a round of this build is {1 / rates['this build'] / (2 * compression):.3f} times two compressions")
    if "before" in rates:
        print(f"rounds a second: {rates['this build']:.1f} against {rates['before']:.1f} before, "
              f"{rates['this build'] / rates['before']:.2f} times")
    rate = guesses_per_second(default)
    print(f"a guesser's hashes with {default} rounds, hashlib on one core of this machine: {rate:,.0f} a second")


if __name__ == "__main__":
    main()
