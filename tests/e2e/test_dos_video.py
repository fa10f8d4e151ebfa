"""The lock on the video adapters and in the video modes a PC may have:
VESTRIK.COM runs in DOSBox under the screen recorder (SCREC.COM, which
reads the text memory of the mode in use: B800:0000, or B000:0000 in mode
7) on each emulated adapter, and from modes other than 80x25 text that a
program before it may have left (set by VIDMODE.COM).

The runs: a granted one (a wrong password, the right one, the review of
the two journal lines); on each adapter also a denied one (three wrong
passwords, the blinking denial, no lockout time, the restart notice, the
restart) and one with a lockout pending at start (the countdown in the red
box; DOSBox is ended after its first seconds).

- Colour adapters (VGA, VGA only, EGA, CGA) and the start from 40x25,
  80x43, 80x50, graphics modes 12h and 13h: every screen recorded at a key
  read, and the denial, box and restart screens, are the VGA run's, byte
  for byte, and the lock ends in 80x25 colour text (mode 3).
- A monochrome adapter (Hercules; and mode 7 on a VGA): the same screens,
  character for character, in text mode 7 at B000, with only the
  attributes such an adapter shows (normal, bright, reverse, hidden, and
  their blinking forms), so that everything readable on the colour screen
  is readable there: text on black stays light on dark, every bar and box
  on a coloured background (title line, review header, red box, denial
  text) is reverse video, black on black stays black, blink stays blink.
- The FreeDOS PC (QEMU's VGA, when the FreeDOS boot floppy is there): the
  start-up file sets 80x50, graphics mode 12h or mode 7 before the lock;
  the prompt screen must be the DOSBox VGA run's (readable in monochrome
  for mode 7), in 80x25 text of the mode the lock keeps.
"""

from __future__ import annotations

import tempfile
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

from harness import dosbox
from harness import freedos
from harness import screens
from harness.arguments import parse_arguments
from harness.checks import Checks
from harness.checks import require

CLOCK = "1996-06-05 08:05:00"
JOURNAL = b" Dienstag der 4.6.1996 um 17:29 Uhr     \r\n"
PENDING_ONE_MINUTE = bytes.fromhex("023031023031")
GRANTED_KEYS = b"falsch\rgeheim\r\r"
DENIED_KEYS = b"eins\rzwei\rdrei\r"
DENIAL = "» ZUGRIFF VERWEIGERT «"
BOX = "Verbleibende Zeit 0:5"
NOTICE = "Sekunden neu gestartet."
BOX_SECONDS = 20  # the box run is ended then: its first seconds are enough

# The attributes of a monochrome adapter: hidden, normal, bright, reverse,
# and the blinking ones.
MONOCHROME = {0x00, 0x07, 0x0F, 0x70, 0x87, 0x8F, 0xF0}


class Start:
    """One way the lock is started: the emulated adapter, the mode a
    program left before it (VIDMODE.COM's arguments, or none), the mode
    that start-up state really is (checked first), and the text mode the
    lock must show itself in."""

    def __init__(self, name: str, machine: str, vidmode: str | None, before: tuple[int, int, int] | None,
                 mode: int):
        self.name, self.machine, self.vidmode, self.before, self.mode = name, machine, vidmode, before, mode

    @property
    def monochrome(self) -> bool:
        return self.mode == 7


REFERENCE = Start("VGA", "svga_s3", None, None, 3)
STARTS = [
    Start("VGA only", "vgaonly", None, None, 3),
    Start("EGA", "ega", None, None, 3),
    Start("CGA", "cga", None, None, 3),
    Start("Hercules", "hercules", None, None, 7),
    Start("VGA from 40x25", "svga_s3", "1", (1, 40, 25), 3),
    Start("VGA from 80x50", "vgaonly", "3 50", (3, 80, 50), 3),
    Start("EGA from 80x43", "ega", "3 43", (3, 80, 43), 3),
    Start("VGA from graphics 13h", "vgaonly", "13", (0x13, 40, 25), 3),
    Start("VGA from graphics 12h", "vgaonly", "12", (0x12, 80, 30), 3),
    Start("VGA from monochrome text (mode 7)", "vgaonly", "7", (7, 80, 25), 7),
]


class Run:
    def __init__(self, result: dosbox.DosResult):
        self.result = result
        dumps = sorted((screens.screen_from_dump(data) for name, data in result.files.items()
                        if name.upper().startswith("SCREC/") and len(data) == screens.DUMP_BYTES),
                       key=lambda d: d[2])
        self.keys = [s for s, kind, _ in dumps if kind == "K"]
        self.screens = [s for s, _, _ in dumps]

    def first(self, text: str) -> screens.Screen | None:
        return next((s for s in self.screens if text in s.text()), None)


def run(dos_dir: Path, start: Start, installation: dict[str, bytes], keys: bytes, timeout: float = 120) -> Run:
    before = [f"d:\\VIDMODE.COM {start.vidmode}"] if start.vidmode else []
    result = dosbox.run_dos(dos_dir / "SCREC.COM", files=installation, keys=keys, timeout=timeout, clock=CLOCK,
                            args="C:\\SCREC D:\\VESTRIK.COM", machine=start.machine, before=before,
                            extra_files={name: (dos_dir / name).read_bytes() for name in ("VESTRIK.COM", "VIDMODE.COM")})
    return Run(result)


def cell_differences(reference: screens.Screen, shown: screens.Screen, monochrome: bool) -> list[str]:
    """What keeps `shown` from being the reference screen (monochrome: the
    same characters in readable monochrome attributes)."""
    out = []
    for i in range(0, screens.SCREEN_BYTES, 2):
        char, colour = reference.cells[i], reference.cells[i + 1]
        got_char, got = shown.cells[i], shown.cells[i + 1]
        where = f"({i // 2 % 80 + 1},{i // 160 + 1})"
        if got_char != char:
            out.append(f"{where}: character {got_char:02x}, not {char:02x}")
        elif not monochrome:
            if got != colour:
                out.append(f"{where}: attribute {got:02x}, not {colour:02x}")
        else:
            foreground, background, blink = colour & 0x0F, colour >> 4 & 0x07, colour & 0x80
            if got not in MONOCHROME:
                out.append(f"{where}: {got:02x} is no monochrome attribute")
            elif background != 0 and got & 0x7F != 0x70:
                out.append(f"{where}: {colour:02x} (a coloured background) shown as {got:02x}, not reverse")
            elif background == 0 and foreground != 0 and got & 0x7F not in (0x07, 0x0F):
                out.append(f"{where}: {colour:02x} (text on black) shown as {got:02x}, not light on dark")
            elif background == 0 and foreground == 0 and got != 0x00:
                out.append(f"{where}: {colour:02x} (black on black) shown as {got:02x}, not hidden")
            elif got != 0 and got & 0x80 != blink:
                out.append(f"{where}: {colour:02x} shown as {got:02x}: blink not kept")
        if len(out) == 8:
            break
    if shown.cursor != reference.cursor:
        out.append(f"cursor {shown.cursor}, not {reference.cursor}")
    return out


def compare(checks: Checks, what: str, reference: screens.Screen | None, shown: screens.Screen | None,
            monochrome: bool) -> None:
    if reference is None or shown is None:
        checks.check(what, False, "no such screen " + ("in the VGA run" if reference is None else "recorded"))
        return
    differences = cell_differences(reference, shown, monochrome)
    checks.check(what, not differences, "\n     ".join(differences) + "\n" + shown.text())


def ending(result: dosbox.DosResult) -> str:
    return ("timed out" if result.timed_out else "restarted" if result.restarted
            else f"errorlevel {result.errorlevel}") + f" after {result.seconds:.1f} s"


def check_start(checks: Checks, dos_dir: Path, start: Start, reference: dict[str, Run], runs: dict[str, Run],
                before: dosbox.DosResult | None) -> None:
    name = start.name
    if start.before is not None:
        shown = before.screen.video if before and before.screen else None
        checks.check(f"{name}: VIDMODE {start.vidmode} leaves mode {start.before}", shown == start.before,
                     f"mode, columns, rows: {shown}")
    granted = runs["granted"]
    checks.check(f"{name}: the granted run ends with ERRORLEVEL 0", granted.result.errorlevel == 0,
                 ending(granted.result))
    end = granted.result.screen.video if granted.result.screen else None
    checks.check(f"{name}: the lock leaves 80x25 text in mode {start.mode}", end == (start.mode, 80, 25),
                 f"mode, columns, rows: {end}")
    ref_keys = reference["granted"].keys
    checks.check(f"{name}: a screen at every key read, as on VGA", len(granted.keys) == len(ref_keys),
                 f"{len(granted.keys)} / {len(ref_keys)}")
    for n, (ref, shown) in enumerate(zip(ref_keys, granted.keys)):
        compare(checks, f"{name}: the screen at key read {n}" + (" (readable in monochrome)" if start.monochrome else ""),
                ref, shown, start.monochrome)
    if "denied" not in runs:
        return
    denied, box = runs["denied"], runs["box"]
    checks.check(f"{name}: the denied run ends in the restart", denied.result.restarted, ending(denied.result))
    for run_, kind, text in ((denied, "denied", DENIAL), (box, "box", BOX), (denied, "denied", NOTICE)):
        compare(checks, f"{name}: the first screen with {text!r}", reference[kind].first(text),
                run_.first(text), start.monochrome)


FREEDOS_STARTS = [("80x50", "3 50", 3), ("graphics 12h", "12", 3), ("monochrome text (mode 7)", "7", 7)]


def on_freedos(checks: Checks, dos_dir: Path, installation: dict[str, bytes], prompt: screens.Screen) -> None:
    if not checks.need("video modes on FreeDOS", "freedos"):
        return
    with tempfile.TemporaryDirectory(prefix="vestrik-video-") as scratch:
        for name, vidmode, mode in FREEDOS_STARTS:
            where = f"FreeDOS from {name}"
            autoexec = "\r\n".join(["@ECHO OFF", "A:", "CD \\VESTRIK", f"A:\\VIDMODE.COM {vidmode}", "VESTRIK"])
            disk = freedos.lock_floppy(Path(scratch) / "a.img", dos_dir, installation,
                                       autoexec=(autoexec + "\r\n").encode())
            disk.put({"VIDMODE.COM": (dos_dir / "VIDMODE.COM").read_bytes()})
            with freedos.PC(disk, clock=CLOCK) as pc:
                last: list[screens.Screen] = []

                def prompt_shown(screen) -> bool:
                    last[:] = [screen]
                    return not cell_differences(prompt, screen, mode == 7)
                try:
                    pc.wait_for(prompt_shown, timeout=30)
                except TimeoutError:
                    pass
                video = (pc.video_mode(), pc.memory(0x44A, 1)[0], pc.memory(0x484, 1)[0] + 1)
                pc.power_off()
            compare(checks, f"{where}: the prompt screen as on VGA" + (" (readable in monochrome)" if mode == 7 else ""),
                    prompt, last[0] if last else None, mode == 7)
            checks.check(f"{where}: the lock shows 80x25 text in mode {mode}", video == (mode, 80, 25),
                         f"mode, columns, rows: {video}")


def main() -> None:
    args = parse_arguments()
    require("video adapters and modes", "dosbox", "faketime")
    dos_dir, host_bin = args.dos_dir, args.host_bin
    checks = Checks()
    settings = {"review": "always", "banner_color": 9, "prompt_color": 14}
    granted = dict(freedos.installation(host_bin, "geheim", lockout=1, **settings), **{"Vestrik.004": JOURNAL})
    denied = freedos.installation(host_bin, "geheim", lockout=0, **settings)
    box = dict(granted, **{"Vestrik.003": PENDING_ONE_MINUTE})

    jobs = {}
    with ThreadPoolExecutor(max_workers=6) as pool:
        for start in [REFERENCE] + STARTS:
            jobs[start.name, "granted"] = pool.submit(run, dos_dir, start, granted, GRANTED_KEYS)
            if start.vidmode is None or start.monochrome:  # an adapter: every screen
                jobs[start.name, "denied"] = pool.submit(run, dos_dir, start, denied, DENIED_KEYS)
                jobs[start.name, "box"] = pool.submit(run, dos_dir, start, box, b"", BOX_SECONDS)
            if start.vidmode:
                jobs[start.name, "before"] = pool.submit(
                    dosbox.run_dos, dos_dir / "VIDMODE.COM", args=start.vidmode, machine=start.machine, timeout=30)
        done = {key: job.result() for key, job in jobs.items()}

    reference = {kind: done[REFERENCE.name, kind] for kind in ("granted", "denied", "box")}
    checks.check("VGA: the granted run ends with ERRORLEVEL 0", reference["granted"].result.errorlevel == 0,
                 ending(reference["granted"].result))
    checks.check("VGA: the runs show the denial, the notice and the box",
                 all(reference[k].first(t) is not None for k, t in (("denied", DENIAL), ("denied", NOTICE), ("box", BOX))),
                 f"{ending(reference['denied'].result)}; box run {ending(reference['box'].result)}")
    for start in STARTS:
        runs = {kind: done[start.name, kind] for kind in ("granted", "denied", "box") if (start.name, kind) in done}
        check_start(checks, dos_dir, start, reference, runs, done.get((start.name, "before")))
    on_freedos(checks, dos_dir, granted, reference["granted"].keys[0])
    checks.finish()


if __name__ == "__main__":
    main()
