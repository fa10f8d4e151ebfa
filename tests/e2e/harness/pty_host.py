"""Runs the Linux program `vestrik` in a pseudo-terminal and reads its screen.

The program gets a pty of its own (its controlling terminal, 80x25 unless
asked otherwise), a working directory and an environment of PATH only (plus
what faketime needs when a fake clock is asked for). Keys are typed into the
pty; what the program writes is run through the VT emulator of
harness/terminal.py, so a test reads back the screen as a grid of
characters and PC attributes. After the end, the result carries the exit
status, the screens, standard error (kept apart from the terminal) and the
terminal's modes before and after the run.

A wait judges every screen the program sent, not only the one standing when
the harness looks: on a busy machine one read can bring a short phase and
what replaced it, and the wait then stops at the last moment of that read at
which what it waits for was on the screen (the rest is shown next). Its
time-out only bounds a hang: a loaded machine may take many seconds.

    from harness import pty_host
    run = pty_host.HostRun(bin_dir / "vestrik", cwd=scratch)
    run.wait_for(lambda t: "Paßwort:" in t.row_text(12))
    run.type("\\r")
    result = run.finish()
    assert result.status == 0 and result.modes_restored

For input from a pipe instead of a terminal there is run_piped().
"""

import atexit
import errno
import fcntl
import os
import platform
import re
import resource
import select
import shutil
import signal
import struct
import subprocess
import tempfile
import termios
import time
from pathlib import Path

from harness.faketime import faketime_environment
from harness.records import LOCKOUT_FIVE_MINUTES, installation_files
from harness.terminal import COLUMNS, ROWS, Terminal

# What the program writes to give the terminal back.
RESTORE_SEQUENCE = b"\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l"

# How long a wait or an end may take before the run counts as hung: long
# enough for a two-core machine busy with other runs.
HANG_SECONDS = 60.0

# The numbers of the system calls nanosleep and clock_nanosleep.
_SLEEP_CALLS = {"x86_64": (35, 230), "aarch64": (101, 115), "i686": (162, 267)}

# The moments at which a wait looks at the screen: before each control
# character (a sequence, a line end, a backspace) and at the end of a read.
_MOMENTS = re.compile(rb"(?=[\x00-\x1f])")

# --- installations --------------------------------------------------------------------

REPO = Path(__file__).resolve().parents[3]


def key_table():
    """The digit code of every character code 0-255, from the reviewed
    fixture tests/fixtures/key_codes.txt (the lock's own table is checked
    against it by the unit tests)."""
    codes = {}
    for line in (REPO / "tests" / "fixtures" / "key_codes.txt").read_text(encoding="ascii").splitlines():
        if line and not line.startswith("#"):
            number, _, code = line.partition(" ")
            codes[int(number)] = code
    assert sorted(codes) == list(range(256)), "key_codes.txt lacks character codes"
    return [codes[ch] for ch in range(256)]


def password_code(keys):
    """The stored form of a password typed as these key codes (bytes)."""
    table = key_table()
    return "".join(table[k] for k in keys).encode("ascii")




def write_installation(directory, password=b"", settings=("3", "3", "3", "3", "3", "3"),
                       lockout=LOCKOUT_FIVE_MINUTES):
    """Vestrik.001 (one 256-byte record with the encoded password),
    Vestrik.002 (six 3-byte settings records), Vestrik.003 (the lockout
    state; the default is 5 minutes, nothing pending)."""
    for name, data in installation_files(password, settings, lockout).items():
        (Path(directory) / name).write_bytes(data)


# --- running the program ----------------------------------------------------------------

def environment(path="/usr/bin:/bin", faketime=None):
    """PATH only; with `faketime` (e.g. "@2024-03-05 10:00:00", or with a
    rate "@2024-03-05 10:00:00 x10") the clock is faked from that moment."""
    env = {"PATH": path}
    if faketime is not None:
        env.update(faketime_environment(faketime))
    return env


class Result:
    def __init__(self, run):
        self.status = run.status              # exit code, or -signal
        self.terminal = run.terminal          # the emulator after the end
        self.output = bytes(run.output)       # everything written to the terminal
        self.stderr = run.stderr.decode("utf-8", "replace")
        self.modes_before = run.modes_before
        self.modes_after = run.modes_after
        self.left_in_input = run.left_in_input  # what the shell would read next
        self.last_alternate = run.last_alternate

    @property
    def modes_restored(self):
        return self.modes_after is not None and self.modes_after == self.modes_before

    @property
    def normal_lines(self):
        """The normal screen after the end, rows without trailing blanks."""
        return self.terminal.lines(self.terminal.main)

    def restored_at_end(self):
        """The terminal was handed back: the restoring sequence came, and
        after it nothing but plain text."""
        i = self.output.rfind(RESTORE_SEQUENCE)
        return i >= 0 and b"\x1b" not in self.output[i + len(RESTORE_SEQUENCE):] \
            and not self.terminal.using_alternate


class HostRun:
    """vestrik running in a pseudo-terminal of its own."""

    def __init__(self, program, cwd, *, columns=COLUMNS, rows=ROWS, path="/usr/bin:/bin",
                 faketime=None, args=(), typed_ahead=b"", file_size_limit=None, env=None, user=None,
                 group=None):
        """`typed_ahead`: keys typed before the program starts, while the
        terminal is in its usual line mode (echoed, Enter as a line feed).
        `file_size_limit`: the largest file the program may write, in bytes
        (ulimit -f). `env`: further environment variables. `user`, `group`:
        the ids the program runs as (from root), without supplementary groups."""
        self.program = os.path.abspath(str(program))  # the child changes its directory first
        self.terminal = Terminal(columns, rows)
        self.output = bytearray()
        self._unshown = bytearray()   # read, not yet fed to the emulator
        self.chunks = []          # (seconds since start, bytes) as they were read
        self.stderr = b""
        self.status = None
        self.last_alternate = None
        self.modes_after = None
        self.left_in_input = None
        env = {**environment(path, faketime), **(env or {})}

        self.master, self.slave = os.openpty()
        self._set_size(columns, rows)
        self.modes_before = termios.tcgetattr(self.slave)
        if typed_ahead:
            os.write(self.master, typed_ahead)
        error_read, error_write = os.pipe()
        self.started = time.perf_counter()
        pid = os.fork()
        if pid == 0:  # the child: a session of its own on the pty
            try:
                resource.setrlimit(resource.RLIMIT_CORE, (0, 0))  # a fatal signal leaves no core file
                # As a shell starts it: Python ignores these two, and the
                # ignoring would be inherited.
                signal.signal(signal.SIGPIPE, signal.SIG_DFL)
                signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
                if file_size_limit is not None:  # ulimit -f, in bytes
                    hard = resource.getrlimit(resource.RLIMIT_FSIZE)[1]
                    resource.setrlimit(resource.RLIMIT_FSIZE, (file_size_limit, hard))
                os.setsid()
                fcntl.ioctl(self.slave, termios.TIOCSCTTY, 0)
                os.dup2(self.slave, 0)
                os.dup2(self.slave, 1)
                os.dup2(error_write, 2)
                for fd in (self.master, self.slave, error_read, error_write):
                    if fd > 2:
                        os.close(fd)
                os.chdir(str(cwd))
                if group is not None:
                    os.setgroups([])  # no supplementary groups of the caller
                    os.setgid(group)
                if user is not None:
                    os.setuid(user)
                os.execve(self.program, [self.program, *args], env)
            finally:
                os._exit(127)
        self.pid = pid
        os.close(error_write)
        self._error = error_read
        os.set_blocking(self.master, False)
        os.set_blocking(self._error, False)
        self._master_open = True
        self._master_done = False
        self._error_open = True

    # --- what the test does -------------------------------------------------------
    def type(self, *parts, pause=0.0):
        """Types each part (str as UTF-8, or bytes), waiting `pause` seconds after each."""
        for part in parts:
            data = part.encode("utf-8") if isinstance(part, str) else part
            os.write(self.master, data)
            if pause:
                self.pump(pause)

    def send_signal(self, number):
        os.kill(self.pid, number)

    def resize(self, columns, rows):
        """The terminal changes its size (the program gets SIGWINCH)."""
        self.pump(0)
        self._set_size(columns, rows)
        self.terminal.resize(columns, rows)

    def hang_up(self):
        """The terminal goes away: the pty's master side is closed."""
        self.pump(0)
        if self._master_open:
            os.close(self.master)
            self._master_open = False

    def alive(self):
        self._reap()
        return self.status is None

    def _system_call(self):
        """The fields of /proc/PID/syscall: the call the program is blocked
        in and its arguments, ["running"], or [] when the kernel does not tell."""
        try:
            return Path("/proc/%d/syscall" % self.pid).read_text().split()
        except OSError:
            return []

    def sleeping(self):
        """Whether the program is asleep in a wait of its own (nanosleep or
        clock_nanosleep) now; where the kernel does not tell, whether it
        still runs."""
        sleeps = _SLEEP_CALLS.get(platform.machine())
        fields = self._system_call()
        if sleeps is None or not fields:
            return self.alive()
        return fields[0] != "running" and int(fields[0]) in sleeps

    def waiting_for_key(self):
        """True when the program is blocked in poll() without a time-out (its
        key read); None when the kernel does not tell (x86-64 only)."""
        fields = self._system_call()
        if not fields or platform.machine() != "x86_64":
            return None
        if fields[0] == "7" and len(fields) > 3:  # poll(fds, nfds, timeout)
            return int(fields[3], 16) & 0xFFFFFFFF == 0xFFFFFFFF
        if fields[0] == "271" and len(fields) > 3:  # ppoll(fds, nfds, timeout pointer, ...)
            return int(fields[3], 16) == 0
        return False

    def _wakeups(self):
        """How often the program has gone to sleep of its own accord so far
        (its voluntary context switches)."""
        try:
            status = Path("/proc/%d/status" % self.pid).read_text()
        except OSError:
            return None
        for line in status.splitlines():
            if line.startswith("voluntary_ctxt_switches:"):
                return int(line.split()[1])
        return None

    def wait_gone_round(self, times=2, timeout=HANG_SECONDS):
        """Until the program has woken and gone back to sleep `times` times
        from now (or has ended): a program in a wait loop has then looked at
        what came before this call, so a check that it changed nothing
        looks at its answer."""
        start = self._wakeups()
        end = time.monotonic() + timeout
        while self.alive() and start is not None:
            now = self._wakeups()
            if now is None or now - start >= times:
                return
            if time.monotonic() > end:
                raise AssertionError("the program did not go round its wait; the screen:\n%s" % self.terminal.text())
            self.pump(0.01)

    def signals_pending(self):
        """Whether a signal sent to the program has not been taken yet (the
        kernel's pending sets of the thread and the process)."""
        try:
            status = Path("/proc/%d/status" % self.pid).read_text()
        except OSError:
            return False
        return any(int(line.split()[1], 16) != 0 for line in status.splitlines()
                   if line.startswith(("SigPnd:", "ShdPnd:")))

    def wait_signals_taken(self, timeout=HANG_SECONDS):
        """Until every signal sent has been taken and the program is back in
        its key read: after that a check that the signals changed nothing
        looks at what they did, not at a program that had no time yet."""
        end = time.monotonic() + timeout
        while self.alive() and self.signals_pending():
            if time.monotonic() > end:
                raise AssertionError("the program did not take the signals sent to it")
            self.pump(0.02)
        if self.alive():
            self.wait_until_reading(timeout)

    def input_pending(self):
        """Bytes typed into the terminal that the program has not read yet."""
        try:
            buf = fcntl.ioctl(self.slave, termios.FIONREAD, b"\0\0\0\0")
        except OSError:
            return 0
        return struct.unpack("i", buf)[0]

    def wait_until_reading(self, timeout=HANG_SECONDS):
        """Until the program waits for a key with nothing typed left unread,
        and all it sent before is read and shown (it sends its frame before
        it waits); where the kernel does not tell, until its output has
        stopped for half a second."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            self.pump(0.02)
            if not self.alive():
                raise AssertionError("the program ended (status %r) instead of waiting for a key" % self.status)
            waiting = self.waiting_for_key()
            if waiting is None:
                before = len(self.output)
                self.pump(0.5)
                waiting = len(self.output) == before
            if waiting and not self.input_pending():
                # What it wrote before blocking may still be on its way
                # through the terminal.
                while True:
                    before = len(self.output)
                    self.pump(0.2)
                    if len(self.output) == before:
                        return
        raise AssertionError("the program did not come to a key read; the screen:\n%s" % self.terminal.text())

    def pump(self, seconds):
        """Reads what the program writes for `seconds` (0: what is there now)."""
        end = time.monotonic() + seconds
        while True:
            fds = self._readable()
            left = max(0.0, end - time.monotonic())
            if not fds:
                time.sleep(left)
                return
            ready, _, _ = select.select(fds, [], [], left)
            if not ready:
                break
            for fd in ready:
                self._read(fd)
        self._show()

    def wait_for(self, predicate, timeout=HANG_SECONDS, what="the expected screen"):
        """Reads output until predicate(terminal) holds at some moment of it
        (see above); fails with the screen shown."""
        end = time.monotonic() + timeout
        while True:
            if self._show(predicate):
                return
            if time.monotonic() > end or (not self.alive() and not self._pending()):
                raise AssertionError("timed out waiting for %s (status %r); the screen:\n%s" %
                                     (what, self.status, self.terminal.text()))
            fds = self._readable()
            if not fds:
                time.sleep(0.02)
                continue
            for fd in select.select(fds, [], [], 0.02)[0]:
                self._read(fd)

    def frames(self, gap):
        """The output as the frames the program wrote: pieces read less than
        `gap` seconds apart were one write that the terminal delivered in
        pieces (pick a gap well below the time between two frames)."""
        joined, last = [], None
        for at, data in self.chunks:
            if last is not None and at - last < gap:
                joined[-1] += data
            else:
                joined.append(bytes(data))
            last = at
        return joined

    def wait_for_output(self, marker, timeout=HANG_SECONDS):
        """Reads the raw output, without emulating it meanwhile (for timing),
        until `marker` (bytes) has come; returns the time since the fork at
        which the bytes completing it were read. The emulator catches up
        afterwards."""
        start = len(self.output)
        end = time.monotonic() + timeout
        try:
            while marker not in self.output[max(0, start - len(marker)):]:
                left = end - time.monotonic()
                if left <= 0 or not self._master_open or self._master_done:
                    raise AssertionError("timed out waiting for %r" % marker)
                ready, _, _ = select.select([self.master], [], [], left)
                if not ready:
                    continue
                try:
                    data = os.read(self.master, 65536)
                except OSError as e:
                    if e.errno in (errno.EAGAIN, errno.EINTR):
                        continue
                    raise
                self.chunks.append((time.perf_counter() - self.started, data))
                self.output += data
                self._unshown += data
            return self.chunks[-1][0]
        finally:
            self._show()

    def wait_for_text(self, text, row=None, timeout=HANG_SECONDS):
        if row is None:
            self.wait_for(lambda t: text in t.text(), timeout, repr(text))
        else:
            self.wait_for(lambda t: text in t.row_text(row), timeout, "%r on row %d" % (text, row))

    def finish(self, timeout=HANG_SECONDS):
        """Waits for the end (killing the program when it does not come) and
        returns the Result."""
        end = time.monotonic() + timeout
        while self.alive() and time.monotonic() < end:
            self.pump(0.02)
        if self.alive():
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
            self.status = "killed after timeout"
        self._drain()
        self._show()
        try:
            self.modes_after = termios.tcgetattr(self.slave)
        except termios.error:
            self.modes_after = None
        self.left_in_input = self._left_in_input()
        for fd in (self.slave, self._error) + ((self.master,) if self._master_open else ()):
            os.close(fd)
        self._master_open = False
        self._error_open = False
        return Result(self)

    # --- inside ------------------------------------------------------------------------
    def _left_in_input(self):
        """The bytes waiting in the terminal's input queue, a line not
        ended included (read in raw mode, then the modes put back)."""
        if self.modes_after is None:
            return None
        raw = termios.tcgetattr(self.slave)
        raw[3] &= ~(termios.ICANON | termios.ECHO)
        raw[6][termios.VMIN] = 0
        raw[6][termios.VTIME] = 0
        termios.tcsetattr(self.slave, termios.TCSANOW, raw)
        try:
            left = b""
            while True:
                data = os.read(self.slave, 4096)
                if not data:
                    return left
                left += data
        finally:
            termios.tcsetattr(self.slave, termios.TCSANOW, self.modes_after)
    def _set_size(self, columns, rows):
        fcntl.ioctl(self.master if self._is_open() else self.slave, termios.TIOCSWINSZ,
                    struct.pack("HHHH", rows, columns, 0, 0))

    def _is_open(self):
        return getattr(self, "_master_open", True)

    def _readable(self):
        """The descriptors that may still bring output."""
        return ([self._error] if self._error_open else []) + \
            ([self.master] if self._master_open and not self._master_done else [])

    def _read(self, fd):
        try:
            data = os.read(fd, 65536)
        except OSError as e:
            if e.errno in (errno.EAGAIN, errno.EINTR):
                return 0
            if e.errno == errno.EIO:  # no slave side open any more
                self._master_done = True
                return 0
            raise
        if fd == self._error:
            if not data:
                self._error_open = False  # the program and its children are gone
            self.stderr += data
        elif data:
            self.chunks.append((time.perf_counter() - self.started, data))
            self.output += data
            self._unshown += data
        return len(data)

    def _feed(self, data):
        was_alternate = self.terminal.using_alternate
        self.terminal.feed(data)
        if self.terminal.using_alternate or was_alternate:
            self.last_alternate = [[list(c) for c in row] for row in self.terminal.alternate]

    def _show(self, predicate=None):
        """Feeds what was read to the emulator. With a predicate, moment by
        moment: when it held at a moment and no longer holds at the end, the
        emulator is left at the last moment at which it held and the rest
        kept for the next read. Returns whether the predicate holds there."""
        if predicate is None or not self._unshown:
            if self._unshown:
                data = bytes(self._unshown)
                self._unshown.clear()
                self._feed(data)
            return predicate is not None and predicate(self.terminal)
        pieces = [p for p in _MOMENTS.split(bytes(self._unshown)) if p]
        self._unshown.clear()
        held = predicate(self.terminal)
        for i, piece in enumerate(pieces):
            if held:
                kept = self.terminal.snapshot(), self.last_alternate
            self._feed(piece)
            now = predicate(self.terminal)
            if held and not now:  # the moment before was its last in this read
                self.terminal.restore(kept[0])
                self.last_alternate = kept[1]
                self._unshown += b"".join(pieces[i:])
                return True
            held = now
        return held

    def _pending(self):
        fds = self._readable()
        return bool(fds) and bool(select.select(fds, [], [], 0)[0])

    def _drain(self):
        for _ in range(10000):
            fds = self._readable()
            if not fds:
                return
            ready, _, _ = select.select(fds, [], [], 0.05)
            if not ready or sum(self._read(fd) for fd in ready) == 0:
                return

    def _reap(self):
        if self.status is not None:
            return
        pid, status = os.waitpid(self.pid, os.WNOHANG)
        if pid == 0:
            return
        if os.WIFSIGNALED(status):
            self.status = -os.WTERMSIG(status)
        else:
            self.status = os.WEXITSTATUS(status)


def read_together(runs, seconds, turn=0):
    """Reads what several runs write at the same time: one wait over all
    their descriptors, for at most `seconds`, so that each piece is timed
    when it comes whichever run wrote it; then each run's screen catches
    up. With an odd `turn` the ready runs are read last first, so that
    neither is always read second. Returns whether anything came."""
    owners = {fd: run for run in runs for fd in run._readable()}
    if not owners:
        time.sleep(seconds)
        return False
    ready, _, _ = select.select(list(owners), [], [], seconds)
    for fd in (reversed(ready) if turn % 2 else ready):
        owners[fd]._read(fd)
    for run in runs:
        run._show()
    return bool(ready)


def pending_lockout_run(program, minutes, rate):
    """vestrik started on an installation with a lockout of `minutes` left
    pending, the clock running `rate` times as fast: the countdown runs at
    start; at the prompt after it the run is ended with SIGTERM. The
    finished run (its chunks hold every frame)."""
    directory = scratch_directory()
    digits = b"%02d" % minutes
    write_installation(directory, lockout=b"\x02" + digits + b"\x02" + digits)
    run = HostRun(program, directory, faketime="@2024-03-05 10:00:00 x%d" % rate)
    run.wait_for_text("Paßwort:", 12, timeout=60)
    run.send_signal(15)
    run.finish()
    return run


def run_piped(program, cwd, keys=b"", *, path="/usr/bin:/bin", faketime=None, timeout=HANG_SECONDS):
    """vestrik with standard input and output as pipes: returns (status,
    terminal emulator fed with standard output, standard output, standard
    error as text)."""
    proc = subprocess.run([str(program)], cwd=str(cwd), input=keys, capture_output=True,
                          env=environment(path, faketime), timeout=timeout)
    terminal = Terminal()
    terminal.feed(proc.stdout)
    return proc.returncode, terminal, proc.stdout, proc.stderr.decode("utf-8", "replace")


_scratch_directories = []


def scratch_directory(prefix="vestrik-host-"):
    """A fresh directory, removed when the process ends."""
    d = Path(tempfile.mkdtemp(prefix=prefix))
    if not _scratch_directories:
        atexit.register(lambda: [shutil.rmtree(x, ignore_errors=True) for x in _scratch_directories])
    _scratch_directories.append(d)
    return d


def directory_listing(directory):
    return sorted(p.name for p in Path(directory).iterdir())

