#!/usr/bin/env python3
"""How long delay(ms) takes on DOS, in DOSBox: DLYBENCH.COM runs delay(MS)
COUNT times; the time is taken twice, from the BIOS tick count inside the
emulated machine (18.2 ticks a second) and from the host's wall clock
against a run with no delays (DOSBox's own start and end), which runs
right before each row's run, so that the two of a row see the same load
of the machine.

    PYTHONPATH=tests/e2e python3 bench/dos_delay.py [--dos-dir build/dos] [--count 5] [--ms 1000 70]
"""

from pathlib import Path

from harness.dosbox import run_dos
from harness.arguments import argument_parser
from harness.checks import require

TICKS_PER_SECOND = 1193182 / 65536


def measure(program: Path, count: int, ms: int, cycles: str) -> tuple[float, float, int]:
    r = run_dos(program, args=f"{count} {ms}", keys=b"", timeout=60 + count * ms / 1000 * 3, cycles=cycles)
    report = r.file("DELAY.TXT")
    if report is None:
        raise RuntimeError(r.describe() + "\n" + r.output[-500:])
    mode, before, after = (int(x) for x in report.split())
    return r.seconds, (after - before) / TICKS_PER_SECOND, mode


def main() -> None:
    parser = argument_parser(count=5)
    parser.add_argument("--ms", type=int, nargs="*", default=[1000, 200, 70, 10])
    parser.add_argument("--cycles", default="max")
    args = parser.parse_args()
    require("delay benchmark", "dosbox")
    program = args.dos_dir / "DLYBENCH.COM"
    print(f"cycles={args.cycles}")
    print(f"{'delay':>8} {'count':>6} {'per call, BIOS ticks':>22} {'per call, wall clock':>22}"
          f" {'no delays, wall clock':>22}")
    modes = set()
    for ms in args.ms:
        count = max(1, args.count * 1000 // max(ms, 1)) if ms < 1000 else args.count
        base_wall, _, mode = measure(program, 0, 0, args.cycles)
        wall, emulated, _ = measure(program, count, ms, args.cycles)
        modes.add(mode)
        print(f"{ms:>6}ms {count:>6} {emulated / count * 1000:>19.1f}ms {(wall - base_wall) / count * 1000:>19.1f}ms"
              f" {base_wall:>21.2f}s")
    print(f"timer counter 0 runs in mode {', '.join(str(m) for m in sorted(modes))}")


if __name__ == "__main__":
    main()
