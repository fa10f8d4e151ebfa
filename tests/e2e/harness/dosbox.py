"""Runs DOS programs in DOSBox, headless, for the end-to-end tests.

    from harness.dosbox import run_dos
    result = run_dos(dos_dir / "VESTRIK.COM",
                     files={"VESTRIK.001": b"...", "SUB/VESTRIK.002": b"..."},
                     keys=b"geheim\\r", clock="1996-06-05 08:05:00")
    result.errorlevel      # 0..255, or None (restart, time-out)
    result.restarted       # the program jumped to the reset entry F000:FFF0
    result.keys_exhausted  # VESTRIK.COM read past the end of the key file
    result.files           # {"VESTRIK.001": b"...", "SUB/X": b"..."} after the run
    result.file("Logbuch.log")  # the same, names compared without case
    result.screen          # the text screen when the program ended (Screen)
    result.output          # what DOSBox printed

How a run goes: the files are written into a scratch folder that DOSBox
mounts as drive C: (the current directory of the program, holding only
the test's files); the program, the key file and the harness's own files
lie on drive D:. The program runs as `D:\\PROG.COM ARGS < D:\\KEYS.TXT`, so
INT 21h reads the keys from the file. Afterwards the batch records
ERRORLEVEL (one `IF ERRORLEVEL n` line per value) and SCRDUMP.COM writes the
text screen and the cursor to a file; then DOSBox ends. A jump to the
processor's reset entry makes DOSBox print "Reboot requested, quitting now."
and quit at once: the result says restarted and has no errorlevel and no
screen. The emulated clock runs at real speed; `clock` starts it at the given
local time through faketime. A run that does not end within `timeout`
seconds is killed and reported as timed out. The scratch folder is removed
afterwards.

When the harness runs as root, DOSBox runs as the user nobody, so that file
permissions count as they do for everyone else (a file without write
permission cannot be opened for writing: DOS error 5).

VESTRIK.COM reading its keys from a redirected file ends with ERRORLEVEL 254
when the file has no more (keys_exhausted): no key can come any more, and
the run ends at once instead of at the time-out.

DOSBox 0.74 facts the tests live with: its BIOS tick count does not start
again at midnight, so the DOS time reads 24:00 and on, and the date stays
(keep clocks away from midnight); files it creates get names in capitals
(LOGBUCH.LOG); its own autoexec has little room, hence the batch file.
"""

from __future__ import annotations

import os
import pwd
import shutil
import signal
import subprocess
import tempfile
import time
from dataclasses import dataclass, field
from pathlib import Path

from harness.faketime import faketime_available, faketime_environment
from harness.screens import Screen

REBOOT_TEXT = "Reboot requested, quitting now."
KEYS_EXHAUSTED = 254  # VESTRIK.COM's exit status when the key file has ended

_HARNESS_FILES = ("KEYS.TXT", "EL.TXT", "SCREEN.BIN")


def read_screen_file(data: bytes) -> Screen | None:
    """SCRDUMP.COM's file: 4000 bytes of cells, then the cursor as column
    and row bytes (0-based), then the video mode, its columns and rows."""
    if len(data) < 4002:
        return None
    video = (data[4002], data[4003], data[4004]) if len(data) >= 4005 else None
    return Screen(data[:4000], (data[4000] + 1, data[4001] + 1), video)


# --- a run -------------------------------------------------------------------------


@dataclass
class DosResult:
    errorlevel: int | None
    restarted: bool
    timed_out: bool
    files: dict[str, bytes]
    screen: Screen | None
    output: str
    seconds: float
    keys_exhausted: bool = False
    notes: list[str] = field(default_factory=list)
    # When each file of a folder drive C: was last written, in seconds after
    # DOSBox was started (host clock; the benchmarks' timelines).
    times: dict[str, float] = field(default_factory=dict)

    def file(self, name: str) -> bytes | None:
        """A file of drive C: after the run, its name (and path, with '/')
        compared without regard to letter case."""
        wanted = name.replace("\\", "/").upper()
        for key, data in self.files.items():
            if key.upper() == wanted:
                return data
        return None

    def describe(self) -> str:
        how = (
            "timed out" if self.timed_out
            else "restarted" if self.restarted
            else f"errorlevel {self.errorlevel}"
        )
        return f"{how} after {self.seconds:.1f} s; files {sorted(self.files)}"


def _config(c_dir: Path, d_dir: Path, cycles: str, memsize: int, machine: str = "svga_s3",
            c_image: Path | None = None) -> str:
    lines = [
        "[sdl]",
        "fullscreen=false",
        "output=surface",
        "autolock=false",
        "[dosbox]",
        f"machine={machine}",
        f"memsize={memsize}",
        "[render]",
        "frameskip=10",
        "[cpu]",
        "core=normal",
        "cputype=auto",
        f"cycles={cycles}",
        "[mixer]",
        "nosound=true",
        "[speaker]",
        "pcspeaker=false",
        "tandy=off",
        "disney=false",
        "[sblaster]",
        "sbtype=none",
        "[gus]",
        "gus=false",
        "[midi]",
        "mpu401=none",
        "mididevice=none",
        "[joystick]",
        "joysticktype=none",
        "[serial]",
        "serial1=disabled",
        "serial2=disabled",
        "serial3=disabled",
        "serial4=disabled",
        "[dos]",
        "xms=true",
        "ems=false",
        "umb=false",
        "keyboardlayout=none",
        "[autoexec]",
        "@echo off",
        f'imgmount c "{c_image}" -t floppy' if c_image else f'mount c "{c_dir}"',
        f'mount d "{d_dir}"',
        "c:",
        "cd \\",
        # DOSBox's own autoexec has little room: the run is a batch file.
        "call d:\\RUN.BAT",
        "exit",
    ]
    return "\n".join(lines) + "\n"


def _batch(program: str, args: str, env: dict[str, str] | None, keys: bool, before: list[str],
           after: list[str]) -> str:
    lines = ["@echo off"]
    for name, value in (env or {}).items():
        lines.append(f"set {name}={value}")
    lines.extend(before)
    command = f"d:\\{program}"
    if args:
        command += " " + args
    if keys:
        command += " < d:\\KEYS.TXT"
    lines.append(command)
    # Every IF line opens its redirection whether or not the condition
    # holds, so each appends: the file ends up with 0 .. ERRORLEVEL.
    for n in range(256):
        lines.append(f"if errorlevel {n} echo {n} >>d:\\EL.TXT")
    lines.extend(after)
    lines.append("d:\\SCRDUMP.COM d:\\SCREEN.BIN")
    return "\r\n".join(lines) + "\r\n"


def drop_privileges_kwargs() -> dict:
    if os.geteuid() != 0:
        return {}
    try:
        nobody = pwd.getpwnam("nobody")
    except KeyError:
        return {}
    return {"user": nobody.pw_uid, "group": nobody.pw_gid, "extra_groups": []}


def chown_tree(root: Path, uid: int, gid: int) -> None:
    os.chown(root, uid, gid)
    for base, dirs, files in os.walk(root):
        for name in dirs + files:
            os.chown(os.path.join(base, name), uid, gid)


def _collect(c_dir: Path) -> dict[str, bytes]:
    files: dict[str, bytes] = {}
    for base, _dirs, names in os.walk(c_dir):
        for name in names:
            path = Path(base) / name
            files[path.relative_to(c_dir).as_posix()] = path.read_bytes()
    return files


def _times(c_dir: Path, since: float) -> dict[str, float]:
    return {path.relative_to(c_dir).as_posix(): path.stat().st_mtime - since
            for path in c_dir.rglob("*") if path.is_file()}


def run_dos(program: str | os.PathLike, files: dict[str, bytes] | None = None,
            keys: bytes | None = b"", clock: str | None = None, timeout: float = 60,
            env: dict[str, str] | None = None, args: str = "",
            read_only: tuple[str, ...] | list[str] = (), directories: tuple[str, ...] | list[str] = (),
            cycles: str = "max", memsize: int = 4, before: list[str] | tuple = (),
            after: list[str] | tuple = (), extra_files: dict[str, bytes] | None = None, machine: str = "svga_s3",
            c_image: str | os.PathLike | None = None) -> DosResult:
    """Runs one DOS program in DOSBox (see the module's description).

    files: name -> bytes on drive C: ('/' for subdirectories); read_only:
    names of those files to be write-protected; directories: extra empty
    folders on C:; keys: the bytes of the redirected standard input (None:
    no redirection, the keyboard); clock: local start time "YYYY-MM-DD
    hh:mm:ss" (needs faketime); env: SET lines before the program; args: its
    command line; before, after: batch lines run before it and after it (before the screen
    is taken); extra_files: further
    files (name -> bytes) for drive D:, beside the program; machine: the
    emulated PC (DOSBox's machine= value: svga_s3, vgaonly, ega, cga,
    hercules ...); c_image: a 1.44 MB FAT floppy image that is drive C:
    instead of a folder (DOSBox's own FAT code, with the files' attributes
    as the image holds them); the image is changed in place and `files`,
    `read_only` and `directories` must then be empty (put them on the image)."""
    program = Path(program)
    if not program.is_file():
        raise FileNotFoundError(f"{program} is not built")
    scrdump = program.parent / "SCRDUMP.COM"
    if not scrdump.is_file():
        raise FileNotFoundError(f"{scrdump} is not built")
    if clock is not None and not faketime_available():
        raise RuntimeError("faketime is not installed; it is needed to set the DOS clock")

    scratch = Path(tempfile.mkdtemp(prefix="vestrik-dosbox-"))
    try:
        c_dir = scratch / "c"
        d_dir = scratch / "d"
        c_dir.mkdir()
        d_dir.mkdir()
        for name in directories:
            (c_dir / name).mkdir(parents=True, exist_ok=True)
        for name, data in (files or {}).items():
            path = c_dir / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(data)
        dos_name = program.name.upper()
        shutil.copyfile(program, d_dir / dos_name)
        shutil.copyfile(scrdump, d_dir / "SCRDUMP.COM")
        for name, data in (extra_files or {}).items():
            (d_dir / name).write_bytes(data)
        if keys is not None:
            (d_dir / "KEYS.TXT").write_bytes(keys)
        conf = scratch / "run.conf"
        image = None
        if c_image is not None:
            if files or read_only or directories:
                raise ValueError("with c_image, the files of drive C: belong on the image")
            image = scratch / "c.img"
            shutil.copyfile(c_image, image)
        conf.write_text(_config(c_dir, d_dir, cycles, memsize, machine, image))
        batch = _batch(dos_name, args, env, keys is not None, list(before), list(after))
        (d_dir / "RUN.BAT").write_bytes(batch.encode("latin-1"))

        privileges = drop_privileges_kwargs()
        if privileges:
            chown_tree(scratch, privileges["user"], privileges["group"])
        for name in read_only:
            os.chmod(c_dir / name, 0o444)

        environment = dict(os.environ)
        environment.update({
            "SDL_VIDEODRIVER": "dummy",
            "SDL_AUDIODRIVER": "dummy",
            "HOME": str(scratch),
            "TZ": "UTC",
        })
        command = ["dosbox", "-conf", str(conf), "-exit"]
        if clock is not None:
            # "@" lets the clock run on from the given time; the monotonic
            # clock (DOSBox's pacing) stays the real one.
            environment.update(faketime_environment(f"@{clock}", real_monotonic=True))

        levels = d_dir / "EL.TXT"
        started = time.monotonic()
        launched = time.time()
        process = subprocess.Popen(command, cwd=scratch, env=environment, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                   start_new_session=True, **privileges)
        timed_out = False
        try:
            output, _ = process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            timed_out = True
            os.killpg(process.pid, signal.SIGKILL)
            output, _ = process.communicate()
        seconds = time.monotonic() - started
        if image is not None:
            shutil.copyfile(image, c_image)
        text = output.decode("latin-1", "replace")

        restarted = REBOOT_TEXT in text
        errorlevel = None
        if levels.is_file():
            numbers = [int(w) for w in levels.read_text("latin-1").split() if w.isdigit()]
            if numbers:
                errorlevel = max(numbers)
        screen = None
        screen_file = d_dir / "SCREEN.BIN"
        if screen_file.is_file():
            screen = read_screen_file(screen_file.read_bytes())
        return DosResult(
            errorlevel=errorlevel,
            restarted=restarted,
            timed_out=timed_out,
            files=_collect(c_dir),
            screen=screen,
            output=text,
            seconds=seconds,
            keys_exhausted=errorlevel == KEYS_EXHAUSTED and program.name.upper() == "VESTRIK.COM",
            times=_times(c_dir, launched),
        )
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
