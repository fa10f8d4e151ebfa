"""Timing of the lockout on the real Linux program (build/host/bin/vestrik)
in a pseudo-terminal, at the real clock. Not a test: it prints figures.

    python3 bench/lockout_host.py [--host-bin DIR] [--minutes N] [--skip-denial]

1. A lockout of N minutes (default 1) left pending, run at start: the
   whole countdown's length (first time shown to the prompt; expected
   between 60*N-1 and 60*N seconds plus drawing), the lag of every step
   (the arrival in the terminal of a new time, after the clock's change of
   second; the program reads the same wall clock), and the processor time
   the program used meanwhile (user + system, from /proc), and its
   wake-ups (context switches, voluntary and not, from /proc) per second.
2. A denial with a lockout time of 00 (no countdown): the three wipes'
   length from the screen's changes: message (3000 ms) + wipe + wipe +
   1000 ms before the first notice picture; the notice's ten seconds;
   the last wipe up to the end of the run.

A run takes N minutes and about 16 seconds.
"""

import argparse
import math
import os
import sys
import tempfile
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(REPO / "tests" / "e2e"))
import pty_host  # noqa: E402

SETTINGS = ("1", "2", "1", "1", "14", "0")


def cpu_seconds(pid):
    fields = Path("/proc/%d/stat" % pid).read_text().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / ticks  # utime, stime


def context_switches(pid):
    """Voluntary and involuntary context switches so far: each is one
    wake-up of the program."""
    total = 0
    for line in Path("/proc/%d/status" % pid).read_text().splitlines():
        if line.startswith(("voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:")):
            total += int(line.split()[1])
    return total


def percentile(values, p):
    ordered = sorted(values)
    k = max(0, min(len(ordered) - 1, math.ceil(p / 100 * len(ordered)) - 1))
    return ordered[k]


def time_texts(terminal):
    """The time the screen shows: in the box, or the one text of a later minute."""
    box = terminal.row_text(11)[28:52]
    if box.startswith("Verbleibende Zeit "):
        return box[18:].strip()
    texts = [line.strip() for line in terminal.lines() if line.strip()]
    return texts[0] if len(texts) == 1 and ":" in texts[0] else None


def countdown_bench(program, minutes):
    with tempfile.TemporaryDirectory(prefix="vestrik-bench-") as d:
        value = ("%02d" % minutes).encode()
        pty_host.write_installation(d, password=b"12345", settings=SETTINGS,
                                    lockout=b"\x02" + value + b"\x02" + value)
        run = pty_host.HostRun(program, cwd=d)
        # Wall clock of the run's start, for the chunks' times.
        wall0 = time.time() - (time.perf_counter() - run.started)
        run.wait_for_text("Verbleibende Zeit", row=11, timeout=10)
        cpu0 = cpu_seconds(run.pid)
        switches0 = context_switches(run.pid)
        wall_cpu0 = time.perf_counter()
        run.wait_for_text("Paßwort:", timeout=60 * minutes + 30)
        cpu1 = cpu_seconds(run.pid)
        switches1 = context_switches(run.pid)
        wall_cpu1 = time.perf_counter()
        run.send_signal(9)
        run.finish(timeout=5)

    # Replay the chunks: the moment each new time reached the terminal.
    t = pty_host.Terminal()
    shown = []
    last = None
    for at, data in run.chunks:
        t.feed(data)
        now = time_texts(t)
        if now and now != last and len(now) >= 4:
            shown.append((wall0 + at, now))
            last = now
        if "Paßwort:" in t.text():
            prompt_at = wall0 + at
            break
    steps = len(shown)
    lags = [(w - math.floor(w)) * 1000 for w, _ in shown[1:]]  # the first step starts when it starts
    box = lags[:59]
    later = lags[59:]
    print("countdown of %d minute(s): %d steps, %s first, %s last" % (minutes, steps, shown[0][1], shown[-1][1]))
    print("  length from the first time to the prompt: %.3f s (expected %d..%d s plus drawing)" %
          (prompt_at - shown[0][0], 60 * minutes - 1, 60 * minutes))
    for name, values in (("box minute", box), ("later minutes", later)):
        if values:
            print("  lag after the change of second, %s (%d steps): median %.2f ms, p99 %.2f ms, max %.2f ms" %
                  (name, len(values), percentile(values, 50), percentile(values, 99), max(values)))
    print("  processor time of the program: %.3f s in %.1f s = %.2f %% of one core" %
          (cpu1 - cpu0, wall_cpu1 - wall_cpu0, 100 * (cpu1 - cpu0) / (wall_cpu1 - wall_cpu0)))
    print("  wake-ups of the program: %d in %.1f s = %.1f a second" %
          (switches1 - switches0, wall_cpu1 - wall_cpu0, (switches1 - switches0) / (wall_cpu1 - wall_cpu0)))


def denial_bench(program):
    with tempfile.TemporaryDirectory(prefix="vestrik-bench-") as d:
        pty_host.write_installation(d, password=b"12345", settings=SETTINGS, lockout=b"\x02\x30\x30\x02\x30\x30")
        run = pty_host.HostRun(program, cwd=d)
        run.wait_for_text("Paßwort:", timeout=10)
        run.type("x\r")
        result = run.finish(timeout=40)
    t = pty_host.Terminal()
    marks = {}
    for at, data in run.chunks:
        t.feed(data)
        text = t.text()
        if "message" not in marks and "ZUGRIFF VERWEIGERT" in text:
            marks["message"] = at
        if "notice 9" not in marks and "wird in 9 Sekunden" in text:
            marks["notice 9"] = at
        if "notice 0" not in marks and "wird in 0 Sekunden" in text:
            marks["notice 0"] = at
    end = run.chunks[-1][0]
    two_wipes = marks["notice 9"] - marks["message"] - 3.0 - 1.0
    print("denial with no lockout time (exit status %s):" % result.status)
    print("  message to the first notice picture: %.3f s = 3 s + 2 wipes + 1 s; one wipe %.1f ms (waits 970 ms)" %
          (marks["notice 9"] - marks["message"], two_wipes / 2 * 1000))
    print("  notice 9 to notice 0: %.3f s (9 s)" % (marks["notice 0"] - marks["notice 9"]))
    print("  notice 0 to the end of the output: %.1f ms (a wipe: 970 ms of waiting, then the log entry)" %
          ((end - marks["notice 0"]) * 1000))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host-bin", default=str(REPO / "build" / "host" / "bin"))
    parser.add_argument("--minutes", type=int, default=1)
    parser.add_argument("--skip-denial", action="store_true")
    args = parser.parse_args()
    program = Path(args.host_bin) / "vestrik"
    countdown_bench(program, args.minutes)
    if not args.skip_denial:
        denial_bench(program)


if __name__ == "__main__":
    main()
