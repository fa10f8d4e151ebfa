"""One scenario, four targets: the lock on the simulated machine, `vestrik`
in a pseudo-terminal, VESTRIK.COM in DOSBox and VESTRIK.COM on a FreeDOS PC
(scenario_freedos.py), run on the same installation, clock and keys, and
compared screen by screen and file by file.

A scenario is a JSON file in tests/scenarios/:

    {
      "description": "what the run shows",
      "settings": {"attempts": 3, "review": "always", "echo": "asterisk",
                   "banner-color": 9, "prompt-color": 14, "lockout": 1},
      "password": "geheim",              # typed into the configuration tool
      "password_keys": "<Ctrl-C>ab",     # or: Vestrik.001 from these keys
      "clock": "1996-06-05 08:05:00",
      "files": {"Vestrik.004": {"text": " Montag ...\\r\\n"},
                "Vestrik.003": {"hex": "023031023031"},
                "Vestrik.002": {"records": ["1", "2"], "capacity": 2}},
      "remove": ["Vestrik.002"],
      "keys": "falsch<Enter>geheim<Enter><Enter>",
      "typing": "stepwise",              # or "ahead" (host: all keys at once)
      "compare": {"screens": "all"},     # or "message-row" (installation check)
      "expect": {"end": "exit 0",
                 "files": {"Vestrik.004": "", "Vestrik.003": null},
                 "text": [{"at": "end", "row": 12, "text": "Keine ..."}],  # or "key N": before key read N (0-based; -1 the last)
                 "message": "Datei ..."},        # the row of the cursor at the end
      "timeout": 60,
      "freedos": {"skip": "why"}         # only where the FreeDOS PC differs
    }

`settings` are the options of vestrik-setup (`null`: no configuration tool,
the installation is only `files`). `files` then replaces or adds files:
"text" is UTF-8 turned into code page 437, "hex" bytes, "records" a file
of length-prefixed texts of `capacity` characters. Keys are code page 437
characters and named keys in angle brackets: <Enter>, <BS>, <Tab>, <Esc>,
<Ctrl-A> ... <Ctrl-Z>, <31> (any code), <F1> ... <F10>, <Up>, <Down>,
<Left>, <Right>, <Home>, <End>, <Ins>, <Del>, <PgUp>, <PgDn>; a key
without a character is 0 and its scan code, as a PC gives it.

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

What must agree: the ending (exit status, restart), the files left in the
directory (every one, byte for byte; names without regard to case), the
screen at each key read (host: at the first byte of each typed key) and at
the end, the order of distinct screens of DOS and sim, and every stable host
screen must be one of those, in order. Character 0 counts as a blank where
the host is compared (a terminal shows both alike).
"""

from __future__ import annotations

import fcntl
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import time
from dataclasses import dataclass, field
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import dosbox  # noqa: E402
from harness import cp437  # noqa: E402
import pty_host  # noqa: E402

REPO = Path(__file__).resolve().parents[2]
SCENARIO_DIR = REPO / "tests" / "scenarios"
STABLE_SECONDS = 0.3
INSTALLATION_FILES = ("Vestrik.001", "Vestrik.002", "Vestrik.003")
SCREEN_BYTES = 4000
DUMP_BYTES = 4008

# --- screens ----------------------------------------------------------------------------

@dataclass(frozen=True)
class Screen:
    """80x25 cells (character, attribute) and the cursor (1-based)."""

    cells: bytes
    cursor: tuple[int, int]

    def char(self, column: int, row: int) -> int:
        return self.cells[((row - 1) * 80 + column - 1) * 2]

    def attr(self, column: int, row: int) -> int:
        return self.cells[((row - 1) * 80 + column - 1) * 2 + 1]

    def row_cells(self, row: int) -> bytes:
        return self.cells[(row - 1) * 160:row * 160]

    def row_text(self, row: int) -> str:
        return "".join(cp437.glyph(self.char(c, row)) for c in range(1, 81))

    def text(self) -> str:
        return "\n".join(self.row_text(r) for r in range(1, 26))

    def blanked(self) -> Screen:
        """Character 0 as a space: what a terminal can show."""
        cells = bytearray(self.cells)
        for i in range(0, SCREEN_BYTES, 2):
            if cells[i] == 0:
                cells[i] = 0x20
        return Screen(bytes(cells), self.cursor)


def screen_from_grid(grid, cursor) -> Screen:
    """A pty_host grid (rows of [character, attribute]) as a Screen."""
    cells = bytearray()
    for r in range(25):
        for c in range(80):
            ch, attr = grid[r][c]
            cells.append(cp437.glyph_byte(ch))
            cells.append(attr & 0xFF)
    return Screen(bytes(cells), cursor)


def screen_from_dump(data: bytes) -> tuple[Screen, str, int]:
    """A recorder file: the screen, the kind ('K', 'C', 'E') and the sequence number."""
    screen = Screen(data[:SCREEN_BYTES], (data[4000] + 1, data[4001] + 1))
    return screen, chr(data[4002]), data[4004] | data[4005] << 8


def differing_cells(a: Screen, b: Screen) -> int:
    return sum(1 for i in range(0, SCREEN_BYTES, 2) if a.cells[i:i + 2] != b.cells[i:i + 2])


def screen_diff(a: Screen, b: Screen, names: tuple[str, str], cursor: bool = True) -> str:
    """The rows with differing characters or attributes (and the cursor):
    empty when the screens agree."""
    out = []
    width = max(len(n) for n in names)
    for row in range(1, 26):
        ra, rb = a.row_cells(row), b.row_cells(row)
        if ra == rb:
            continue
        out.append(f"row {row:2}  {names[0]:>{width}}: |{a.row_text(row)}|")
        out.append(f"        {names[1]:>{width}}: |{b.row_text(row)}|")
        columns = [c for c in range(1, 81) if ra[(c - 1) * 2:c * 2] != rb[(c - 1) * 2:c * 2]]
        marks = "".join("^" if c in columns else " " for c in range(1, 81))
        out.append(f"        {'':>{width}}   {marks}")
        attr_columns = [c for c in columns if ra[(c - 1) * 2 + 1] != rb[(c - 1) * 2 + 1]]
        if attr_columns:
            shown = attr_columns[:12]
            out.append(f"        attributes at columns {_ranges(attr_columns)}: "
                       f"{names[0]} {' '.join('%02X' % a.attr(c, row) for c in shown)}"
                       f" / {names[1]} {' '.join('%02X' % b.attr(c, row) for c in shown)}"
                       + (" ..." if len(attr_columns) > len(shown) else ""))
        char_columns = [c for c in columns if ra[(c - 1) * 2] != rb[(c - 1) * 2]]
        if char_columns:
            shown = char_columns[:12]
            out.append(f"        characters at columns {_ranges(char_columns)}: "
                       f"{names[0]} {' '.join('%02X' % a.char(c, row) for c in shown)}"
                       f" / {names[1]} {' '.join('%02X' % b.char(c, row) for c in shown)}"
                       + (" ..." if len(char_columns) > len(shown) else ""))
    if cursor and a.cursor != b.cursor:
        out.append(f"cursor  {names[0]} {a.cursor} / {names[1]} {b.cursor}")
    return "\n".join(out)


def _ranges(columns: list[int]) -> str:
    parts, start, prev = [], None, None
    for c in columns:
        if start is None:
            start = prev = c
        elif c == prev + 1:
            prev = c
        else:
            parts.append(f"{start}" if start == prev else f"{start}-{prev}")
            start = prev = c
    if start is not None:
        parts.append(f"{start}" if start == prev else f"{start}-{prev}")
    return ",".join(parts)


def distinct(screens: list[Screen]) -> list[Screen]:
    """Consecutive repeats (cells only) dropped."""
    out: list[Screen] = []
    for s in screens:
        if not out or out[-1].cells != s.cells:
            out.append(s)
    return out


# --- keys ----------------------------------------------------------------------------------

_EXTENDED = {  # name: (scan code, what a terminal sends)
    "F1": (59, b"\x1bOP"), "F2": (60, b"\x1bOQ"), "F3": (61, b"\x1bOR"), "F4": (62, b"\x1bOS"),
    "F5": (63, b"\x1b[15~"), "F6": (64, b"\x1b[17~"), "F7": (65, b"\x1b[18~"),
    "F8": (66, b"\x1b[19~"), "F9": (67, b"\x1b[20~"), "F10": (68, b"\x1b[21~"),
    "Up": (72, b"\x1b[A"), "Down": (80, b"\x1b[B"), "Right": (77, b"\x1b[C"), "Left": (75, b"\x1b[D"),
    "Home": (71, b"\x1b[H"), "End": (79, b"\x1b[F"), "Ins": (82, b"\x1b[2~"), "Del": (83, b"\x1b[3~"),
    "PgUp": (73, b"\x1b[5~"), "PgDn": (81, b"\x1b[6~"),
}
_NAMED = {"Enter": (13, b"\r"), "BS": (8, b"\x7f"), "Tab": (9, b"\t"), "Esc": (27, b"\x1b")}


@dataclass
class Key:
    pc: bytes     # the key codes a PC program reads (1 or 2 bytes)
    host: bytes   # what a terminal sends for it
    name: str


def parse_keys(text: str) -> list[Key]:
    keys: list[Key] = []
    i = 0
    while i < len(text):
        ch = text[i]
        if ch == "<" and ">" in text[i:]:
            end = text.index(">", i)
            name = text[i + 1:end]
            i = end + 1
            if name in _NAMED:
                code, host = _NAMED[name]
                keys.append(Key(bytes([code]), host, name))
            elif name in _EXTENDED:
                scan, host = _EXTENDED[name]
                keys.append(Key(bytes([0, scan]), host, name))
            elif name.startswith("Ctrl-") and len(name) == 6 and name[5].isalpha():
                code = ord(name[5].upper()) - 64
                keys.append(Key(bytes([code]), bytes([code]), name))
            elif name.isdigit() and int(name) < 256:
                code = int(name)
                host = bytes([code]) if code < 128 else cp437.glyph(code).encode("utf-8")
                keys.append(Key(bytes([code]), host, name))
            else:
                raise ValueError(f"unknown key <{name}>")
            continue
        code = ord(ch) if ord(ch) < 128 else cp437.glyph_byte(ch)
        if ord(ch) >= 128 and code == ord("?"):
            raise ValueError(f"{ch!r} has no code page 437 code")
        keys.append(Key(bytes([code]), ch.encode("utf-8"), ch))
        i += 1
    return keys


# --- scenarios ---------------------------------------------------------------------------

@dataclass
class Scenario:
    name: str
    path: Path
    description: str
    settings: dict | None
    password: str
    password_keys: str | None
    clock: str
    files: dict
    remove: list[str]
    keys: list[Key]
    typing: str
    screens: str
    expect: dict
    timeout: float
    freedos: dict = field(default_factory=dict)  # what differs on the FreeDOS PC (scenario_freedos.py)

    @property
    def pc_keys(self) -> bytes:
        return b"".join(k.pc for k in self.keys)

    def key_starts(self) -> list[int]:
        """The index (0-based, among the key reads) of each key's first byte."""
        starts, n = [], 0
        for k in self.keys:
            starts.append(n)
            n += len(k.pc)
        return starts


def load(path: Path) -> Scenario:
    data = json.loads(Path(path).read_text(encoding="utf-8"))
    known = {"description", "settings", "password", "password_keys", "clock", "files", "remove",
             "keys", "typing", "compare", "expect", "timeout", "freedos"}
    unknown = set(data) - known
    if unknown:
        raise ValueError(f"{path}: unknown fields {sorted(unknown)}")
    return Scenario(
        name=Path(path).stem,
        path=Path(path),
        description=data.get("description", ""),
        settings=data.get("settings", {}),
        password=data.get("password", ""),
        password_keys=data.get("password_keys"),
        clock=data.get("clock", "1996-06-05 08:05:00"),
        files=data.get("files", {}),
        remove=data.get("remove", []),
        keys=parse_keys(data.get("keys", "")),
        typing=data.get("typing", "stepwise"),
        screens=data.get("compare", {}).get("screens", "all"),
        expect=data.get("expect", {}),
        timeout=float(data.get("timeout", 60)),
        freedos=data.get("freedos", {}),
    )


def load_all(directory: Path = SCENARIO_DIR) -> list[Scenario]:
    return [load(p) for p in sorted(Path(directory).glob("*.json"))]


def file_bytes(definition) -> bytes:
    if isinstance(definition, str):
        return cp437.encode(definition)
    if "text" in definition:
        return cp437.encode(definition["text"])
    if "hex" in definition:
        return bytes.fromhex(definition["hex"])
    if "records" in definition:
        capacity = definition["capacity"]
        return b"".join(pty_host.short_string_record(cp437.encode(t), capacity) for t in definition["records"])
    raise ValueError(f"a file is text, hex or records: {definition!r}")


def prepare_installation(scenario: Scenario, host_bin: Path, directory: Path) -> dict[str, bytes]:
    """Writes the installation into `directory` and returns its files."""
    directory.mkdir(parents=True, exist_ok=True)
    if scenario.settings is not None:
        command = [str(host_bin / "vestrik-setup"), "--dir", str(directory), "--password-stdin"]
        for option, value in scenario.settings.items():
            command += [f"--{option}", str(value)]
        done = subprocess.run(command, input=(scenario.password + "\n").encode("utf-8"),
                              capture_output=True, timeout=30)
        if done.returncode != 0:
            raise RuntimeError(f"vestrik-setup failed ({done.returncode}): "
                               f"{done.stderr.decode('utf-8', 'replace')}{done.stdout.decode('utf-8', 'replace')}")
    if scenario.password_keys is not None:
        code = pty_host.password_code(b"".join(k.pc for k in parse_keys(scenario.password_keys)))
        (directory / "Vestrik.001").write_bytes(pty_host.short_string_record(code, 255))
    for name, definition in scenario.files.items():
        (directory / name).write_bytes(file_bytes(definition))
    for name in scenario.remove:
        (directory / name).unlink()
    return {p.name: p.read_bytes() for p in sorted(directory.iterdir()) if p.is_file()}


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


def _collect_files(items) -> dict[str, tuple[str, bytes]]:
    return {name.upper(): (name, data) for name, data in items}


def _outcome_from_dumps(outcome: Outcome, dumps: list[tuple[Screen, str, int]]) -> None:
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


def run_sim(scenario: Scenario, installation: dict[str, bytes], host_bin: Path) -> Outcome:
    outcome = Outcome("sim")
    program = host_bin / "vestrik-scenario-sim"
    if not program.is_file():
        outcome.ending = f"not built: {program}"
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
        _outcome_from_dumps(outcome, dumps)
        outcome.files = _collect_files((p.name, p.read_bytes()) for p in sorted(run_dir.iterdir()) if p.is_file())
        return outcome
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def run_on_dos(scenario: Scenario, installation: dict[str, bytes], dos_dir: Path) -> Outcome:
    outcome = Outcome("dos")
    if not dosbox.dosbox_available():
        outcome.skipped = "dosbox is not installed"
        return outcome
    vestrik, recorder = dos_dir / "VESTRIK.COM", dos_dir / "SCREC.COM"
    for program in (vestrik, recorder, dos_dir / "SCRDUMP.COM"):
        if not program.is_file():
            outcome.ending = f"not built: {program}"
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
    _outcome_from_dumps(outcome, dumps)
    outcome.files = _collect_files(sorted(files))
    return outcome


def _waiting_for_key(pid: int) -> bool | None:
    """True when the program is blocked in poll() without a time-out (its
    key read); None when the kernel does not tell."""
    try:
        fields = Path(f"/proc/{pid}/syscall").read_text().split()
    except OSError:
        return None
    if not fields or fields[0] == "running":
        return False
    if fields[0] == "7" and len(fields) > 3:  # poll(fds, nfds, timeout)
        return int(fields[3], 16) & 0xFFFFFFFF == 0xFFFFFFFF
    if fields[0] == "271" and len(fields) > 3:  # ppoll(fds, nfds, timeout pointer, ...)
        return int(fields[3], 16) == 0
    return False


def _input_pending(run: pty_host.HostRun) -> int:
    """Bytes typed into the terminal that the program has not read yet."""
    try:
        buf = fcntl.ioctl(run.slave, termios.FIONREAD, b"\0\0\0\0")
    except OSError:
        return 0
    return struct.unpack("i", buf)[0]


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
            if _input_pending(self.run):
                continue
            waiting = _waiting_for_key(self.run.pid)
            if waiting is None:
                waiting = self.quiet_for() >= 0.5
            if waiting:
                # What it wrote before blocking may still be on its way.
                while True:
                    before = len(self.run.output)
                    self.pump(0.03)
                    if len(self.run.output) == before:
                        break
                if _waiting_for_key(self.run.pid) is not False and not _input_pending(self.run):
                    return True
        raise TimeoutError


def run_on_host(scenario: Scenario, installation: dict[str, bytes], host_bin: Path) -> Outcome:
    outcome = Outcome("host")
    program = host_bin / "vestrik"
    if not program.is_file():
        outcome.ending = f"not built: {program}"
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
        outcome.files = _collect_files((p.name, p.read_bytes()) for p in sorted(scratch.iterdir()) if p.is_file())
        return outcome
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


# --- comparing -----------------------------------------------------------------------------

def _blank_row(row: bytes) -> bytes:
    return bytes(0x20 if i % 2 == 0 and b == 0 else b for i, b in enumerate(row))


def _row_text(row: bytes) -> str:
    return "".join(cp437.glyph(row[i]) for i in range(0, len(row), 2)).rstrip()


def compare(scenario: Scenario, outcomes: list[Outcome]) -> list[str]:
    """Every disagreement between the targets, and every expectation of the
    scenario that a target does not meet, as readable text."""
    problems: list[str] = []
    ran = [o for o in outcomes if o.skipped is None]
    by = {o.target: o for o in ran}

    # Endings.
    endings = {o.target: o.ending for o in ran}
    if len(set(endings.values())) > 1:
        problems.append("endings differ: " + ", ".join(f"{t} {e}" for t, e in endings.items()))
    wanted = scenario.expect.get("end")
    if wanted is not None:
        for o in ran:
            if o.ending != wanted:
                problems.append(f"{o.target}: ended with {o.ending}, expected {wanted}")

    # Files, byte for byte.
    names = sorted({n for o in ran for n in o.files})
    for n in names:
        contents = {o.target: (o.files[n][1] if n in o.files else None) for o in ran}
        if len(set(contents.values())) > 1:
            problems.append(f"file {n} differs:\n" + _file_diff(contents))
    for name, definition in scenario.expect.get("files", {}).items():
        want = None if definition is None else file_bytes(definition)
        for o in ran:
            have = o.files.get(name.upper())
            have = None if have is None else have[1]
            if have != want:
                problems.append(f"{o.target}: file {name} is "
                                f"{'missing' if have is None else repr(have[:120])}, expected "
                                f"{'it missing' if want is None else repr(want[:120])}")

    if scenario.screens == "message-row":
        rows = {o.target: o.message_row for o in ran}
        texts = {t: (_row_text(r) if r else None) for t, r in rows.items()}
        if len(set(_blank_row(r) if r else None for r in rows.values())) > 1:
            problems.append("the message rows differ:\n" + "\n".join(f"  {t:>4}: |{x}|" for t, x in texts.items()))
        message = scenario.expect.get("message")
        if message is not None:
            for t, x in texts.items():
                if x is None or x.strip() != message:
                    problems.append(f"{t}: the message row is |{x}|, expected |{message}|")
    else:
        problems += _compare_screens(scenario, by)

    for check in scenario.expect.get("text", []):
        for o in ran:
            screen = _screen_at(o, check["at"], scenario)
            if screen is None:
                if o.target == "host" and check["at"].startswith("key"):
                    continue  # the second byte of a key: no picture on a terminal
                problems.append(f"{o.target}: no screen {check['at']}")
                continue
            text = screen.row_text(check["row"])
            if check["text"] not in text:
                problems.append(f"{o.target}: screen {check['at']} row {check['row']} is |{text}|, "
                                f"expected it to hold {check['text']!r}")
    for o in ran:
        for note in o.notes:
            if note.startswith("terminal modes"):
                problems.append(f"{o.target}: {note}")
    return problems


def _screen_at(o: Outcome, at: str, scenario: Scenario) -> Screen | None:
    if at == "end":
        return o.end_screen
    if at.startswith("key "):
        index = int(at.split()[1])
        if index < 0:
            index += len(scenario.pc_keys)
        return o.key_screens.get(index)
    raise ValueError(f"screen {at!r}: 'end' or 'key N'")


def _compare_screens(scenario: Scenario, by: dict[str, Outcome]) -> list[str]:
    problems = []
    dos, sim, host, pc = by.get("dos"), by.get("sim"), by.get("host"), by.get("freedos")
    exact = [o for o in (dos, sim, pc) if o is not None]
    # Key reads: DOS, sim and the FreeDOS PC exactly, the host at the first
    # byte of each key.
    for b in exact[1:]:
        a = exact[0]
        if len(a.key_screens) != len(b.key_screens):
            problems.append(f"key reads: {a.target} {len(a.key_screens)}, {b.target} {len(b.key_screens)}")
        for i in sorted(set(a.key_screens) & set(b.key_screens)):
            d = screen_diff(a.key_screens[i], b.key_screens[i], (a.target, b.target))
            if d:
                problems.append(f"screen at key read {i} ({_key_name(scenario, i)}) differs:\n{d}")
                break
    if host is not None and exact:
        ref = exact[0]
        for i, screen in sorted(host.key_screens.items()):
            want = ref.key_screens.get(i)
            if want is None:
                problems.append(f"host waited for key read {i}, {ref.target} did not")
                break
            d = screen_diff(want.blanked(), screen, (ref.target, "host"))
            if d:
                problems.append(f"screen at key read {i} ({_key_name(scenario, i)}) differs:\n{d}")
                break
    # The end.
    ends = [o for o in (dos, sim, host, pc) if o is not None and o.end_screen is not None]
    for o in ends[1:]:
        a, b = ends[0], o
        blank = "host" in (a.target, b.target)
        sa = a.end_screen.blanked() if blank else a.end_screen
        sb = b.end_screen.blanked() if blank else b.end_screen
        # After a restart there is no cursor to speak of.
        d = screen_diff(sa, sb, (a.target, b.target), cursor=a.ending != "restart")
        if d:
            problems.append(f"screen at the end differs:\n{d}")
    # Every screen in order: DOS, the FreeDOS PC and sim alike.
    for recorded in (dos, pc):
        if recorded is None or sim is None or recorded.sequence is None or sim.sequence is None:
            continue
        name = recorded.target
        sd, ss = recorded.sequence, sim.sequence
        for i in range(min(len(sd), len(ss))):
            d = screen_diff(sd[i], ss[i], (name, "sim"), cursor=False)
            if d:
                problems.append(f"screen {i + 1} of {len(sd)} ({name}) / {len(ss)} (sim) differs:\n{d}")
                break
        else:
            if len(sd) != len(ss):
                longer, other = (sd, name) if len(sd) > len(ss) else (ss, "sim")
                problems.append(f"{other} shows {abs(len(sd) - len(ss))} more screens "
                                f"({len(sd)} on {name}, {len(ss)} on sim); the first of them:\n"
                                + longer[min(len(sd), len(ss))].text())
    # Stable host screens: each one of the sequence, in order.
    if host is not None and host.stable is not None:
        reference = dos if dos is not None and dos.sequence else sim
        if reference is not None and reference.sequence:
            seq = [s.blanked() for s in reference.sequence]
            position = 0
            for n, s in enumerate(host.stable):
                found = next((j for j in range(position, len(seq)) if seq[j].cells == s.cells), None)
                if found is None:
                    nearest = min(seq[position:] or seq, key=lambda r: differing_cells(r, s))
                    problems.append(f"host screen {n + 1} of {len(host.stable)} (held still) is not among "
                                    f"the {reference.target} screens that follow; nearest:\n"
                                    + screen_diff(nearest, s, (reference.target, "host"), cursor=False))
                    break
                position = found
    return problems


def _key_name(scenario: Scenario, index: int) -> str:
    for start, key in zip(scenario.key_starts(), scenario.keys):
        if start <= index < start + len(key.pc):
            return f"before {key.name}" + ("" if start == index else " (its second byte)")
    return "after the last key"


def _file_diff(contents: dict[str, bytes | None]) -> str:
    present = {t: c for t, c in contents.items() if c is not None}
    lines = []
    for t, c in contents.items():
        lines.append(f"  {t:>4}: " + ("missing" if c is None else f"{len(c)} bytes"))
    if len(present) >= 2:
        items = list(present.items())
        base_t, base = items[0]
        for t, c in items[1:]:
            if c == base:
                continue
            i = next((k for k in range(min(len(c), len(base))) if c[k] != base[k]), min(len(c), len(base)))
            lines.append(f"  first difference at byte {i}:")
            lines.append(f"    {base_t:>4}: {base[max(0, i - 20):i + 40]!r}")
            lines.append(f"    {t:>4}: {c[max(0, i - 20):i + 40]!r}")
    return "\n".join(lines)


def run_on_freedos(scenario: Scenario, installation: dict[str, bytes], dos_dir: Path) -> Outcome:
    """The FreeDOS PC's run (scenario_freedos.py)."""
    import scenario_freedos
    return scenario_freedos.run_on_freedos(scenario, installation, dos_dir)


# --- a whole scenario ------------------------------------------------------------------------

def run_scenario(scenario: Scenario, host_bin: Path, dos_dir: Path, targets=("sim", "host", "dos", "freedos"),
                 pool=None) -> tuple[list[Outcome], list[str]]:
    """Runs the scenario on the targets (in parallel when a thread pool is
    given) and compares them."""
    scratch = Path(tempfile.mkdtemp(prefix="vestrik-scn-install-"))
    try:
        installation = prepare_installation(scenario, host_bin, scratch)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    runners = {"sim": lambda: run_sim(scenario, installation, host_bin),
               "host": lambda: run_on_host(scenario, installation, host_bin),
               "dos": lambda: run_on_dos(scenario, installation, dos_dir),
               "freedos": lambda: run_on_freedos(scenario, installation, dos_dir)}
    if pool is not None:
        futures = [pool.submit(runners[t]) for t in targets]
        outcomes = [f.result() for f in futures]
    else:
        outcomes = [runners[t]() for t in targets]
    return outcomes, compare(scenario, outcomes)
