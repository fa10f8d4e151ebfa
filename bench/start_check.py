#!/usr/bin/env python3
"""What the start program's check of the lock costs.

    PYTHONPATH=tests/e2e python3 bench/start_check.py [--dos-dir build/dos] [--host-bin build/host/bin]
                                  [--before-dos-dir OLD/build/dos] [--boots 10] [--cycles "fixed 3000"]

- DOSBox at a fixed 3000 cycles (about a 386): LCKBENCH.COM reads
  VESTRIK.COM once plainly, in VSTART's 16 KiB pieces (the floor: the second
  reading VSTART adds, nothing looked at), and once through the seal's check
  (the same reads and the CRC-32 of every byte), timed by the timer inside
  the emulated machine (exact, whatever the host's load).
- The FreeDOS PC (QEMU, TCG): QEMU's start to the lock's prompt, the kernel
  running VSTART.COM from INSTALL=, over --boots boots, this build's VSTART
  and, with --before-dos-dir, the start program of another build (one
  without the check) in turns, boot by boot, on floppies alike but for the
  programs. Host clock; min / median / max.
"""

from __future__ import annotations

import statistics
import tempfile
import time
from pathlib import Path

from harness import freedos
from harness.arguments import argument_parser
from harness.checks import require
from harness.dosbox import run_dos

TIMER_CLOCKS_PER_SECOND = 1193182
PROMPT = "Paßwort:"
CONFIG = ("SWITCHES=/N\r\nDOS=HIGH\r\nFILES=20\r\nBUFFERS=20\r\n"
          "INSTALL=A:\\VESTRIK\\VSTART.COM\r\nSHELL=A:\\COMMAND.COM /E:512 /P\r\n").encode()


def seconds(t0: int, c0: int, t1: int, c1: int) -> float:
    return ((t1 - t0) * 65536 + c1 - c0) / TIMER_CLOCKS_PER_SECOND


def dosbox_check(dos_dir: Path, cycles: str) -> tuple[float, float, int, bool]:
    """(plain reading s, checked reading s, the lock's length, judged whole)."""
    lock = (dos_dir / "VESTRIK.COM").read_bytes()
    r = run_dos(dos_dir / "LCKBENCH.COM", files={"VESTRIK.COM": lock}, args="VESTRIK.COM", keys=b"",
                timeout=120, cycles=cycles)
    report = r.file("LCKBENCH.TXT")
    if report is None:
        raise RuntimeError(r.describe() + "\n" + r.output[-500:])
    n = [int(x) for x in report.split()]
    return seconds(*n[0:4]), seconds(*n[4:8]), n[8], n[9] == 1


def floppy(scratch: Path, stem: str, dos_dir: Path, files: dict[str, bytes]) -> freedos.Floppy:
    disk = freedos.Floppy.from_image(scratch / f"{stem}.img")
    content = {f"VESTRIK/{n}": (dos_dir / n).read_bytes() for n in ("VESTRIK.COM", "VSTART.COM")}
    content.update({f"VESTRIK/{n}": d for n, d in files.items()})
    content.update({"CONFIG.SYS": CONFIG, "AUTOEXEC.BAT": b"@ECHO OFF\r\n"})
    disk.put(content)
    return disk


def boot_to_prompt(disk: freedos.Floppy) -> float:
    with freedos.PC(disk) as pc:
        pc.wait_for(lambda s: PROMPT in s.row_text(12), timeout=60, poll=0.005)
        return time.monotonic() - pc.started


def summary(times: list[float]) -> str:
    return f"min {min(times):.3f} median {statistics.median(times):.3f} max {max(times):.3f} s"


def main() -> None:
    parser = argument_parser(boots=10)
    parser.add_argument("--before-dos-dir", type=Path, help="a DOS build whose VSTART.COM has no check")
    parser.add_argument("--cycles", default="fixed 3000")
    args = parser.parse_args()
    require("start check benchmark", "dosbox")
    plain, checked, length, whole = dosbox_check(args.dos_dir, args.cycles)
    print(f"DOSBox cycles={args.cycles}, VESTRIK.COM of {length} bytes: plain reading {plain * 1000:.1f} ms, "
          f"reading with the check {checked * 1000:.1f} ms (judged {'whole' if whole else 'NOT whole'}); "
          f"the CRC-32's own share {(checked - plain) * 1000:.1f} ms")
    require("start check benchmark", "freedos")
    files = freedos.installation(args.host_bin)
    builds = [("this build", args.dos_dir)] + ([("before", args.before_dos_dir)] if args.before_dos_dir else [])
    with tempfile.TemporaryDirectory(prefix="vestrik-bench-start-") as name:
        disks = {what: floppy(Path(name), f"b{i}", d, files) for i, (what, d) in enumerate(builds)}
        times: dict[str, list[float]] = {what: [] for what, _ in builds}
        for _ in range(args.boots):
            for what, _ in builds:
                times[what].append(boot_to_prompt(disks[what]))
    for what, _ in builds:
        print(f"FreeDOS PC, QEMU start to the prompt, VSTART of {what}, {args.boots} boots: {summary(times[what])}")


if __name__ == "__main__":
    main()
