"""A scenario run on the simulated machine, in a pseudo-terminal and in
DOSBox (the FreeDOS PC: scenario_freedos.py): what each run leaves, an
Outcome.

How each target is looked at:

- sim: build/host/bin/vestrik-scenario-sim records a picture at every key
  read, at every change seen at a delay or clock reading, and at the end.
- dos: SCREC.COM runs VESTRIK.COM with the keys as redirected input and
  writes video memory at every key read, every change and the end.
- freedos: the same recorder, started by AUTOEXEC.BAT of a FreeDOS floppy
  booted in QEMU; its recordings are read back from the floppy.
- host: the keys are typed one at a time, each when the program waits for
  a key (blocked in poll on the terminal without a time-out); the screen
  is read then (the picture at that key read) and at the end; meanwhile
  every screen that stays unchanged for STABLE_SECONDS is kept.
"""

from __future__ import annotations

import shutil
import subprocess
import tempfile
import termios
import time
from dataclasses import dataclass, field
from pathlib import Path

from harness import dosbox
from harness import pty_host
from harness.checks import missing
from harness.scenario_definition import Scenario
from harness.screens import DUMP_BYTES, Screen, distinct, screen_from_dump, screen_from_grid

STABLE_SECONDS = 0.3

# --- what a run leaves --------------------------------------------------------------------

@dataclass
class Outcome:
    target: str
    ending: str = "not run"                      # "exit N", "restart", "keys-exhausted", "timeout"
    files: dict[str, tuple[str, bytes]] = field(default_factory=dict)  # upper name: (name, bytes)
    key_screens: dict[int, Screen] = field(default_factory=dict)       # by key-read index
    end_screen: Screen | None = None
    sequence: list[Screen] | None = None        # distinct screens in order (DOS, sim)
    stable: list[Screen] | None = None          # screens held still (host)
    message_row: bytes | None = None            # the row of the cursor at the end
    seconds: float = 0.0
    notes: list[str] = field(default_factory=list)
    skipped: str | None = None


def collect_files(items) -> dict[str, tuple[str, bytes]]:
    return {name.upper(): (name, data) for name, data in items}


def outcome_from_dumps(outcome: Outcome, dumps: list[tuple[Screen, str, int]]) -> None:
    dumps.sort(key=lambda d: d[2])
    keys = [s for s, kind, _ in dumps if kind == "K"]
    if outcome.ending == "keys-exhausted" and outcome.target in ("dos", "freedos") and keys:
        keys.pop()  # the read that found the key file at its end
    outcome.key_screens = dict(enumerate(keys))
    if dumps:
        outcome.end_screen = dumps[-1][0]
    outcome.sequence = distinct([s for s, _, _ in dumps])
    if outcome.end_screen is not None:
        column, row = outcome.end_screen.cursor
        if 1 <= row <= 25:
            outcome.message_row = outcome.end_screen.row_cells(row)


def cannot_run(outcome: Outcome, need: str) -> bool:
    """True, with the ending that says what to install, when the emulator
    the target needs is missing: a failed run, not a skipped one."""
    why = missing(need)
    if why is not None:
        outcome.ending = f"cannot run: {why}"
    return why is not None


def not_built(outcome: Outcome, *programs: Path) -> bool:
    """True, with the ending that says so, when one of the programs is not
    built."""
    for program in programs:
        if not program.is_file():
            outcome.ending = f"not built: {program}"
            return True
    return False


def run_sim(scenario: Scenario, installation: dict[str, bytes], host_bin: Path) -> Outcome:
    outcome = Outcome("sim")
    program = host_bin / "vestrik-scenario-sim"
    if not_built(outcome, program):
        return outcome
    scratch = Path(tempfile.mkdtemp(prefix="vestrik-scn-sim-"))
    try:
        run_dir, out_dir = scratch / "run", scratch / "out"
        run_dir.mkdir()
        out_dir.mkdir()
        for name, data in installation.items():
            (run_dir / name).write_bytes(data)
        (scratch / "keys").write_bytes(scenario.pc_keys)
        started = time.monotonic()
        done = subprocess.run([str(program), "--dir", str(run_dir), "--keys", str(scratch / "keys"),
                               "--out", str(out_dir), "--clock", scenario.clock],
                              capture_output=True, timeout=60)
        outcome.seconds = time.monotonic() - started
        if done.returncode != 0:
            outcome.ending = f"runner failed ({done.returncode}): {done.stderr.decode('utf-8', 'replace')}"
            return outcome
        end = (out_dir / "END.TXT").read_text().split("\n")[0].strip()
        outcome.ending = end
        dumps = [screen_from_dump(p.read_bytes()) for p in sorted(out_dir.glob("S*.BIN"))]
        outcome_from_dumps(outcome, dumps)
        outcome.files = collect_files((p.name, p.read_bytes()) for p in sorted(run_dir.iterdir()) if p.is_file())
        return outcome
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def run_on_dos(scenario: Scenario, installation: dict[str, bytes], dos_dir: Path) -> Outcome:
    outcome = Outcome("dos")
    if cannot_run(outcome, "dosbox"):
        return outcome
    vestrik, recorder = dos_dir / "VESTRIK.COM", dos_dir / "SCREC.COM"
    if not_built(outcome, vestrik, recorder, dos_dir / "SCRDUMP.COM"):
        return outcome
    result = dosbox.run_dos(recorder, files=installation, keys=scenario.pc_keys, clock=scenario.clock,
                            timeout=scenario.timeout, args="C:\\SCREC D:\\VESTRIK.COM",
                            extra_files={"VESTRIK.COM": vestrik.read_bytes()})
    outcome.seconds = result.seconds
    if result.timed_out:
        outcome.ending = "timeout"
    elif result.restarted:
        outcome.ending = "restart"
    elif result.errorlevel == dosbox.KEYS_EXHAUSTED:
        outcome.ending = "keys-exhausted"
    else:
        outcome.ending = f"exit {result.errorlevel}"
    dumps = []
    files = []
    for name, data in result.files.items():
        if name.upper().startswith("SCREC/"):
            if len(data) == DUMP_BYTES:
                dumps.append(screen_from_dump(data))
        else:
            files.append((name, data))
    outcome_from_dumps(outcome, dumps)
    outcome.files = collect_files(sorted(files))
    return outcome


class _HostWatch:
    """Reads the program's output and keeps the screens that stood still."""

    def __init__(self, run: pty_host.HostRun):
        self.run = run
        self.stable: list[Screen] = []
        self._current: Screen | None = None
        self._since = time.monotonic()
        self._kept = False
        self._last_output = time.monotonic()
        # The last picture on the alternate screen and its cursor, taken
        # just before the program gives the terminal back.
        self.final: Screen | None = None
        terminal = run.terminal
        feed = terminal.feed

        def feed_watching_the_end(data):
            cut = data.rfind(b"\x1b[?1049l")
            if cut >= 0:
                feed(data[:cut])
                if terminal.using_alternate:
                    self.final = screen_from_grid(terminal.grid, terminal.cursor())
                data = data[cut:]
            feed(data)

        terminal.feed = feed_watching_the_end

    def screen(self) -> Screen:
        t = self.run.terminal
        return screen_from_grid(t.grid, t.cursor())

    def pump(self, seconds: float) -> None:
        before = len(self.run.output)
        self.run.pump(seconds)
        now = time.monotonic()
        if len(self.run.output) != before:
            self._last_output = now
        if not self.run.terminal.using_alternate:
            return
        s = self.screen()
        if self._current is None or s.cells != self._current.cells:
            self._current, self._since, self._kept = s, now, False
        elif not self._kept and now - self._since >= STABLE_SECONDS:
            self.stable.append(s)
            self._kept = True

    def quiet_for(self) -> float:
        return time.monotonic() - self._last_output

    def wait_for_key_read(self, deadline: float) -> bool:
        """Until the program waits for a key (True) or has ended (False)."""
        while time.monotonic() < deadline:
            self.pump(0.02)
            if not self.run.alive():
                return False
            # A key typed but not yet read: the program has not come to it.
            if self.run.input_pending():
                continue
            waiting = self.run.waiting_for_key()
            if waiting is None:
                waiting = self.quiet_for() >= 0.5
            if waiting:
                # What it wrote before blocking may still be on its way.
                while True:
                    before = len(self.run.output)
                    self.pump(0.03)
                    if len(self.run.output) == before:
                        break
                if self.run.waiting_for_key() is not False and not self.run.input_pending():
                    return True
        raise TimeoutError


def run_on_host(scenario: Scenario, installation: dict[str, bytes], host_bin: Path) -> Outcome:
    outcome = Outcome("host")
    program = host_bin / "vestrik"
    if not_built(outcome, program):
        return outcome
    scratch = Path(tempfile.mkdtemp(prefix="vestrik-scn-host-"))
    started = time.monotonic()
    deadline = started + scenario.timeout
    try:
        for name, data in installation.items():
            (scratch / name).write_bytes(data)
        run = pty_host.HostRun(program, cwd=scratch, faketime="@" + scenario.clock)
        watch = _HostWatch(run)
        starts = scenario.key_starts()
        ended_early = False
        try:
            if scenario.typing == "ahead":
                # Typed once the program has the terminal in raw mode (before
                # that the line discipline would turn Enter into a line feed),
                # while it is busy: the keys wait for the prompt.
                while time.monotonic() < deadline and run.alive():
                    watch.pump(0.02)
                    if not termios.tcgetattr(run.slave)[3] & termios.ICANON:
                        break
                run.type(*(k.host for k in scenario.keys))
            else:
                for index, key in zip(starts, scenario.keys):
                    if not watch.wait_for_key_read(deadline):
                        ended_early = True
                        outcome.notes.append(f"ended before key {index} ({key.name})")
                        break
                    outcome.key_screens[index] = watch.screen()
                    run.type(key.host)
            if not ended_early and watch.wait_for_key_read(deadline):
                outcome.ending = "keys-exhausted"  # waiting for a key that will never come
            while run.alive() and time.monotonic() < deadline:
                if outcome.ending == "keys-exhausted":
                    run.send_signal(9)
                watch.pump(0.05)
        except TimeoutError:
            outcome.ending = "timeout"
        result = run.finish(timeout=5)
        outcome.seconds = time.monotonic() - started
        if outcome.ending not in ("timeout", "keys-exhausted"):
            if result.status == 250:
                outcome.ending = "restart"
            elif isinstance(result.status, int) and result.status >= 0:
                outcome.ending = f"exit {result.status}"
            else:
                outcome.ending = f"status {result.status}"
        outcome.stable = watch.stable
        terminal = result.terminal
        if watch.final is not None:
            outcome.end_screen = watch.final
        elif result.last_alternate is not None:
            outcome.end_screen = screen_from_grid(result.last_alternate, terminal.cursor())
        else:
            outcome.end_screen = screen_from_grid(terminal.main, terminal.cursor())
        lines = [r for r in range(1, 26) if terminal.row_text(r, terminal.main).strip()]
        if lines:
            outcome.message_row = screen_from_grid(terminal.main, (1, 1)).row_cells(lines[-1])
        if not result.modes_restored:
            outcome.notes.append("terminal modes not restored")
        outcome.files = collect_files((p.name, p.read_bytes()) for p in sorted(scratch.iterdir()) if p.is_file())
        return outcome
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def run_on_freedos(scenario: Scenario, installation: dict[str, bytes], dos_dir: Path) -> Outcome:
    """The FreeDOS PC's run (scenario_freedos.py)."""
    from harness import scenario_freedos
    return scenario_freedos.run_on_freedos(scenario, installation, dos_dir)
