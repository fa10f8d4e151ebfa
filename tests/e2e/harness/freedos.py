"""A FreeDOS PC for the end-to-end tests and for demos: QEMU (software
emulation, no KVM) boots a copy of the FreeDOS boot floppy that carries our
programs, data files and start-up file; the screen is read from the
guest's memory, keys are typed on its keyboard, and resets, the power
switch and the floppy's write-protect tab are under the test's control.

    from harness import freedos
    checks.require("FreeDOS tests", "freedos")  # a failure that says what is missing
    disk = freedos.Floppy.from_image(scratch / "a.img")
    disk.put({"VESTRIK/VESTRIK.COM": com, "VESTRIK/VESTRIK.001": ...})
    disk.put({"AUTOEXEC.BAT": freedos.guide_autoexec(after=["ECHO weiter"])})
    with freedos.PC(disk, clock="1996-06-05 08:05:00") as pc:
        pc.wait_for_text("Paßwort:")            # the lock's prompt
        pc.type("geheim<Enter>")
        pc.wait_for_text("weiter")
        pc.screen().row_text(12)                # a screens.Screen
        pc.ctrl_alt_del(); pc.reset_button(); pc.write_protect()
        pc.resets                               # RESET events so far
    disk.read("VESTRIK/VESTRIK.003")            # bytes, after QEMU has ended
    # pc.power_off() ends QEMU at once (SIGKILL): the power switch.

A demo floppy to boot by hand (a window, no QMP): after disk.put(...),
`qemu-system-i386 -m 16 -drive if=floppy,format=raw,file=a.img -boot a`.
Or from the shell: `PYTHONPATH=tests/e2e python3 -m harness.freedos
--dos-dir build/dos --host-bin build/host/bin OUT.img` writes a floppy with VESTRIK.COM,
VSETUP.COM, a demo installation (password "vestrik", one-minute lockout)
and the guide's start-up file; add `--boot` to boot it in a window.

The boot floppy is ../shared/freedos/freedos-boot-1440k.img from the
repository's root, or the file that VESTRIK_FREEDOS_IMAGE names; it is
never changed (each run has a copy). Files go onto the copy and come back
from it with mtools, names in DOS capitals (no long names: FreeDOS reads
none). Nothing is read from the copy while QEMU runs; after power_off()
or the end of the run it holds what the guest's kernel had written.

QEMU facts the harness lives with: the guest clock is the RTC, started at
`clock` (local time of the guest) and running at real speed, or with
PC(instructions_clocked=N) at the pace of the guest's instructions, as
its timer does then (a floppy booted twice at one clock runs the same way
twice); FreeDOS rolls its date over at midnight. A RESET event comes for the reset button, for
Ctrl+Alt+Del (through the BIOS) and for a program's jump to the
processor's reset entry (the BIOS then resets the machine), sometimes twice
for one reset; the PC then runs the POST and boots the floppy again.
A write-protected floppy makes the kernel raise INT 24h; a write the kernel
had buffered may fail only at the commit or the close. QEMU writes the
image through the host's page cache, so what the guest wrote survives a
SIGKILL.
"""

from __future__ import annotations

import json
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

from harness.screens import Screen

REPO = Path(__file__).resolve().parents[3]
TICKS_PER_SECOND = 1193182 / 65536  # the BIOS's timer, about 18.2 Hz
IMAGE_VARIABLE = "VESTRIK_FREEDOS_IMAGE"
DEFAULT_IMAGE = REPO / ".." / "shared" / "freedos" / "freedos-boot-1440k.img"
QEMU = "qemu-system-i386"
GUIDE = REPO / "docs" / "guide.md"


# --- what the tests need --------------------------------------------------------------

def image_path() -> Path:
    """Where the FreeDOS boot floppy is looked for (it may be absent)."""
    given = os.environ.get(IMAGE_VARIABLE)
    return Path(given) if given else DEFAULT_IMAGE.resolve()


def image_missing() -> str | None:
    """Why there is no FreeDOS boot floppy to boot, or None when there is one."""
    if not image_path().is_file():
        return f"no FreeDOS boot floppy at {image_path()} (set {IMAGE_VARIABLE})"
    return None


def missing() -> str | None:
    """Why the FreeDOS PC cannot run here, or None when it can."""
    if image_missing():
        return image_missing()
    for tool, package in ((QEMU, "qemu-system-x86"), ("mcopy", "mtools"), ("mmd", "mtools"), ("mdel", "mtools")):
        if shutil.which(tool) is None:
            return f"{tool} is not installed (Debian package {package})"
    return None


# --- the floppy ------------------------------------------------------------------------

def _mtools_environment() -> dict[str, str]:
    env = dict(os.environ)
    # No check of the floppy's geometry against a drive letter's table, and
    # no questions about name clashes (the copy is overwritten).
    env["MTOOLS_SKIP_CHECK"] = "1"
    env["MTOOLS_NO_VFAT"] = "1"
    return env


def _mtools(*args: str, check: bool = True) -> subprocess.CompletedProcess:
    done = subprocess.run(list(args), env=_mtools_environment(), capture_output=True, timeout=30)
    if check and done.returncode != 0:
        raise RuntimeError(f"{' '.join(args)}: {done.stderr.decode('latin-1', 'replace').strip()}")
    return done


def dos_name(path: str) -> str:
    """A path as the floppy holds it: '/' between parts, capitals."""
    return path.replace("\\", "/").strip("/").upper()


def _tree(drive: str, directory: str) -> dict[str, bytes]:
    """Every file under a folder of an mtools drive (an image, or a
    partition of one), subfolders included: 'SUB/NAME' -> bytes."""
    with tempfile.TemporaryDirectory(prefix="vestrik-fd-get-") as scratch:
        done = _mtools("mcopy", "-s", "-n", "-i", drive, "::/" + dos_name(directory), scratch, check=False)
        out: dict[str, bytes] = {}
        if done.returncode != 0:
            return out
        root = Path(scratch) / dos_name(directory).split("/")[-1]
        for path in sorted(root.rglob("*")):
            if path.is_file():
                out[path.relative_to(root).as_posix().upper()] = path.read_bytes()
        return out


class Floppy:
    """A copy of the FreeDOS boot floppy, filled and read with mtools."""

    # Where the FAT file system begins in the image (a hard disk's partition).
    offset = 0

    def __init__(self, path: Path):
        self.path = Path(path)

    @property
    def drive(self) -> str:
        """The image as mtools takes it: the file, and @@offset of a partition."""
        return str(self.path) + (f"@@{self.offset}" if self.offset else "")

    @classmethod
    def from_image(cls, path: str | os.PathLike, source: Path | None = None) -> "Floppy":
        path = Path(path)
        shutil.copyfile(source or image_path(), path)
        os.chmod(path, 0o644)
        return cls(path)

    @classmethod
    def blank(cls, path: str | os.PathLike) -> "Floppy":
        """An empty 1.44 MB FAT12 floppy without a system (a data disk, for
        DOSBox's imgmount)."""
        path = Path(path)
        path.unlink(missing_ok=True)
        _mtools("mformat", "-C", "-f", "1440", "-v", "VESTRIK", "-i", str(path), "::")
        return cls(path)

    def put(self, files: dict[str, bytes]) -> None:
        """Writes files onto the floppy ('DIR/NAME' makes DIR as needed);
        an existing file of that name is replaced."""
        with tempfile.TemporaryDirectory(prefix="vestrik-fd-put-") as scratch:
            made: set[str] = set()
            for n, (name, data) in enumerate(files.items()):
                target = dos_name(name)
                parts = target.split("/")
                for depth in range(1, len(parts)):
                    folder = "/".join(parts[:depth])
                    if folder not in made:
                        _mtools("mmd", "-D", "s", "-i", self.drive, "::/" + folder, check=False)
                        made.add(folder)
                source = Path(scratch) / str(n)
                source.write_bytes(data)
                _mtools("mcopy", "-o", "-i", self.drive, str(source), "::/" + target)

    def make_folder(self, name: str, room: int = 0) -> None:
        """Makes a folder with its clusters for `room` entries already
        allocated (empty files made and deleted), so that the guest's kernel
        never has to make the folder or let it grow: both change sectors it
        may keep in its buffers until long after the program's files were
        committed, and a power cut or reset then loses the folder."""
        _mtools("mmd", "-D", "s", "-i", self.drive, "::/" + dos_name(name))
        if room <= 0:
            return
        with tempfile.TemporaryDirectory(prefix="vestrik-fd-room-") as scratch:
            names = []
            for n in range(room):
                path = Path(scratch) / f"R{n:07d}.TMP"
                path.write_bytes(b"")
                names.append(str(path))
            _mtools("mcopy", "-o", "-i", self.drive, *names, "::/" + dos_name(name) + "/")
        _mtools("mdel", "-i", self.drive, "::/" + dos_name(name) + "/*.TMP")

    def remove(self, name: str) -> None:
        """Deletes a file or a folder with all it holds, if there is one."""
        if _mtools("mdel", "-i", self.drive, "::/" + dos_name(name), check=False).returncode != 0:
            _mtools("mdeltree", "-i", self.drive, "::/" + dos_name(name), check=False)

    def read(self, name: str) -> bytes | None:
        """A file's bytes, or None when the floppy holds none of that name."""
        done = _mtools("mtype", "-i", self.drive, "::/" + dos_name(name), check=False)
        if done.returncode != 0:
            return None
        return done.stdout

    def files(self, directory: str) -> dict[str, bytes]:
        """The files of a folder (not of its subfolders): name -> bytes."""
        done = _mtools("mdir", "-b", "-a", "-i", self.drive, "::/" + dos_name(directory) + "/", check=False)
        out: dict[str, bytes] = {}
        if done.returncode != 0:
            return out
        for line in done.stdout.decode("latin-1").splitlines():
            line = line.strip()
            if not line or line.endswith("/"):
                continue
            name = line.split("/")[-1]
            data = self.read(dos_name(directory) + "/" + name)
            if data is not None:
                out[name.upper()] = data
        return out

    def tree(self, directory: str) -> dict[str, bytes]:
        """Every file under a folder, subfolders included: 'SUB/NAME' -> bytes."""
        return _tree(self.drive, directory)

    def attributes(self, name: str, *flags: str) -> None:
        """Sets DOS attributes ('+h', '+s', '+r', '-r' ...) of a file."""
        _mtools("mattrib", "-i", self.drive, *flags, "::/" + dos_name(name))

    def attributes_of(self, name: str) -> str:
        """The attribute letters of a file as mattrib shows them ("AHS",
        "R" ...), or "" when there is no such file."""
        done = _mtools("mattrib", "-i", self.drive, "::/" + dos_name(name), check=False)
        if done.returncode != 0:
            return ""
        return "".join(done.stdout.decode("latin-1").split("::/")[0].split())

    def free_bytes(self) -> int:
        """The bytes free on the floppy, as mdir counts them."""
        listing = _mtools("mdir", "-i", self.drive, "::/").stdout.decode("latin-1")
        found = re.search(r"([\d ,.]+) bytes free", listing)
        if not found:
            raise RuntimeError("mdir tells no free space:\n" + listing)
        return int(re.sub(r"\D", "", found.group(1)))


class HardDisk(Floppy):
    """A FreeDOS hard disk that boots C: with no floppy, made by
    ../shared/freedos/make_hdd.sh (beside the FreeDOS floppy) from a copy of
    the floppy: one FAT16 partition from sector 63, KERNEL.SYS,
    COMMAND.COM, FDCONFIG.SYS, FDAUTO.BAT and the folder FREEDOS\\BIN in
    its root. Its files go on and off with mtools as a floppy's do; a PC
    boots it from the first IDE disk."""

    offset = 63 * 512

    @classmethod
    def made(cls, path: str | os.PathLike) -> "HardDisk":
        path = Path(path)
        script = hard_disk_script()
        done = subprocess.run(["bash", str(script), str(image_path()), str(path)], capture_output=True,
                              timeout=120, env=_mtools_environment())
        if done.returncode != 0:
            raise RuntimeError(f"{script}: {done.stderr.decode('latin-1', 'replace').strip()}")
        return cls(path)


def hard_disk_script() -> Path:
    """make_hdd.sh: beside the FreeDOS floppy, else at ../shared/freedos."""
    beside = image_path().parent / "make_hdd.sh"
    return beside if beside.is_file() else (DEFAULT_IMAGE.parent / "make_hdd.sh").resolve()


def hard_disk_missing() -> str | None:
    """Why a FreeDOS hard disk cannot be made here, or None when it can."""
    why = missing()
    if why:
        return why
    if not hard_disk_script().is_file():
        return f"no {hard_disk_script()} (the FreeDOS hard disk's script)"
    if not Path("/usr/lib/syslinux/mbr/mbr.bin").is_file():
        return "/usr/lib/syslinux/mbr/mbr.bin is missing (Debian package syslinux-common)"
    for tool in ("mformat", "minfo"):
        if shutil.which(tool) is None:
            return f"{tool} is not installed (Debian package mtools)"
    return None


def crlf(lines: list[str] | tuple) -> bytes:
    """The lines as a DOS text file: CR LF after each, code page 437."""
    return "".join(line + "\r\n" for line in lines).encode("cp437")


def guide_autoexec(drive: str = "A:", after: list[str] | tuple = ()) -> bytes:
    """The start-up file of the user guide (docs/guide.md, the first
    ```bat block), its drive letter changed to `drive` and its line
    "REM ... the rest of the start-up" replaced by `after`; CR LF lines."""
    text = GUIDE.read_text(encoding="utf-8")
    found = re.search(r"```bat\n(.*?)```", text, re.S)
    if not found:
        raise RuntimeError(f"{GUIDE} has no start-up file")
    lines = []
    for line in found.group(1).splitlines():
        line = line.strip()
        if line.upper() == "C:":
            line = drive
        line = line.replace("C:\\", drive + "\\")
        if line.upper().startswith("REM ..."):
            lines.extend(after)
            continue
        lines.append(line)
    return crlf(lines)


def freedos_13_config(drive: str, menu_seconds: int) -> bytes:
    """A FreeDOS 1.3 installation's FDCONFIG.SYS, in its shape, on `drive`:
    lines for all choices behind "!", a boot menu whose default waits
    `menu_seconds` (FreeDOS waits five), the choices' lines behind their
    "1?" and "12?" prefixes, a shell that runs FDAUTO.BAT; CR LF lines."""
    lines = [
        "!LASTDRIVE=Z",
        "!BUFFERS=20",
        "!FILES=40",
        "!MENUCOLOR=7,0",
        "",
        f"MENUDEFAULT=1,{menu_seconds}",
        "MENU 1 - Load FreeDOS with its drivers",
        "MENU 2 - Load FreeDOS low with some drivers (Safe Mode)",
        "MENU 3 - Load FreeDOS without drivers (Emergency Mode)",
        "",
        "12?DOS=HIGH",
        "3?DOS=LOW",
        f"1?SHELL={drive}\\COMMAND.COM {drive}\\ /E:1024 /P={drive}\\FDAUTO.BAT",
        f"23?SHELL={drive}\\COMMAND.COM {drive}\\ /E:512 /P={drive}\\FDAUTO.BAT",
    ]
    return crlf(lines)


def guide_configuration(drive: str = "A:") -> list[str]:
    """The start-up configuration lines of the user guide (docs/guide.md,
    the first ```config block: SWITCHES=/N and the INSTALL line of the
    start program), its drive letter changed to `drive`."""
    text = GUIDE.read_text(encoding="utf-8")
    found = re.search(r"```config\n(.*?)```", text, re.S)
    if not found:
        raise RuntimeError(f"{GUIDE} has no start-up configuration")
    return [line.strip().replace("C:\\", drive + "\\") for line in found.group(1).splitlines() if line.strip()]


def installation(host_bin: Path, password: str = "geheim", **settings) -> dict[str, bytes]:
    """Vestrik.001-003 as vestrik-setup writes them (settings by option
    name, '_' for '-': lockout=1, banner_color=9)."""
    command = [str(Path(host_bin) / "vestrik-setup"), "--password-stdin"] + (["--empty-password"] if password == "" else [])
    for option, value in settings.items():
        command += [f"--{option.replace('_', '-')}", str(value)]
    with tempfile.TemporaryDirectory(prefix="vestrik-fd-setup-") as scratch:
        done = subprocess.run(command + ["--dir", scratch], input=(password + "\n").encode(),
                              capture_output=True, timeout=30)
        if done.returncode != 0:
            raise RuntimeError(f"vestrik-setup: {done.stderr.decode('utf-8', 'replace')}")
        return {p.name: p.read_bytes() for p in sorted(Path(scratch).iterdir())}


def lock_floppy(path: str | os.PathLike, dos_dir: Path, files: dict[str, bytes],
                after: list[str] | tuple = (), autoexec: bytes | None = None,
                directory: str = "VESTRIK", start: str = "batch") -> Floppy:
    """A floppy that boots into the lock: VESTRIK.COM, VSTART.COM and `files`
    in A:\\VESTRIK, and the start-up that runs it. With start="batch" the
    guide's older start-up file, with `after` as the rest of the start-up
    (or the start-up file `autoexec`); with start="install" the way the
    guide recommends: its configuration lines (SWITCHES=/N and
    INSTALL=A:\\VESTRIK\\VSTART.COM) in the floppy's CONFIG.SYS, and an
    AUTOEXEC.BAT of `after` alone (or `autoexec`)."""
    disk = Floppy.from_image(path)
    content = {f"{directory}/{name}": (Path(dos_dir) / name).read_bytes() for name in ("VESTRIK.COM", "VSTART.COM")}
    content.update({f"{directory}/{name}": data for name, data in files.items()})
    if start == "install":
        config = [line for line in (disk.read("CONFIG.SYS") or b"").decode("cp437").splitlines() if line.strip()]
        config += [line for line in guide_configuration("A:") if line.upper() not in {c.upper() for c in config}]
        content["CONFIG.SYS"] = crlf(config)
        content["AUTOEXEC.BAT"] = autoexec if autoexec is not None else crlf(["@ECHO OFF", *after])
    elif start == "batch":
        content["AUTOEXEC.BAT"] = autoexec if autoexec is not None else guide_autoexec("A:", after)
    else:
        raise ValueError(f"no start-up {start!r}")
    disk.put(content)
    return disk


class Cases:
    """What the cases of a FreeDOS script share: the two builds, a scratch
    folder (run_cases removes it) and image paths numbered for cases that
    run side by side."""

    def __init__(self, dos_dir: Path, host_bin: Path, prefix: str = "vestrik-fd-"):
        self.dos_dir = dos_dir
        self.host_bin = host_bin
        self.scratch = Path(tempfile.mkdtemp(prefix=prefix))
        self._n = 0
        self._lock = threading.Lock()

    def path(self, stem: str) -> Path:
        with self._lock:
            self._n += 1
            return self.scratch / f"{stem}{self._n}.img"


def run_cases(tests: list, make_context, what: str, need: str = "freedos") -> int:
    """The main of a script of FreeDOS cases: its options (--host-bin,
    --dos-dir, --jobs, the cases' names), a failure without the floppy,
    QEMU or mtools, the context make_context(dos_dir, host_bin) (its scratch
    folder removed at the end) and the cases side by side
    (checks.run_side_by_side). `need`: "freedos hard disk" for cases that
    boot the FreeDOS hard disk."""
    from harness.arguments import argument_parser
    from harness.checks import require, run_side_by_side
    parser = argument_parser(jobs=10)
    parser.add_argument("names", nargs="*")
    args = parser.parse_args()
    require(what, need)
    context = make_context(args.dos_dir, args.host_bin)
    try:
        return run_side_by_side(tests, context, args.names, args.jobs)
    finally:
        shutil.rmtree(context.scratch, ignore_errors=True)


# --- a hard disk C: ------------------------------------------------------------------

PARTITION_START = 63  # sectors: the partition as DOS's FDISK puts it
HARD_DISK_SECTORS = 200 * 1024 * 2  # a 200 MiB disk


def hard_disk(path: Path, files: dict[str, bytes], folder: str = "VESTRIK") -> str:
    """A raw disk with one FAT16 partition (drive C: of a PC booted from
    the floppy) holding `files` in `folder` (a name with '/' in a folder of
    it, made as needed); the mtools drive of that partition. Give it to
    PC(extra=hard_disk_option(path))."""
    with open(path, "wb") as disk:
        disk.truncate(HARD_DISK_SECTORS * 512)
        size = HARD_DISK_SECTORS - PARTITION_START
        entry = struct.pack("<B3sB3sII", 0x80, b"\xfe\xff\xff", 0x06, b"\xfe\xff\xff", PARTITION_START, size)
        disk.seek(446)
        disk.write(entry + bytes(48) + b"\x55\xaa")
    drive = f"{path}@@{PARTITION_START * 512}"
    env = _mtools_environment()
    subprocess.run(["mformat", "-i", drive, "-T", str(HARD_DISK_SECTORS - PARTITION_START), "-h", "16", "-s", "63",
                    "-H", str(PARTITION_START), "-v", "VESTRIK", "::"], check=True, env=env, capture_output=True)
    subprocess.run(["mmd", "-i", drive, "::/" + folder], check=True, env=env, capture_output=True)
    folders = sorted({"/".join(name.split("/")[:n]) for name in files for n in range(1, name.count("/") + 1)})
    for sub in folders:
        subprocess.run(["mmd", "-i", drive, f"::/{folder}/{sub.upper()}"], check=True, env=env, capture_output=True)
    with tempfile.TemporaryDirectory() as scratch:
        for n, (name, data) in enumerate(files.items()):
            source = Path(scratch) / str(n)
            source.write_bytes(data)
            subprocess.run(["mcopy", "-o", "-i", drive, str(source), f"::/{folder}/" + name.upper()],
                           check=True, env=env, capture_output=True)
    return drive


def hard_disk_option(path: Path) -> list[str]:
    """QEMU's option for the disk made by hard_disk: the first IDE disk."""
    return ["-drive", f"if=ide,index=0,format=raw,file={path}"]


def hard_disk_read(drive: str, name: str, folder: str = "VESTRIK") -> bytes | None:
    """A file of `folder` on the disk made by hard_disk, or None."""
    done = subprocess.run(["mtype", "-i", drive, f"::/{folder}/" + name.upper()], env=_mtools_environment(),
                          capture_output=True)
    return done.stdout if done.returncode == 0 else None


# --- the writes a hard disk took, in order ---------------------------------------------------

LOG_FLUSH = 1  # dm-log-writes' flag of a flush, as QEMU's blklogwrites writes it


def written_entries(log: Path) -> list[tuple[int, bytes, bool]]:
    """The entries of a log of PC(log_writes=...) (in 512-byte sectors):
    (byte offset, data, flush) for each write or flush in the order the
    disk took them; a log still being written is read up to its last whole
    entry."""
    data = Path(log).read_bytes()
    # The super block at its head is written only when QEMU closes the log,
    # which a power cut (SIGKILL) never lets it do: the entries stand alone.
    sector = 512
    entries: list[tuple[int, bytes, bool]] = []
    at = sector  # the entries follow the super block, each a header sector and its data
    while at + 32 <= len(data):
        first, count, flags, length = struct.unpack_from("<QQQQ", data, at)
        if count == 0 and flags == 0 and length == 0 and first == 0:
            break
        end = at + sector + count * sector
        if end > len(data):
            break
        entries.append((first * 512, data[at + sector:end], bool(flags & LOG_FLUSH)))
        at = end
    return entries


def disk_after(before: bytes, entries: list[tuple[int, bytes, bool]], count: int) -> bytes:
    """The disk `before` once its first `count` entries were written: what
    a power cut right after them leaves."""
    disk = bytearray(before)
    for offset, data, _ in entries[:count]:
        disk[offset:offset + len(data)] = data
    return bytes(disk)


def hard_disk_tree(drive: str, folder: str = "VESTRIK") -> dict[str, bytes]:
    """Every file under `folder` of the disk made by hard_disk, subfolders
    included, as Floppy.tree gives them."""
    return _tree(drive, folder)


# --- the keyboard -------------------------------------------------------------------------

_SHIFTED = {'!': "1", '@': "2", '#': "3", '$': "4", '%': "5", '^': "6", '&': "7", '*': "8",
            '(': "9", ')': "0", '_': "minus", '+': "equal", '{': "bracket_left",
            '}': "bracket_right", '|': "backslash", ':': "semicolon", '"': "apostrophe",
            '<': "comma", '>': "dot", '?': "slash", '~': "grave_accent"}
_PLAIN = {' ': "spc", '-': "minus", '=': "equal", '[': "bracket_left", ']': "bracket_right",
          '\\': "backslash", ';': "semicolon", "'": "apostrophe", ',': "comma", '.': "dot",
          '/': "slash", '`': "grave_accent", '\r': "ret", '\n': "ret", '\t': "tab", '\b': "backspace"}
_NAMED = {"Enter": ["ret"], "BS": ["backspace"], "Tab": ["tab"], "Esc": ["esc"],
          "Up": ["up"], "Down": ["down"], "Left": ["left"], "Right": ["right"],
          "Home": ["home"], "End": ["end"], "Ins": ["insert"], "Del": ["delete"],
          "PgUp": ["pgup"], "PgDn": ["pgdn"], "31": ["ctrl", "minus"],
          **{f"F{n}": [f"f{n}"] for n in range(1, 11)}}


def key_strokes(text: str) -> list[list[str]]:
    """The key combinations (QEMU key names) that type `text` on a US
    keyboard: characters, and named keys in angle brackets as the scenario
    files write them (<Enter>, <BS>, <Ctrl-C>, <F1>, <Up> ...)."""
    strokes: list[list[str]] = []
    i = 0
    while i < len(text):
        ch = text[i]
        if ch == "<" and ">" in text[i:]:
            name = text[i + 1:text.index(">", i)]
            i = text.index(">", i) + 1
            if name in _NAMED:
                strokes.append(list(_NAMED[name]))
            elif name.startswith("Ctrl-") and len(name) == 6 and name[5].isalpha():
                strokes.append(["ctrl", name[5].lower()])
            else:
                raise ValueError(f"no key <{name}> on the FreeDOS PC's keyboard")
            continue
        i += 1
        if ch.isascii() and ch.isalpha():
            strokes.append(["shift", ch.lower()] if ch.isupper() else [ch])
        elif ch.isascii() and ch.isdigit():
            strokes.append([ch])
        elif ch in _PLAIN:
            strokes.append([_PLAIN[ch]])
        elif ch in _SHIFTED:
            strokes.append(["shift", _SHIFTED[ch]])
        else:
            raise ValueError(f"{ch!r} cannot be typed on the FreeDOS PC's keyboard")
    return strokes


# --- the PC ------------------------------------------------------------------------------

def _past_the_disk_line(text: str) -> bool:
    """Whether the kernel got past its disk line: " - InitDisk" with what
    it found after it, or anything on a row below it."""
    rows = text.split("\n")
    at = next((i for i, row in enumerate(rows) if "InitDisk" in row), None)
    if at is None:
        return False
    after = rows[at][rows[at].index("InitDisk") + len("InitDisk"):]
    return after.strip() != "" or any(row.strip() for row in rows[at + 1:])


class QmpError(RuntimeError):
    pass


# A power-on whose kernel has not reached its disks after this long is
# switched off and on again, up to this many tries in all.
HUNG_BOOT_SECONDS = 20
HUNG_BOOT_TRIES = 3


class PC:
    """One FreeDOS PC in QEMU, from power-on (the constructor starts it)
    to power_off() or close().

    disk: the Floppy to boot; clock: the guest's local time at power-on
    ("YYYY-MM-DD hh:mm:ss"); write_protected: the floppy's tab from
    power-on; memory: MiB of RAM. `events` holds every QMP event as it
    came (dicts), `resets` counts the RESET events.

    instructions_clocked: the guest's clocks follow its instructions, not
    the host: a fixed 2**shift ns an instruction, the real-time clock and
    the interval timer run on that count, and a halted processor skips to
    its next timer (-icount shift=N,sleep=off, -rtc clock=vm). The same
    floppy, booted at the same clock, then runs the same way every time,
    however busy the host is; keys typed and QMP reads still come at the
    host's pace."""

    def __init__(self, disk: Floppy, clock: str = "1996-06-05 08:05:00",
                 write_protected: bool = False, memory: int = 16, extra: list[str] | tuple = (),
                 instructions_clocked: int | None = None, log_writes: Path | None = None):
        self.disk = disk
        # A HardDisk's writes logged in order into this file (QEMU's
        # blklogwrites; see written_entries and disk_after).
        self.log_writes = log_writes
        self.clock = clock
        self.write_protected = write_protected
        rtc = "base=" + clock.replace(" ", "T")
        timing: list[str] = []
        if instructions_clocked is not None:
            rtc += ",clock=vm"
            timing = ["-icount", f"shift={instructions_clocked},sleep=off"]
        self.scratch = Path(tempfile.mkdtemp(prefix="vestrik-fd-"))
        self.socket_path = self.scratch / "qmp"
        self.events: list[dict] = []
        self._replies: list[dict] = []
        self._lock = threading.Condition()
        self._buffer = b""
        self.command_line = [QEMU, "-display", "none", "-nodefaults", "-vga", "std", "-m", str(memory),
                             "-machine", "pc,accel=tcg", "-rtc", rtc, *timing,
                             *self._disk_options(write_protected),
                             "-boot", "c" if isinstance(disk, HardDisk) else "a",
                             "-qmp", f"unix:{self.socket_path},server=on,wait=off", *extra]
        # Power-ons the kernel hung in before it reached the disks (below).
        self.hung_boots = 0
        for attempt in range(1, HUNG_BOOT_TRIES + 1):
            self._power_on()
            if attempt == HUNG_BOOT_TRIES or not self._hangs_before_the_disks():
                break  # the last try is kept, hung or not: the test's own wait then fails
            self.hung_boots += 1
            print(f"note: the FreeDOS kernel hung before its disks {HUNG_BOOT_SECONDS} s after power-on "
                  f"({self.disk.path.name}); switched on again", file=sys.stderr, flush=True)
            self._kill()

    def _power_on(self) -> None:
        self.events.clear()
        self._replies.clear()
        self._buffer = b""
        self.started = time.monotonic()
        self._disk_at_power_on = self.disk.path.read_bytes()
        self.process = subprocess.Popen(self.command_line, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, start_new_session=True)
        self._connect()

    def _hangs_before_the_disks(self) -> bool:
        """On a busy host the kernel now and then hangs after its banner,
        before or inside its disk line (" - InitDisk" and what it found),
        which comes 0.3 s after
        power-on here; nothing of the floppy's start-up has run then, and
        nothing was written. True when the screen still shows the BIOS's
        boot line without the disk line, unchanged for HUNG_BOOT_SECONDS,
        and the floppy is as it was at power-on (the lock clears the screen
        and writes its log, so any start-up after the kernel ends the wait;
        a kernel slowed down by a busy host changes the screen meanwhile)."""
        deadline = time.monotonic() + HUNG_BOOT_SECONDS
        booting = False
        last = None
        while True:
            try:
                text = self.screen().text()
            except QmpError:
                return False  # QEMU quit (a reset with -no-reboot)
            if (_past_the_disk_line(text)) or (booting and "Booting from" not in text):
                return False
            if not self.alive() or self.resets:
                return False
            booting = booting or "Booting from" in text
            if text != last:
                last = text
                deadline = time.monotonic() + HUNG_BOOT_SECONDS
            elif time.monotonic() >= deadline:
                return self.disk.path.read_bytes() == self._disk_at_power_on
            time.sleep(0.05)

    def _disk_options(self, read_only: bool) -> list[str]:
        if isinstance(self.disk, HardDisk) and self.log_writes is not None:
            Path(self.log_writes).write_bytes(b"")
            return ["-blockdev", f"driver=file,filename={self.disk.path},node-name=image",
                    "-blockdev", f"driver=file,filename={self.log_writes},node-name=log",
                    "-blockdev", "driver=blklogwrites,file=image,log=log,log-sector-size=512,node-name=logged",
                    "-blockdev", "driver=raw,file=logged,node-name=disk",
                    "-device", "ide-hd,drive=disk,bus=ide.0"]
        if isinstance(self.disk, HardDisk):
            return ["-drive", f"if=ide,index=0,format=raw,file={self.disk.path}"]
        return ["-drive", self._drive(read_only)]

    def _drive(self, read_only: bool) -> str:
        return (f"if=floppy,index=0,format=raw,file={self.disk.path}"
                + (",readonly=on" if read_only else ""))

    # QMP -------------------------------------------------------------------------

    def _connect(self) -> None:
        deadline = time.monotonic() + 20
        while True:
            try:
                self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                self.sock.connect(str(self.socket_path))
                break
            except OSError:
                self.sock.close()
                if self.process.poll() is not None or time.monotonic() > deadline:
                    output = self.process.stdout.read().decode("latin-1", "replace") if self.process.stdout else ""
                    raise QmpError(f"QEMU did not start: {output.strip()}")
                time.sleep(0.01)
        self._reader = threading.Thread(target=self._read_messages, daemon=True)
        self._reader.start()
        self.command("qmp_capabilities")

    def _read_messages(self) -> None:
        while True:
            try:
                data = self.sock.recv(65536)
            except OSError:
                data = b""
            with self._lock:
                if not data:
                    self._replies.append({"closed": True})
                    self._lock.notify_all()
                    return
                self._buffer += data
                while b"\n" in self._buffer:
                    line, self._buffer = self._buffer.split(b"\n", 1)
                    if not line.strip():
                        continue
                    message = json.loads(line)
                    if "event" in message:
                        message["seconds"] = time.monotonic() - self.started
                        self.events.append(message)
                    elif "QMP" not in message:
                        self._replies.append(message)
                self._lock.notify_all()

    def command(self, name: str, **arguments) -> object:
        """One QMP command; its "return", or QmpError."""
        message = {"execute": name}
        if arguments:
            message["arguments"] = arguments
        with self._lock:
            self._replies.clear()
            try:
                self.sock.sendall(json.dumps(message).encode() + b"\n")
            except OSError as e:  # QEMU quit (a reset with -no-reboot) since the last command
                raise QmpError(f"{name}: QEMU has ended") from e
            deadline = time.monotonic() + 20
            while not self._replies:
                if not self._lock.wait(timeout=max(0.0, deadline - time.monotonic())):
                    raise QmpError(f"{name}: no answer")
            reply = self._replies.pop(0)
        if "closed" in reply:
            raise QmpError(f"{name}: QEMU has ended")
        if "error" in reply:
            raise QmpError(f"{name}: {reply['error'].get('desc')}")
        return reply.get("return")

    def monitor(self, line: str) -> str:
        return str(self.command("human-monitor-command", **{"command-line": line}))

    # the machine -------------------------------------------------------------------

    @property
    def resets(self) -> int:
        with self._lock:
            return sum(1 for e in self.events if e.get("event") == "RESET")

    def reset_times(self) -> list[float]:
        """Seconds since power-on of each RESET event (doubles within 0.5 s
        counted once)."""
        with self._lock:
            times = [e["seconds"] for e in self.events if e.get("event") == "RESET"]
        out: list[float] = []
        for t in times:
            if not out or t - out[-1] > 0.5:
                out.append(t)
        return out

    def alive(self) -> bool:
        return self.process.poll() is None

    def memory(self, address: int, size: int) -> bytes:
        """Bytes of the guest's physical memory."""
        target = self.scratch / "mem.bin"
        self.command("pmemsave", val=address, size=size, filename=str(target))
        return target.read_bytes()

    def screen(self) -> Screen:
        """The text screen of page 0 as the guest's video memory holds it
        (B800:0000, or B000:0000 in mode 7), with the BIOS's cursor; the
        first 80x25 cells."""
        bios = self.memory(0x449, 0x10)
        mode = bios[0]
        cells = self.memory(0xB0000 if mode == 7 else 0xB8000, 4000)
        return Screen(cells, (bios[0x450 - 0x449] + 1, bios[0x451 - 0x449] + 1))

    def video_mode(self) -> int:
        return self.memory(0x449, 1)[0]

    def wait_for(self, condition, timeout: float = 30, poll: float = 0.05) -> Screen:
        """Reads the screen until condition(screen) holds; TimeoutError
        (with the last screen) when it does not within `timeout` s."""
        deadline = time.monotonic() + timeout
        while True:
            screen = self.screen()
            if condition(screen):
                return screen
            if time.monotonic() > deadline:
                raise TimeoutError("the screen did not come:\n" + screen.text())
            if not self.alive():
                raise QmpError("QEMU has ended")
            time.sleep(poll)

    def wait_for_text(self, text: str, timeout: float = 30, row: int | None = None) -> Screen:
        """Until the screen shows `text` (anywhere, also wrapped from one row
        to the next; or within `row`)."""
        if row is None:
            return self.wait_for(lambda s: shows(s, text), timeout)
        return self.wait_for(lambda s: text in s.row_text(row), timeout)

    def bios_ticks(self) -> int:
        """The BIOS's tick count (0040:006C, 18.2 a second since midnight),
        which only the guest's own timer interrupt moves on."""
        return int.from_bytes(self.memory(0x46C, 4), "little")

    def let_run(self, seconds: float, timeout: float = 120) -> int:
        """Until the guest has run `seconds` of its own time, judged by its
        BIOS ticks, however slowly the host lets it run (at most `timeout`
        seconds of the host's). What a check that nothing happened waits
        for: a guest that got no time to act would otherwise pass it. The
        ticks counted."""
        wanted = max(1, round(seconds * TICKS_PER_SECOND))
        last = self.bios_ticks()
        counted = 0
        deadline = time.monotonic() + timeout
        while counted < wanted:
            if time.monotonic() > deadline:
                raise TimeoutError(f"the guest ran {counted} of {wanted} BIOS ticks in {timeout:.0f} s")
            time.sleep(0.05)
            now = self.bios_ticks()
            # Midnight starts the count again at 0; a reset starts it anew.
            counted += now - last if now >= last else now
            last = now
        return counted

    def wait_for_resets(self, count: int, timeout: float = 30) -> int:
        """Until `count` resets have come; the number that came."""
        deadline = time.monotonic() + timeout
        while len(self.reset_times()) < count:
            if time.monotonic() > deadline:
                raise TimeoutError(f"{len(self.reset_times())} resets, not {count}")
            time.sleep(0.05)
        return len(self.reset_times())

    def log_in(self, password: str, then: str) -> Screen:
        """The right password typed at the lock's first prompt, Enter at
        its review of an empty journal; the screen once `then` shows."""
        self.wait_for_text("Paßwort:", row=12)
        self.type(password + "<Enter>")
        self.wait_for_text("Keine Eintragungen im Logbuch.")
        self.type("<Enter>")
        return self.wait_for_text(then)

    def type(self, text: str, gap: float = 0.06) -> None:
        """Types `text` (see key_strokes) key by key."""
        for stroke in key_strokes(text):
            self.press(*stroke)
            key_pause(gap)

    def press_repeatedly(self, keys: list[str], every: float, times: int) -> None:
        """Presses `keys` `times` times, `every` seconds apart (a key held
        down or hammered from power-on)."""
        for _ in range(times):
            self.press(*keys)
            key_pause(every)

    def press(self, *keys: str) -> None:
        """One key combination, by QEMU key names: press("ctrl", "c")."""
        self.command("send-key", keys=[{"type": "qcode", "data": k} for k in keys], **{"hold-time": 30})

    def ctrl_alt_del(self) -> None:
        self.press("ctrl", "alt", "delete")

    def reset_button(self) -> None:
        self.command("system_reset")

    def write_protect(self, protected: bool = True) -> None:
        """Moves the floppy's write-protect tab while the PC runs (the
        medium is changed for the same image, read-only or read-write)."""
        self.command("blockdev-change-medium", id=self._floppy_device(), filename=str(self.disk.path),
                     format="raw", **{"read-only-mode": "read-only" if protected else "read-write"})
        self.write_protected = protected

    def _floppy_device(self) -> str:
        for block in self.command("query-block") or []:
            if block.get("device") == "floppy0" or "floppy" in str(block.get("qdev", "")):
                return block.get("qdev") or block["device"]
        raise QmpError("no floppy drive")

    def pause(self) -> None:
        """Stops the guest's processor and clocks where it is (QMP stop):
        what is read afterwards is the state a power cut now would meet."""
        self.command("stop")

    def _kill(self) -> None:
        if self.alive():
            os.killpg(self.process.pid, signal.SIGKILL)
        self.process.wait()
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
            self.sock.close()
        except OSError:
            pass
        if getattr(self, "_reader", None) is not None:
            self._reader.join(timeout=5)
        self.socket_path.unlink(missing_ok=True)

    def power_off(self) -> None:
        """The power switch: QEMU is killed at once, nothing is flushed by
        the guest."""
        self._kill()
        self._close()

    def close(self) -> None:
        """Ends QEMU (as power_off: the guest is not asked)."""
        self.power_off()

    def _close(self) -> None:
        try:
            self.sock.close()
        except OSError:
            pass
        shutil.rmtree(self.scratch, ignore_errors=True)

    def __enter__(self) -> "PC":
        return self

    def __exit__(self, *exc) -> None:
        self.close()


def key_pause(seconds: float) -> None:
    """The pause between two keys a typist makes: the pace at which keys
    reach the guest's keyboard, in the host's time (no wait for the guest:
    what it did with them is waited for on its screen or with
    PC.let_run)."""
    time.sleep(seconds)


def guest_seconds(screen_clock: str) -> int:
    """'hh:mm:ss' as seconds since midnight."""
    h, m, s = (int(x) for x in screen_clock.split(":"))
    return h * 3600 + m * 60 + s


def shows(screen: Screen, text: str) -> bool:
    """The screen shows `text`, also where it wraps from one row to the next."""
    return text in "".join(screen.row_text(r) for r in range(1, 26))


# --- a demo floppy from the shell -------------------------------------------------------------

def _demo(argv: list[str]) -> int:
    from harness.arguments import argument_parser

    parser = argument_parser("Writes a FreeDOS demo floppy with Vestrik on it.")
    parser.add_argument("--boot", action="store_true", help="boot it in a QEMU window afterwards")
    parser.add_argument("output")
    args = parser.parse_args(argv)
    why = missing()
    if why:
        print(why)
        return 1
    dos_dir, host_bin = args.dos_dir, args.host_bin
    with tempfile.TemporaryDirectory(prefix="vestrik-fd-demo-") as scratch:
        subprocess.run([str(host_bin / "vestrik-setup"), "--dir", scratch, "--password-stdin",
                        "--lockout", "1"], input=b"vestrik\n", check=True, capture_output=True)
        files = {f"VESTRIK/{p.name}": p.read_bytes() for p in Path(scratch).iterdir()}
    for program in ("VESTRIK.COM", "VSETUP.COM"):
        files[f"VESTRIK/{program}"] = (dos_dir / program).read_bytes()
    files["AUTOEXEC.BAT"] = guide_autoexec("A:", ["ECHO Vestrik: Zugang gewaehrt."])
    disk = Floppy.from_image(args.output)
    disk.put(files)
    print(f"{args.output}: the FreeDOS floppy with Vestrik (password: vestrik)")
    if args.boot:
        subprocess.run([QEMU, "-m", "16", "-drive", f"if=floppy,format=raw,file={args.output}", "-boot", "a"])
    return 0


if __name__ == "__main__":
    sys.exit(_demo(sys.argv[1:]))
