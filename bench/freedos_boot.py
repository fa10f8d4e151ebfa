#!/usr/bin/env python3
"""The boot to the password prompt on the FreeDOS PC, and the denial's
timeline on the FreeDOS PC and in DOSBox, side by side in one run.

    PYTHONPATH=tests/e2e python3 bench/freedos_boot.py [--dos-dir build/dos] [--host-bin build/host/bin] [--boots 10]
                                  [--no-denial]

Boot: QEMU started to the prompt drawn in video memory (host clock), over
--boots boots; min / median / p99 / max; for the start-up the guide gives
(the kernel runs VSTART.COM from INSTALL= in CONFIG.SYS) and beside it for
the older one (the lock run from AUTOEXEC.BAT).

Denial (one attempt, a lockout of one minute, "falsch" and Enter): every
moment is taken from the machine's own clock.
- FreeDOS PC: the screen and the BIOS tick count (0040:006C, 18.2 ticks a
  second, the clock DOS keeps) are read together over QMP about every 10 ms;
  a step's time is the tick count at the first reading that shows it
  (resolution 55 ms).
- DOSBox: SCREC.COM writes a recording at every change of the screen; a
  step's time is when its file was written (DOSBox runs its emulated clock
  at the host's speed).
Both are shown from the denial message on: the three seconds of the
message, the first wipe, the countdown's 60 steps (their spacing), the
second wipe, the restart notice's 10 steps, the third wipe and the reset.
"""

from __future__ import annotations

import re
import statistics
import tempfile
import time
from pathlib import Path

from harness import dosbox
from harness import freedos
from harness.screens import DUMP_BYTES, screen_from_dump
from harness.arguments import argument_parser
from harness.checks import missing, require

TICKS_PER_SECOND = 1193182 / 65536
PROMPT = "Paßwort:"
DENIED = "» ZUGRIFF VERWEIGERT «"
NOTICE = "Sekunden neu gestartet."


def phase(screen) -> str:
    """What a screen shows: prompt, denied, box m:ss, notice n, or other
    (a wipe step)."""
    text = "".join(screen.row_text(r) for r in range(1, 26))
    if DENIED in text:
        return "denied"
    found = re.search(r"Verbleibende Zeit (\d+:\d\d)\b", screen.row_text(11))
    if found:
        return "box " + found.group(1)
    if NOTICE in text:
        return "notice " + screen.row_text(14)[38]
    if PROMPT in screen.row_text(12):
        return "prompt"
    return "other"


def timeline_summary(steps: list[tuple[float, str]]) -> dict[str, str]:
    """The figures of one denial from its steps (seconds, phase: one per
    change of the screen), time 0 at the first screen with the denial
    message; the wipe begins with the first change after it."""
    start = next(t for t, p in steps if p == "denied")
    steps = [(t - start, p) for t, p in steps if t >= start]
    first = {}
    for t, p in steps:
        first.setdefault(p, t)
    boxes = [first[f"box 0:{s:02d}"] for s in range(59, -1, -1) if f"box 0:{s:02d}" in first]
    notices = [first[f"notice {n}"] for n in range(9, -1, -1) if f"notice {n}" in first]
    after_denied = next((t for t, p in steps if p != "denied"), None)
    # The first step comes at the first change of the clock's second after
    # the box is drawn: less than a second; the spacing from the second on.
    gaps = [b - a for a, b in zip(boxes[1:], boxes[2:])]
    notice_gaps = [b - a for a, b in zip(notices, notices[1:])]
    out = {
        "message shown (to the wipe's first step)": f"{after_denied:.2f} s" if after_denied is not None else "?",
        "first wipe, to the box's first time": (f"{boxes[0] - after_denied:.2f} s" if boxes and after_denied is not None
                                                else "?"),
        "box's first time to 0:58": f"{boxes[1] - boxes[0]:.2f} s" if len(boxes) > 1 else "?",
        "countdown 0:59 to 0:00": f"{boxes[-1] - boxes[0]:.2f} s, {len(boxes)} steps" if boxes else "?",
        "countdown step spacing": (f"min {min(gaps):.3f} median {statistics.median(gaps):.3f} max {max(gaps):.3f} s"
                                   if gaps else "?"),
        "second wipe + first notice second": f"{notices[0] - boxes[-1]:.2f} s" if boxes and notices else "?",
        "notice 9 to 0": f"{notices[-1] - notices[0]:.2f} s, {len(notices)} steps" if notices else "?",
        "notice step spacing": (f"min {min(notice_gaps):.3f} median {statistics.median(notice_gaps):.3f} "
                                f"max {max(notice_gaps):.3f} s" if notice_gaps else "?"),
    }
    return out


def freedos_boots(dos_dir: Path, host_bin: Path, scratch: Path, boots: int, gate: bool) -> list[float]:
    times = []
    disk = freedos.lock_floppy(scratch / "boot.img", dos_dir, freedos.installation(host_bin))
    if gate:
        config = (disk.read("CONFIG.SYS") or b"").decode("cp437").splitlines() + freedos.guide_configuration("A:")
        disk.put({"VESTRIK/VSTART.COM": (dos_dir / "VSTART.COM").read_bytes(), "AUTOEXEC.BAT": b"@ECHO OFF\r\n",
                  "CONFIG.SYS": freedos.crlf(config)})
    for _ in range(boots):
        with freedos.PC(disk) as pc:
            pc.wait_for(lambda s: PROMPT in s.row_text(12), timeout=60, poll=0.005)
            times.append(time.monotonic() - pc.started)
    return times


def freedos_denial(dos_dir: Path, host_bin: Path, scratch: Path) -> tuple[list[tuple[float, str]], float | None]:
    disk = freedos.lock_floppy(scratch / "denial.img", dos_dir,
                               freedos.installation(host_bin, attempts=1, lockout=1))
    steps: list[tuple[float, str]] = []
    reset_at = None
    with freedos.PC(disk) as pc:
        pc.wait_for(lambda s: PROMPT in s.row_text(12), timeout=60)
        pc.type("falsch<Enter>")
        last = None
        deadline = time.monotonic() + 150
        reading = (0.0, 0.0)  # (host seconds since power-on, guest seconds) of the last reading
        while time.monotonic() < deadline:
            if pc.reset_times():
                # The BIOS starts its count again at the reset: the reset's
                # moment from the last reading before it.
                host, guest = reading
                reset_at = guest + (pc.reset_times()[0] - host)
                break
            ticks = int.from_bytes(pc.memory(0x46C, 4), "little")
            screen = pc.screen()
            reading = (time.monotonic() - pc.started, ticks / TICKS_PER_SECOND)
            if screen.cells != last:
                steps.append((ticks / TICKS_PER_SECOND, phase(screen)))
                last = screen.cells
            time.sleep(0.01)
    return steps, reset_at


def dosbox_denial(dos_dir: Path, host_bin: Path) -> tuple[list[tuple[float, str]], float]:
    installation = freedos.installation(host_bin, attempts=1, lockout=1)
    result = dosbox.run_dos(dos_dir / "SCREC.COM", files=installation, keys=b"falsch\r", timeout=150,
                            args="C:\\SCREC D:\\VESTRIK.COM",
                            extra_files={"VESTRIK.COM": (dos_dir / "VESTRIK.COM").read_bytes()})
    steps = []
    for name, data in result.files.items():
        if name.upper().startswith("SCREC/") and len(data) == DUMP_BYTES:
            screen, _kind, sequence = screen_from_dump(data)
            steps.append((result.times[name], sequence, screen))
    steps.sort(key=lambda s: s[1])
    out, last = [], None
    for t, _seq, screen in steps:
        if screen.cells != last:
            out.append((t, phase(screen)))
            last = screen.cells
    return out, result.seconds


def main() -> None:
    parser = argument_parser(boots=10)
    parser.add_argument("--no-denial", action="store_true", help="the boots alone")
    args = parser.parse_args()
    require("FreeDOS boot benchmark", "freedos")
    dos_dir, host_bin = args.dos_dir, args.host_bin
    with tempfile.TemporaryDirectory(prefix="vestrik-bench-fd-") as name:
        scratch = Path(name)
        for gate, how in ((True, "INSTALL= and VSTART.COM"), (False, "AUTOEXEC.BAT")):
            boots = freedos_boots(dos_dir, host_bin, scratch, args.boots, gate)
            # p99 by nearest rank: the boot that 99 % of the boots were not slower than.
            p99 = sorted(boots)[max(0, -(-99 * len(boots) // 100) - 1)]
            print(f"FreeDOS PC, QEMU start to the prompt, started from {how}, {len(boots)} boots: "
                  f"min {min(boots):.3f} median {statistics.median(boots):.3f} p99 {p99:.3f} max {max(boots):.3f} s")
        if args.no_denial:
            return
        from concurrent.futures import ThreadPoolExecutor
        with ThreadPoolExecutor(2) as pool:
            on_freedos = pool.submit(freedos_denial, dos_dir, host_bin, scratch)
            on_dosbox = pool.submit(dosbox_denial, dos_dir, host_bin) if missing("dosbox") is None else None
            fd_steps, fd_reset = on_freedos.result()
            db_steps, db_end = on_dosbox.result() if on_dosbox else ([], None)
    fd = timeline_summary(fd_steps)
    db = timeline_summary(db_steps) if db_steps else {k: "-" for k in fd}
    fd_start = next(t for t, p in fd_steps if p == "denied")
    last_notice_fd = max((t for t, p in fd_steps if p == "notice 0"), default=None)
    if fd_reset is not None and last_notice_fd is not None:
        fd["notice 0 to the reset"] = f"{fd_reset - last_notice_fd:.2f} s"
    fd["denial to the reset"] = f"{fd_reset - fd_start:.2f} s" if fd_reset is not None else "?"
    if db_steps:
        db_start = next(t for t, p in db_steps if p == "denied")
        last_notice_db = max((t for t, p in db_steps if p == "notice 0"), default=None)
        db["notice 0 to the reset"] = f"{db_end - last_notice_db:.2f} s (DOSBox quit)" if last_notice_db else "?"
        db["denial to the reset"] = f"{db_end - db_start:.2f} s (DOSBox quit)"
    print(f"{'denial timeline':<42} {'FreeDOS PC (BIOS ticks)':<40} {'DOSBox (recordings written)':<40}")
    for key in fd:
        print(f"{key:<42} {fd[key]:<40} {db.get(key, '-'):<40}")


if __name__ == "__main__":
    main()
