"""Power cuts during the denial: vestrik is killed (SIGKILL, no chance to
clean up) at random instants after a wrong password, and the lockout file
Vestrik.003 must never be found empty, short or torn. The next start must
then run the whole lockout again exactly when the cut came while the lockout
was marked, and otherwise go straight to the password prompt.

Each cut is its own installation: a password no typed key can match (a
five-digit code: every key's code has three or four digits), attempt limit
1, a lockout time of one minute with nothing pending. The clock runs ten
times fast (faketime), so the denial's three seconds of message are 0.3 s,
the one-minute lockout 6 s. A reader polls the file of every run while it
runs; after each cut the file is checked and the program started again.

What the screen showed at the moment of the cut says what the file must
hold: a countdown time other than 0:00 means the lockout had been marked
(the mark is written before the first time is drawn); the restart notice
means the mark had been removed. Cuts within the first 0.25 s come before
the message's three seconds are over, before anything was marked.

The closing line counts the checks; the cuts are reported above it.
"""

import os
import random
import re
import signal
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import pty_host  # noqa: E402
from harness import terminal  # noqa: E402
from harness.faketime import faketime_library  # noqa: E402
from harness.checks import Checks  # noqa: E402

SPEED = 10  # the fake clock's rate
PARALLEL = 8
SETTINGS = ("1", "2", "1", "1", "14", "0")  # attempt limit 1
MARKED = b"\x02\x30\x31\x02\x30\x31"      # one minute, pending
CLEARED = b"\x02\x30\x31\x02\x30\x30"     # one minute, nothing pending

START_LINE_22 = "   Der Computer wurde ausgeschaltet bevor die angegebene Zeit abgelaufen war."
START_LINE_23 = " Eine erneute Paßworteingabe ist erst nach Ablauf der angegebenen Zeit möglich."


def start_lockout_picture():
    """The lockout screen at start, first second, as the next start must
    show it: on the light grey screen the main flow cleared."""
    p = terminal.Picture(0x07)
    p.fill(1, 2, 28, " ", 0x0F).text(29, 2, "Vestrik 3.40", 0x0F)
    p.text(1, 22, START_LINE_22, 0x0F).text(1, 23, START_LINE_23, 0x0F)
    p.text(27, 10, "╔" + "═" * 25 + "╗", 0x4F)
    p.text(27, 11, "║" + " " * 25 + "║", 0x4F)
    p.text(27, 12, "╚" + "═" * 25 + "╝", 0x4F)
    p.text(29, 11, "Verbleibende Zeit 0:59", 0x4F)
    return p


def first_time_shown(output):
    """The terminal as it stood when the box first held a whole time: the
    output fed byte by byte into a fresh emulator."""
    t = terminal.Terminal()
    for i in range(len(output)):
        t.feed(output[i:i + 1])
        box = t.row_text(11)[28:52]
        if box.startswith("Verbleibende Zeit ") and len(box.rstrip()) >= 22:
            return t
    return None


def replayed(output):
    """Every time the lockout box showed, in order, and whether the restart
    notice showed: the output replayed piece by piece (each piece up to
    the next escape sequence or backspace; a countdown step is a backspace
    and a digit)."""
    t = terminal.Terminal()
    times = []
    notice = False
    for piece in re.split(b"(?=[\x1b\x08])", output):
        t.feed(piece)
        box = t.row_text(11)[28:52].rstrip()
        if box.startswith("Verbleibende Zeit ") and len(box) >= 22 and (not times or times[-1] != box[18:]):
            times.append(box[18:])
        notice = notice or "Sekunden neu gestartet" in t.text()
    return times, notice


def valid_pair(data):
    """Six bytes, two records with length bytes 0-2, the lockout time 01."""
    return len(data) == 6 and data[0] <= 2 and data[3] <= 2 and data[:3] == b"\x02\x30\x31" \
        and data[3:] in (MARKED[3:], CLEARED[3:])


class Cut:
    """One installation, one wrong password, one cut at `after` seconds after
    Enter, then one more start to see what it shows."""

    def __init__(self, number, after, program, root, checks):
        self.number = number
        self.after = after
        self.program = program
        self.checks = checks
        self.dir = Path(root) / ("cut%02d" % number)
        self.dir.mkdir()
        pty_host.write_installation(self.dir, password=b"12345", settings=SETTINGS, lockout=CLEARED)
        self.file = self.dir / "Vestrik.003"
        self.run = pty_host.HostRun(program, cwd=self.dir, faketime="+0 x%d" % SPEED)
        self.phase = "prompt"
        self.entered = None
        self.reads = 0
        self.bad_reads = []
        self.seen_marked = False
        self.shown = None      # what the screen showed at the cut
        self.found = None      # the file after the cut
        self.done = False

    def name(self):
        return "cut %d at %.3f s" % (self.number, self.after)

    def poll_file(self):
        data = self.file.read_bytes()
        self.reads += 1
        if not valid_pair(data):
            self.bad_reads.append(data)
        self.seen_marked |= data == MARKED

    def step(self):
        """Advances this cut as far as it can go now; True when it is over."""
        run = self.run
        run.pump(0)
        if self.phase in ("prompt", "denial"):
            self.poll_file()
        if self.phase == "prompt":
            if "Paßwort:" in run.terminal.text():
                run.type("x\r")
                self.entered = time.monotonic()
                self.phase = "denial"
            elif time.monotonic() - run.started > 20:
                self.checks.check(self.name() + ": the prompt came", False, run.terminal.text())
                return self.abandon()
        elif self.phase == "denial":
            if time.monotonic() - self.entered >= self.after:
                self.cut()
                self.restart()
        elif self.phase == "restart":
            return self.watch_restart()
        return self.done

    def screen_at_cut(self):
        t = self.run.terminal
        text = t.text()
        box = t.row_text(11)
        if "Sekunden neu gestartet" in text:
            return "notice"
        if "Verbleibende Zeit 0:" in box and "Verbleibende Zeit 0:00" not in box:
            return "countdown"
        return "other"

    def cut(self):
        self.poll_file()
        self.checks.check(self.name() + ": the file while running (%d readings)" % self.reads, not self.bad_reads,
                          repr(self.bad_reads[:3]))
        self.run.pump(0)
        self.shown = self.screen_at_cut()
        self.run.send_signal(signal.SIGKILL)
        result = self.run.finish(timeout=5)
        if result.status == 250:
            # On a busy machine the harness can come too late: the denial
            # was over and the lock had ended with the restart. That counts
            # as a cut after the denial when the lock drew the whole
            # countdown and the notice first.
            drawn, notice = replayed(result.output)
            self.checks.check(self.name() + ": came after the restart; the whole countdown and the notice first",
                              drawn == ["0:%02d" % n for n in range(59, -1, -1)] and notice,
                              "%r, notice %s" % (drawn, notice))
            self.shown = "notice"
        else:
            self.checks.check(self.name() + ": killed", result.status == -signal.SIGKILL, repr(result.status))
        self.found = self.file.read_bytes()
        self.checks.check(self.name() + ": the file after the cut", valid_pair(self.found), repr(self.found))
        if self.shown == "countdown":
            self.checks.check(self.name() + ": marked while the countdown ran", self.found == MARKED, repr(self.found))
        elif self.shown == "notice" or self.after < 0.25:
            self.checks.check(self.name() + ": nothing pending (%s)" % self.shown, self.found == CLEARED,
                              repr(self.found))

    def restart(self):
        self.run = pty_host.HostRun(self.program, cwd=self.dir, faketime="+0 x%d" % SPEED)
        self.phase = "restart"

    def watch_restart(self):
        run = self.run
        t = run.terminal
        if self.found == MARKED:
            # The whole time again, before any prompt.
            if "Paßwort:" in t.text():
                self.checks.check(self.name() + ": the lockout ran again at the next start", False, t.text())
                return self.stop_restart()
            if "Verbleibende Zeit" in t.row_text(11):
                # The first second can be over before the harness looks;
                # the output is replayed to the moment its time appeared.
                first = first_time_shown(run.output)
                diff = start_lockout_picture().diff(first) if first else "no time in the box"
                self.checks.check(self.name() + ": the start-up lockout screen with the full time", not diff, diff)
                return self.stop_restart(expect=MARKED)
        else:
            if "Verbleibende Zeit" in t.text():
                self.checks.check(self.name() + ": no lockout at the next start", False, t.text())
                return self.stop_restart()
            if "Paßwort:" in t.text():
                self.checks.check(self.name() + ": the prompt at the next start", True)
                return self.stop_restart(expect=CLEARED)
        if time.monotonic() - run.started > 20:
            self.checks.check(self.name() + ": the next start showed something", False, t.text())
            return self.stop_restart()
        return False

    def stop_restart(self, expect=None):
        # The next start is cut too: during its countdown the mark stays, at
        # its prompt the mark is gone.
        self.run.send_signal(signal.SIGKILL)
        self.run.finish(timeout=5)
        after = self.file.read_bytes()
        if expect is not None:
            self.checks.check(self.name() + ": the file after the second cut", after == expect, repr(after))
        self.done = True
        return True

    def abandon(self):
        if self.run.alive():
            self.run.send_signal(signal.SIGKILL)
        self.run.finish(timeout=5)
        self.done = True
        return True


def cut_instants(rng):
    """Seconds after Enter: before anything is marked, around the marking
    (0.3 s message + 0.1 s wipe), the first seconds after it, the rest of
    the countdown, around the clearing (about 6.4 s) and the notice."""
    windows = [(4, 0.05, 0.25), (6, 0.25, 0.50), (16, 0.50, 2.50), (4, 2.50, 6.00), (6, 6.00, 6.80),
               (4, 6.80, 7.40)]
    instants = []
    for count, low, high in windows:
        instants += [rng.uniform(low, high) for _ in range(count)]
    return instants


def main():
    host_bin = pty_host.host_bin_from_arguments(sys.argv)
    program = host_bin / "vestrik"
    if not program.exists():
        print("FAIL: %s is missing" % program)
        print("0 passed, 1 failed")
        return 1
    if faketime_library() is None:
        print("skipped: the power-cut runs need faketime (Debian package faketime)")
        print("0 passed, 0 failed")
        return 0

    seed = int(os.environ.get("VESTRIK_CUT_SEED", str(int(time.time()))))
    rng = random.Random(seed)
    instants = cut_instants(rng)
    rng.shuffle(instants)
    checks = Checks(show_passes=False)
    began = time.monotonic()
    with tempfile.TemporaryDirectory(prefix="vestrik-cuts-") as root:
        waiting = list(enumerate(instants))
        running = []
        finished = []
        try:
            while waiting or running:
                while waiting and len(running) < PARALLEL:
                    number, after = waiting.pop(0)
                    running.append(Cut(number, after, program, root, checks))
                for cut in list(running):
                    if cut.step():
                        running.remove(cut)
                        finished.append(cut)
                time.sleep(0.002)
        finally:
            for cut in running:  # after a failure of the harness itself
                cut.abandon()

    marked = [c for c in finished if c.found == MARKED]
    cleared = [c for c in finished if c.found == CLEARED]
    shown = {k: sum(1 for c in finished if c.shown == k) for k in ("countdown", "notice", "other")}
    reads = sum(c.reads for c in finished)
    print("seed %d: %d cuts in %.1f s; at the cut the screen showed the countdown %d times, the notice %d, "
          "else %d; the file was marked after %d cuts and clear after %d; %d readings of the file while "
          "running" % (seed, len(finished), time.monotonic() - began, shown["countdown"], shown["notice"],
                       shown["other"], len(marked), len(cleared), reads), flush=True)
    # Both outcomes must have happened, or the cuts missed what they test.
    checks.check("at least 10 cuts while the lockout was marked", len(marked) >= 10, str(len(marked)))
    checks.check("at least 4 cuts while nothing was pending", len(cleared) >= 4, str(len(cleared)))
    checks.check("the reader saw the mark", any(c.seen_marked for c in finished))
    print("%d passed, %d failed" % (checks.passed, checks.failed))
    return 0 if checks.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
