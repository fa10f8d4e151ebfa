"""Timing of the lockout on the real Linux program (build/host/bin/vestrik)
in a pseudo-terminal, at the real clock. Not a test: it prints figures.

    PYTHONPATH=tests/e2e python3 bench/lockout_host.py [--host-bin DIR] [--minutes N] [--skip-denial]

1. A lockout of N minutes (default 1) left pending, run at start: the
   whole countdown's length (first time shown to the prompt; expected
   between 60*N-1 and 60*N seconds plus drawing), the lag of every step
   (the arrival in the terminal of a new time, after the clock's change of
   second; the program reads the same wall clock), and the processor time
   the program used meanwhile (the scheduler's account in /proc), and its
   wake-ups (context switches, voluntary and not, from /proc) per second.
   Beside each, the same figures of the floor: a C program that only
   sleeps to each change of second and writes the new time into the box.
   The lock and the floor count down side by side, at the same time, each
   in a pseudo-terminal of its own, so that both meet the same load of the
   machine; one wait reads both terminals, whichever writes first first
   (the order swapped at every read when both have written).
2. A denial with a lockout time of 00 (no countdown): the three wipes'
   length from the screen's changes: message (3000 ms) + wipe + wipe +
   1000 ms before the first notice picture; the notice's ten seconds;
   the last wipe up to the end of the run.

A run takes N minutes and about 16 seconds.
"""

import math
import subprocess
import tempfile
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
from harness import pty_host
from harness import terminal

from figures import times
from harness.arguments import argument_parser

SETTINGS = ("1", "2", "1", "1", "14", "0")


def context_switches(pid):
    """Voluntary and involuntary context switches so far: each is one
    wake-up of the program."""
    total = 0
    for line in Path("/proc/%d/status" % pid).read_text().splitlines():
        if line.startswith(("voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:")):
            total += int(line.split()[1])
    return total


def time_texts(terminal):
    """The time the screen shows: in the box, or the one text of a later minute."""
    box = terminal.row_text(11)[28:52]
    if box.startswith("Verbleibende Zeit "):
        return box[18:].strip()
    texts = [line.strip() for line in terminal.lines() if line.strip()]
    return texts[0] if len(texts) == 1 and ":" in texts[0] else None


# The floor: a countdown that does nothing but sleep to the next change of
# second and then write the new time into the box, as a terminal program in
# C; measured in the same harness as the lock.
SLEEPING_COUNTDOWN_C = r"""
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>
static void sleepToNextSecond(void) {
    struct timespec now, next;
    clock_gettime(CLOCK_REALTIME, &now);
    next.tv_sec = now.tv_sec + 1;
    next.tv_nsec = 0;
    while (clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &next, NULL) != 0) {
    }
}
int main(int argc, char** argv) {
    int steps = atoi(argv[1]) * 60;
    char line[64];
    write(1, "\x1b[?1049h\x1b[2J", 12);
    for (int left = steps - 1; left >= 0; --left) {
        int n = snprintf(line, sizeof line, "\x1b[11;29HVerbleibende Zeit %d:%02d", left / 60, left % 60);
        write(1, line, n);
        sleepToNextSecond();
    }
    write(1, "\x1b[12;26HPa\xc3\x9fwort:", 17);
    pause();
    return 0;
}
"""


def cpu_nanoseconds(pid):
    """Processor time of the process so far, in nanoseconds (the
    scheduler's own account, finer than the clock ticks of /proc/PID/stat)."""
    return int(Path("/proc/%d/schedstat" % pid).read_text().split()[0])


def account(run):
    """The processor time, the wake-ups and the moment, taken together."""
    return cpu_nanoseconds(run.pid), context_switches(run.pid), time.perf_counter()


def side_by_side(runs, shown, timeout, what):
    """Reads both runs until each has shown what `shown` looks for; returns
    each run's account taken at the read that showed it."""
    accounts = {}
    end = time.monotonic() + timeout
    turn = 0
    while len(accounts) < len(runs):
        for name, run in runs.items():
            if name not in accounts and shown(run.terminal):
                accounts[name] = account(run)
        if len(accounts) == len(runs):
            break
        if time.monotonic() > end:
            missing = [name for name in runs if name not in accounts]
            raise SystemExit("%s: %s did not come; the screens:\n%s" % (
                what, ", ".join(missing), "\n".join(runs[name].terminal.text() for name in missing)))
        pty_host.read_together(list(runs.values()), 0.05, turn)
        turn += 1
    return accounts


def countdown_figures(run, minutes, wall0, start, end):
    """The figures of a countdown that has run to its end, from the
    accounts taken when its box and its prompt appeared."""
    (cpu0, switches0, at0), (cpu1, switches1, at1) = start, end

    # Replay the chunks: the moment each new time reached the terminal.
    t = terminal.Terminal()
    shown = []
    last = None
    prompt_at = None
    for at, data in run.chunks:
        t.feed(data)
        now = time_texts(t)
        if now and now != last and len(now) >= 4:
            shown.append((wall0 + at, now))
            last = now
        if "Paßwort:" in t.text():
            prompt_at = wall0 + at
            break
    lags = [(w - math.floor(w)) * 1000 for w, _ in shown[1:]]  # the first step starts when it starts
    seconds = at1 - at0
    return {
        "steps": "%d, %s to %s" % (len(shown), shown[0][1], shown[-1][1]),
        "length": prompt_at - shown[0][0],
        "lag box": lags[:59],
        "lag later": lags[59:],
        "cpu": 100 * (cpu1 - cpu0) / 1e9 / seconds,
        "wakeups": (switches1 - switches0) / seconds,
    }


def countdown_bench(program, minutes):
    with tempfile.TemporaryDirectory(prefix="vestrik-bench-") as d:
        floor_program = Path(d) / "sleeping-countdown"
        (Path(d) / "sleeping-countdown.c").write_text(SLEEPING_COUNTDOWN_C)
        subprocess.run(["cc", "-O2", "-o", str(floor_program), str(floor_program) + ".c"], check=True)
        value = ("%02d" % minutes).encode()
        pty_host.write_installation(d, password=b"12345", settings=SETTINGS,
                                    lockout=b"\x02" + value + b"\x02" + value)
        runs, wall0 = {}, {}
        for name, path, args in (("vestrik", program, ()), ("floor", floor_program, (str(minutes),))):
            runs[name] = pty_host.HostRun(path, cwd=d, args=args)
            # Wall clock of the run's start, for the chunks' times.
            wall0[name] = time.time() - (time.perf_counter() - runs[name].started)
        start = side_by_side(runs, lambda t: "Verbleibende Zeit" in t.row_text(11), 10, "the box")
        end = side_by_side(runs, lambda t: "Paßwort:" in t.text(), 60 * minutes + 30, "the prompt")
        for run in runs.values():
            run.send_signal(9)
            run.finish(timeout=5)
        figures = {name: countdown_figures(run, minutes, wall0[name], start[name], end[name])
                   for name, run in runs.items()}
    ours, floor = figures["vestrik"], figures["floor"]
    print("countdown of %d minute(s) on the host, side by side at the same time with the floor: "
          "a C program that sleeps to each change of second" % minutes)
    print("  vestrik steps: %s; floor steps: %s" % (ours["steps"], floor["steps"]))
    print("  length from the first time to the prompt: vestrik %.3f s, floor %.3f s (expected %d..%d s)" %
          (ours["length"], floor["length"], 60 * minutes - 1, 60 * minutes))
    for key, name in (("lag box", "lag after the change of second, box minute"),
                      ("lag later", "lag after the change of second, later minutes")):
        for who, f in (("vestrik", ours), ("floor", floor)):
            if f[key]:
                print("  " + times("%s: %s" % (who, name), f[key]))
    print("  processor time: vestrik %.4f %% of one core, floor %.4f %%" % (ours["cpu"], floor["cpu"]))
    print("  wake-ups: vestrik %.2f a second, floor %.2f a second" % (ours["wakeups"], floor["wakeups"]))


def denial_bench(program):
    with tempfile.TemporaryDirectory(prefix="vestrik-bench-") as d:
        pty_host.write_installation(d, password=b"12345", settings=SETTINGS, lockout=b"\x02\x30\x30\x02\x30\x30")
        run = pty_host.HostRun(program, cwd=d)
        run.wait_for_text("Paßwort:", timeout=10)
        run.type("x\r")
        result = run.finish(timeout=40)
    t = terminal.Terminal()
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
    parser = argument_parser(minutes=1)
    parser.add_argument("--skip-denial", action="store_true")
    args = parser.parse_args()
    program = args.host_bin / "vestrik"
    countdown_bench(program, args.minutes)
    if not args.skip_denial:
        denial_bench(program)


if __name__ == "__main__":
    main()
