"""One scenario of the suite: its definition, loaded from tests/scenarios/,
and the installation it starts from.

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
"""

from __future__ import annotations

import json
import subprocess
from dataclasses import dataclass, field
from pathlib import Path

from harness import pty_host
from harness import cp437
from harness.records import short_string_record

REPO = Path(__file__).resolve().parents[3]
SCENARIO_DIR = REPO / "tests" / "scenarios"
INSTALLATION_FILES = ("Vestrik.001", "Vestrik.002", "Vestrik.003")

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
        return b"".join(short_string_record(cp437.encode(t), capacity) for t in definition["records"])
    raise ValueError(f"a file is text, hex or records: {definition!r}")


def prepare_installation(scenario: Scenario, host_bin: Path, directory: Path) -> dict[str, bytes]:
    """Writes the installation into `directory` and returns its files."""
    directory.mkdir(parents=True, exist_ok=True)
    if scenario.settings is not None:
        command = [str(host_bin / "vestrik-setup"), "--dir", str(directory), "--password-stdin"]
        if scenario.password == "":
            command.append("--empty-password")
        for option, value in scenario.settings.items():
            command += [f"--{option}", str(value)]
        done = subprocess.run(command, input=(scenario.password + "\n").encode("utf-8"),
                              capture_output=True, timeout=30)
        if done.returncode != 0:
            raise RuntimeError(f"vestrik-setup failed ({done.returncode}): "
                               f"{done.stderr.decode('utf-8', 'replace')}{done.stdout.decode('utf-8', 'replace')}")
    if scenario.password_keys is not None:
        code = pty_host.password_code(b"".join(k.pc for k in parse_keys(scenario.password_keys)))
        (directory / "Vestrik.001").write_bytes(short_string_record(code, 255))
    for name, definition in scenario.files.items():
        (directory / name).write_bytes(file_bytes(definition))
    for name in scenario.remove:
        (directory / name).unlink()
    return {p.name: p.read_bytes() for p in sorted(directory.iterdir()) if p.is_file()}
