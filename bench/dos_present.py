#!/usr/bin/env python3
"""What a screen present costs on DOS, in DOSBox: only the changed cells
(the console's way, against a copy of what video memory holds) or all 4000
bytes every time. PRSBENCH.COM times COUNT presents of each kind with the
BIOS tick count, after a one-character change and after a change of every
cell; the two kinds take turns in ten rounds, so that at DOSBox's full
speed, which follows the host's load, both meet the same speed. Run at DOSBox's full speed and at a fixed, slow cycle count (roughly
a 386); DOSBox does not charge video memory its real bus cost, so on real
hardware a whole copy costs more than shown here.

    PYTHONPATH=tests/e2e python3 bench/dos_present.py [--dos-dir build/dos] [--count 2000]
"""


from harness.dosbox import run_dos
from harness.arguments import argument_parser
from harness.checks import require

MS_PER_TICK = 65536 / 1193182 * 1000


def main() -> None:
    parser = argument_parser(count=2000)
    parser.add_argument("--cycles", nargs="*", default=["max", "fixed 3000"])
    args = parser.parse_args()
    require("present benchmark", "dosbox")
    program = args.dos_dir / "PRSBENCH.COM"
    print(f"{'cycles':>12} {'change':>16} {'changed cells':>15} {'whole copy':>12}   (ms per present)")
    for cycles in args.cycles:
        count = args.count
        r = run_dos(program, args=str(count), keys=b"", timeout=300, cycles=cycles)
        report = r.file("PRESENT.TXT")
        if report is None:
            raise SystemExit(r.describe() + "\n" + r.output[-500:])
        one_diff, one_whole, all_diff, all_whole = (int(x) * MS_PER_TICK / count for x in report.split())
        print(f"{cycles:>12} {'one character':>16} {one_diff:>15.3f} {one_whole:>12.3f}")
        print(f"{cycles:>12} {'every cell':>16} {all_diff:>15.3f} {all_whole:>12.3f}")


if __name__ == "__main__":
    main()
