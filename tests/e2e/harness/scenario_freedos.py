"""The FreeDOS PC as a target of the scenario suite (see scenario_runs.py
and freedos.py): the same screen recorder as on DOSBox, SCREC.COM, runs
VESTRIK.COM with the scenario's keys as redirected input, started by the
floppy's AUTOEXEC.BAT on a FreeDOS kernel booted by the PC's BIOS.

The floppy: the installation in A:\\RUN (the lock's current directory,
holding nothing else), the programs and the key file in A:\\T, the
recordings in A:\\SCREC (made beforehand, with room for them). After the recorder, the start-up file notes
ERRORLEVEL in A:\\T\\EL.TXT and writes a line that ends the run. A jump to
the reset entry makes the BIOS reset the PC; QEMU then quits
(-no-reboot), and the run counts as a restart. Afterwards the recordings
and the files of A:\\RUN are read back with mtools.

A scenario may name what differs on the FreeDOS PC, so that nothing is
left out silently:

    "freedos": {"skip": "why it cannot run there"}

Without that field the scenario runs on the PC and must agree with the
other targets like any other.
"""

from __future__ import annotations

import shutil
import tempfile
import time
from pathlib import Path

from harness import dosbox
from harness import freedos
from harness.scenario_definition import Scenario
from harness.scenario_runs import Outcome, cannot_run, collect_files, not_built, outcome_from_dumps
from harness.screens import DUMP_BYTES, screen_from_dump

END_LINE = "VESTRIK-SZENARIO-ENDE"


def _autoexec() -> bytes:
    lines = ["@ECHO OFF", "A:", "CD \\RUN",
             "A:\\T\\SCREC.COM A:\\SCREC A:\\T\\VESTRIK.COM < A:\\T\\KEYS.TXT"]
    # Each IF holds from 0 to ERRORLEVEL; the last SET that ran is the level.
    lines += [f"IF ERRORLEVEL {n} SET EL={n}" for n in range(256)]
    lines += ["ECHO %EL%> A:\\T\\EL.TXT", "ECHO " + END_LINE]
    return ("\r\n".join(lines) + "\r\n").encode("ascii")


def run_on_freedos(scenario: Scenario, installation: dict[str, bytes], dos_dir: Path) -> Outcome:
    outcome = Outcome("freedos")
    if cannot_run(outcome, "freedos"):
        return outcome
    difference = (getattr(scenario, "freedos", None) or {})
    if "skip" in difference:
        outcome.skipped = f"named in the scenario: {difference['skip']}"
        return outcome
    programs = {name: dos_dir / name for name in ("VESTRIK.COM", "SCREC.COM")}
    if not_built(outcome, *programs.values()):
        return outcome
    scratch = Path(tempfile.mkdtemp(prefix="vestrik-scn-fd-"))
    try:
        disk = freedos.Floppy.from_image(scratch / "a.img")
        files = {f"T/{name}": path.read_bytes() for name, path in programs.items()}
        files["T/KEYS.TXT"] = scenario.pc_keys
        files.update({f"RUN/{name}": data for name, data in installation.items()})
        files["AUTOEXEC.BAT"] = _autoexec()
        disk.put(files)
        # Room for every recording the run may write (see make_folder).
        disk.make_folder("SCREC", room=400)
        started = time.monotonic()
        pc = freedos.PC(disk, clock=scenario.clock, extra=["-no-reboot"])
        ended = False
        try:
            deadline = started + scenario.timeout
            while time.monotonic() < deadline and pc.alive():
                try:
                    # The line may follow a text without a line end and wrap.
                    if END_LINE in pc.screen().text().replace("\n", ""):
                        ended = True
                        break
                except freedos.QmpError:
                    break  # QEMU quit between two looks: the reset
                time.sleep(0.1)
            if not ended:
                try:
                    pc.process.wait(timeout=5)  # quitting after the reset
                except freedos.subprocess.TimeoutExpired:
                    pass
        finally:
            restarted = not ended and not pc.alive()
            pc.power_off()
        outcome.seconds = time.monotonic() - started
        if ended:
            level = (disk.read("T/EL.TXT") or b"").decode("ascii", "replace").strip()
            if level == str(dosbox.KEYS_EXHAUSTED):
                outcome.ending = "keys-exhausted"
            else:
                outcome.ending = f"exit {level}"
        elif restarted:
            outcome.ending = "restart"
        else:
            outcome.ending = "timeout"
        dumps = [screen_from_dump(data) for data in disk.tree("SCREC").values()
                 if len(data) == DUMP_BYTES]
        outcome_from_dumps(outcome, dumps)
        outcome.files = collect_files(sorted(disk.tree("RUN").items()))
        return outcome
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
