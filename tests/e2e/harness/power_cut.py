"""Power cuts during the denial, shared by the test (tests/e2e/
test_power_cut.py, a few dozen cuts) and the soak (bench/
host_power_cut_soak.py, a thousand and more).

One cut: a fresh installation (a password no typed key can match, attempt
limit 1, a lockout time of one minute with nothing pending), one wrong
password, SIGKILL at some moment of the denial, then one more start. The
clock runs ten times fast (faketime): the denial's three seconds of message
are 0.3 s, the one-minute lockout 6 s, the restart notice 1 s. Cuts added
for a phase that got too few run at slower clocks, where it lasts longer.

A cut is aimed at a moment of the denial (so many seconds after something
appeared on the screen), but it is judged by what the program had done when
it died, never by the moment aimed at: on a busy machine the kill can come
late, or after the program has ended. The evidence:
- the lockout file, read over and over while the program runs, right before
  the kill and after it: every reading must be one of the two valid pairs,
  and the file may only go from clear to marked to clear;
- the screen the program had sent when it died (the terminal is read to its
  end after the kill; the program sends a frame before every wait, and it
  writes the lockout file only between waits): a countdown time other than
  0:00 means the mark was set and not yet removed; the restart notice means
  it had been removed;
- every countdown time the program sent, replayed from its output: the mark
  may only be gone once the countdown has shown 0:59 down to 0:00;
- the audit log before and after: it only grows, and the restart entry is
  there when the program ended by itself (status 250, the restart).
What the file holds after the cut decides the next start: the whole lockout
again when marked, else the password prompt at once; that start is cut too
and must leave the file as it found it while its countdown still ran.

The phase a cut came in, from that evidence: before the mark, marked,
cleared (after the countdown, before the restart entry), restart (the
restart entry written, or the program already ended).
"""

import os
import random
import re
import signal
import time
from pathlib import Path

from harness import pty_host
from harness.checks import Checks, require  # noqa: F401  (the tally the callers use)
from harness.terminal import Picture, Terminal

SPEED = 10  # the fake clock's rate
SETTINGS = ("1", "2", "1", "1", "14", "0")  # attempt limit 1
MARKED = b"\x02\x30\x31\x02\x30\x31"      # one minute, pending
CLEARED = b"\x02\x30\x31\x02\x30\x30"     # one minute, nothing pending
ORDER = (CLEARED, MARKED, CLEARED)        # the only way the file may change during a denial
FULL_COUNTDOWN = ["0:%02d" % s for s in range(59, -1, -1)]

PHASES = ("before the mark", "marked", "cleared", "restart")

DENIAL_TEXT = "ZUGRIFF VERWEIGERT".encode()
LOCKOUT_TEXT = "Verbleibende Zeit".encode()
NOTICE_TEXT = "Sekunden neu gestartet".encode()
PROMPT_TEXT = "Paßwort:".encode()
RESTART_ENTRY = b"Computer wurde neu gestartet"
RESTART_STATUS = 250

START_LINE_22 = "   Der Computer wurde ausgeschaltet bevor die angegebene Zeit abgelaufen war."
START_LINE_23 = " Eine erneute Paßworteingabe ist erst nach Ablauf der angegebenen Zeit möglich."


def start_lockout_picture():
    """The lockout screen at start, first second, as the next start must
    show it: on the light grey screen the main flow cleared."""
    p = Picture(0x07)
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
    t = Terminal()
    for i in range(len(output)):
        t.feed(output[i:i + 1])
        box = t.row_text(11)[28:52]
        if box.startswith("Verbleibende Zeit ") and len(box.rstrip()) >= 22:
            return t
    return None


def box_time(terminal):
    """The time in the lockout box ("0:37"), or None when no box is shown."""
    box = terminal.row_text(11)[28:52]
    if not box.startswith("Verbleibende Zeit "):
        return None
    shown = box[18:].strip()
    return shown if re.fullmatch(r"\d+:\d\d", shown) else None


def countdown_times(output):
    """Every time the box showed, in order: the output replayed into a fresh
    emulator up to each control character (a frame may change a digit with
    a backspace and the new digit alone), so no step is skipped."""
    t = Terminal()
    times = []
    for piece in re.split(rb"(?=[\x00-\x1f])", bytes(output)):
        t.feed(piece)
        shown = box_time(t)
        if shown and (not times or times[-1] != shown):
            times.append(shown)
    return times


def valid_pair(data):
    """Six bytes, two records with length bytes 0-2, the lockout time 01."""
    return data in (MARKED, CLEARED)


def pair_text(data):
    if data == MARKED:
        return "the mark (02 30 31 02 30 31)"
    if data == CLEARED:
        return "nothing pending (02 30 31 02 30 30)"
    return "%d bytes %s" % (len(data), data.hex(" ") or "(empty)")


def times_text(times):
    if not times:
        return "no countdown time"
    if times == FULL_COUNTDOWN:
        return "the whole countdown, 0:59 to 0:00"
    return "the times %s (%d)" % (" ".join(times[:4] + (["..."] + times[-3:] if len(times) > 7 else times[4:])),
                                  len(times))


def expectation(expected, found):
    """A failure's detail: what was expected and what was found."""
    return "\n     ".join("%s %s" % (label, text) for label, text in
                           (("expected:", expected), ("found:   ", found)) if text)


# --- where a cut is aimed -----------------------------------------------------------------
# Each aim: the event it waits for on the screen, and the real seconds after
# it within which the kill is sent. Only the aim depends on timing; the
# judgement does not.

def _denial_shown(run):
    return DENIAL_TEXT in run.output


def _lockout_shown(run):
    return LOCKOUT_TEXT in run.output


def _last_second_shown(run):
    # The box at 0:01 or 0:00, or anything later, in case the harness
    # looked too late to see the last second.
    return box_time(run.terminal) in ("0:01", "0:00") or NOTICE_TEXT in run.output or \
        (LOCKOUT_TEXT in run.output and box_time(run.terminal) is None)


def _notice_shown(run):
    return NOTICE_TEXT in run.output


ANCHORS = {
    "the denial text": _denial_shown,
    "the lockout screen": _lockout_shown,
    "the countdown's last second": _last_second_shown,
    "the restart notice": _notice_shown,
}

AIMS = {
    # name: (anchor, earliest, latest second after it)
    "before the mark": ("the denial text", 0.0, 0.2),          # the mark follows 0.3 s + the wipe
    "around the mark": ("the denial text", 0.2, 0.55),
    "early in the countdown": ("the lockout screen", 0.0, 1.5),
    "late in the countdown": ("the lockout screen", 1.5, 5.8),
    "around the clearing": ("the countdown's last second", 0.0, 0.3),
    "during the notice": ("the restart notice", 0.0, 0.85),
    "around the end": ("the restart notice", 0.85, 1.2),
}

# The aim that best reaches each phase, for cuts added when a phase had too few.
AIM_FOR_PHASE = {
    "before the mark": "before the mark",
    "marked": "early in the countdown",
    "cleared": "during the notice",
    "restart": "around the end",
}


def plan(rng, counts):
    """Cut aims in random order: `counts` maps an aim to how many cuts."""
    aims = [aim for aim, count in counts.items() for _ in range(count)]
    rng.shuffle(aims)
    return aims


# --- one cut ------------------------------------------------------------------------------

class Cut:
    """One installation, one wrong password, one kill during the denial,
    then one more start (cut as well) to see what it does."""

    TIMEOUT = pty_host.HANG_SECONDS  # for anything to appear that should: bounds a hang only

    def __init__(self, number, aim, program, root, checks, rng, speed=SPEED):
        self.number = number
        self.aim = aim
        anchor, low, high = AIMS[aim]
        self.anchor = anchor
        self.speed = speed
        self.delay = rng.uniform(low, high) * SPEED / speed  # the aims are for the clock at SPEED
        self.program = program
        self.checks = checks
        self.dir = Path(root) / ("cut%04d" % number)
        self.dir.mkdir()
        pty_host.write_installation(self.dir, password=b"12345", settings=SETTINGS, lockout=CLEARED)
        self.file = self.dir / "Vestrik.003"
        self.log = self.dir / "Logbuch.log"
        self.run = self.start()
        self.state = "prompt"
        self.since = time.monotonic()
        self.kill_at = None
        self.killed_after = None   # real seconds from the anchor to the kill
        self.reads = 0
        self.bad_reads = []
        self.changes = []          # the file's contents in the order they were read, repeats dropped
        self.phase = None
        self.found = None          # the file after the cut
        self.status = None         # how the first run ended
        self.done = False

    def start(self):
        return pty_host.HostRun(self.program, cwd=self.dir, faketime="+0 x%d" % self.speed)

    def name(self):
        when = "killed %.3f s after %s" % (self.killed_after, self.anchor) if self.killed_after is not None \
            else "aimed %.3f s after %s" % (self.delay, self.anchor)
        return "cut %d (%s, clock x%d; %s%s)" % (self.number, self.aim, self.speed, when,
                                      "; came " + self.phase if self.phase else "")

    def check(self, condition, what, expected="", found=""):
        return self.checks.check(self.name() + ": " + what, condition, expectation(expected, found))

    def poll_file(self):
        try:
            data = self.file.read_bytes()
        except OSError as e:
            data = ("unreadable: %s" % e.strerror).encode()
        self.reads += 1
        if not valid_pair(data):
            self.bad_reads.append(data)
        if not self.changes or self.changes[-1] != data:
            self.changes.append(data)
        return data

    def step(self):
        """Advances this cut as far as it can go now; True when it is over."""
        run = self.run
        run.pump(0)
        now = time.monotonic()
        if self.state in ("prompt", "waiting", "armed"):
            self.poll_file()
        if self.state == "prompt":
            if "Paßwort:" in run.terminal.text():
                run.type("x\r")
                self.state = "waiting"
                self.since = now
            elif now - self.since > self.TIMEOUT or not run.alive():
                self.check(False, "the first start", "the password prompt within %d s" % self.TIMEOUT,
                           "status %r, the screen:\n%s" % (run.status, run.terminal.text()))
                return self.abandon()
        elif self.state == "waiting":
            if ANCHORS[self.anchor](run):
                self.kill_at = now + self.delay
                self.state = "armed"
            elif not run.alive():
                self.kill_at = now  # the program ended before the anchor: judged as it stands
                self.state = "armed"
            elif now - self.since > self.TIMEOUT:
                self.check(False, "the denial", "%s within %d s of Enter" % (self.anchor, self.TIMEOUT),
                           "the screen:\n" + run.terminal.text())
                return self.abandon()
        if self.state == "armed" and (now >= self.kill_at or not run.alive()):
            self.killed_after = now - self.kill_at + self.delay
            self.cut()
            self.run = self.start()
            self.state = "restart"
            self.since = time.monotonic()
        elif self.state == "restart":
            return self.watch_restart()
        return self.done

    def cut(self):
        log_before = self.log.read_bytes() if self.log.exists() else b""
        self.poll_file()
        if self.run.alive():
            self.run.send_signal(signal.SIGKILL)
        result = self.run.finish(timeout=5)
        self.status = result.status
        log_after = self.log.read_bytes() if self.log.exists() else b""
        self.found = after = self.file.read_bytes()
        output = result.output
        lockout_drawn = LOCKOUT_TEXT in output
        notice_drawn = NOTICE_TEXT in output
        shown = box_time(result.terminal)
        restart_logged = RESTART_ENTRY in log_after

        if result.status == RESTART_STATUS or restart_logged:
            self.phase = "restart"
        elif after == MARKED:
            self.phase = "marked"
        elif lockout_drawn or MARKED in self.changes:
            self.phase = "cleared"
        else:
            self.phase = "before the mark"

        self.check(result.status in (-signal.SIGKILL, RESTART_STATUS), "how the program ended",
                   "killed (status -9), or ended by the restart (%d) before the kill" % RESTART_STATUS,
                   "status %r" % result.status)
        self.check(not self.bad_reads, "the file while the program ran",
                   "a valid pair at each of the %d readings" % self.reads,
                   "%d bad readings, first %s" % (len(self.bad_reads), pair_text(self.bad_reads[0]))
                   if self.bad_reads else "")
        self.check(valid_pair(after), "the file after the cut", "a valid pair", pair_text(after))
        sequence = self.changes + ([after] if after != self.changes[-1] else [])
        self.check(tuple(sequence) == ORDER[:len(sequence)], "the file's changes",
                   "nothing pending, then the mark, then nothing pending (in that order, or a beginning of it)",
                   ", then ".join(pair_text(d) for d in sequence))
        if shown not in (None, "0:00"):
            self.check(after == MARKED, "the file after a cut during the countdown",
                       "the mark: the screen stood at %s when the program died" % shown, pair_text(after))
        if notice_drawn:
            self.check(after == CLEARED, "the file after a cut during the restart notice",
                       "nothing pending: the countdown had ended", pair_text(after))
        if after == CLEARED and (lockout_drawn or MARKED in self.changes):
            times = countdown_times(output)
            self.check(times == FULL_COUNTDOWN, "the countdown before the mark was removed",
                       times_text(FULL_COUNTDOWN), times_text(times))
        self.check(log_after.startswith(log_before), "the audit log after the cut",
                   "the %d bytes it held before the kill, and perhaps more" % len(log_before),
                   "%d bytes, not beginning with those" % len(log_after))
        if result.status == RESTART_STATUS:
            self.check(restart_logged and log_after.endswith(b"\r\n"), "the audit log after the restart",
                       "the whole restart entry at its end", repr(log_after[-120:]))

    def watch_restart(self):
        run = self.run
        output = run.output
        lockout_at = output.find(LOCKOUT_TEXT)
        prompt_at = output.find(PROMPT_TEXT)
        if self.found == MARKED:
            if prompt_at >= 0 and not 0 <= lockout_at < prompt_at:
                self.check(False, "the next start", "the whole lockout again before the prompt",
                           "the prompt first:\n" + run.terminal.text())
                return self.stop_restart()
            if lockout_at >= 0 and (box_time(run.terminal) is not None or prompt_at >= 0):
                # The first second can be over before the harness looks;
                # the output is replayed to the moment its time appeared.
                first = first_time_shown(output)
                diff = start_lockout_picture().diff(first) if first else "no time in the box"
                self.check(not diff, "the start-up lockout screen", "the start-up lockout at 0:59", diff)
                return self.stop_restart()
        else:
            if lockout_at >= 0:
                self.check(False, "the next start", "the prompt at once, nothing pending",
                           "a lockout screen:\n" + run.terminal.text())
                return self.stop_restart()
            if prompt_at >= 0:
                return self.stop_restart()
        if time.monotonic() - self.since > self.TIMEOUT or not run.alive():
            self.check(False, "the next start",
                       "the %s within %d s" % ("lockout" if self.found == MARKED else "prompt", self.TIMEOUT),
                       "status %r, the screen:\n%s" % (run.status, run.terminal.text()))
            return self.abandon()
        return False

    def stop_restart(self):
        # The next start is cut too: while its countdown runs the mark stays;
        # from its prompt on the mark is gone.
        self.run.send_signal(signal.SIGKILL)
        result = self.run.finish(timeout=5)
        after = self.file.read_bytes()
        shown = box_time(result.terminal)
        if PROMPT_TEXT in result.output or self.found == CLEARED:
            expected = [CLEARED]
        elif shown not in (None, "0:00"):
            expected = [MARKED]
        else:  # between the countdown's last picture and the prompt
            expected = [MARKED, CLEARED]
        self.check(after in expected, "the file after the next start was cut",
                   " or ".join(pair_text(e) for e in expected) +
                   (" (its countdown stood at %s)" % shown if shown else ""), pair_text(after))
        return self.over()

    def abandon(self):
        if self.run.alive():
            self.run.send_signal(signal.SIGKILL)
        self.run.finish(timeout=5)
        return self.over()

    def over(self):
        self.run = None  # its output and screens are judged; a soak keeps a thousand cuts
        self.done = True
        return True


# --- many cuts ----------------------------------------------------------------------------

def run_cuts(program, aims, parallel, root, checks, rng, first_number=0, progress=None, speed=SPEED):
    """Runs the cuts, `parallel` at a time, the clock `speed` times as
    fast; returns them when all are over."""
    waiting = list(enumerate(aims, first_number))
    running = []
    finished = []
    try:
        while waiting or running:
            while waiting and len(running) < parallel:
                number, aim = waiting.pop(0)
                running.append(Cut(number, aim, program, root, checks, rng, speed))
            for cut in list(running):
                if cut.step():
                    running.remove(cut)
                    finished.append(cut)
                    if progress:
                        progress(finished)
            time.sleep(0.002)
    finally:
        for cut in running:  # after a failure of the harness itself
            cut.abandon()
    return finished


def by_phase(cuts):
    return {phase: sum(1 for c in cuts if c.phase == phase) for phase in PHASES}


def run_covering(program, aims, minimum, parallel, root, checks, rng, extra_rounds=3, progress=None):
    """Runs the planned cuts; a phase that got fewer than `minimum` of them
    (the kills came late on a busy machine) gets cuts of its own, for at
    most `extra_rounds` rounds, each at a clock half as fast as the one
    before (the phases last longer). Returns all cuts."""
    finished = run_cuts(program, aims, parallel, root, checks, rng, progress=progress)
    speed = SPEED
    for _ in range(extra_rounds):
        speed = max(1, speed // 2)
        counts = by_phase(finished)
        extra = [AIM_FOR_PHASE[p] for p, n in minimum.items() for _ in range(max(0, n - counts[p]))]
        if not extra:
            break
        finished += run_cuts(program, extra, parallel, root, checks, rng, first_number=len(finished),
                             progress=progress, speed=speed)
    return finished


def summary(cuts, seconds):
    phases = by_phase(cuts)
    reads = sum(c.reads for c in cuts)
    return "%d cuts in %.1f s; came %s; %d readings of the file while running" % (
        len(cuts), seconds, ", ".join("%s %d" % (p, phases[p]) for p in PHASES), reads)


# How many cuts the test aims at each moment of the denial (the soak of
# bench/host_power_cut_soak.py keeps these proportions).
CUTS = {
    "before the mark": 6,
    "around the mark": 6,
    "early in the countdown": 11,
    "late in the countdown": 4,
    "around the clearing": 5,
    "during the notice": 5,
    "around the end": 3,
}


def program_to_cut(host_bin):
    """vestrik of the build (absolute: each run starts in its own
    directory); a missing program or faketime ends the script as failed."""
    program = Path(host_bin).resolve() / "vestrik"
    require("power cuts", program, "faketime")
    return program


def seed_from_environment():
    return int(os.environ.get("VESTRIK_CUT_SEED", str(int(time.time()))))
