"""VESTRIK.COM in DOSBox: the installation check, the run-time error stop of
the configuration reader, and the same runs on the host program.

Each case starts the lock on a drive C: that holds only the case's files,
with no keys to read, and looks at ERRORLEVEL, the files afterwards and the
screen. Where build/host/bin/vestrik exists, the same files go to the host
program (in a pseudo-terminal, same clock) and its exit status and files
must be the same, byte for byte.
"""

from __future__ import annotations

import os
import shutil
import subprocess
import tempfile
from pathlib import Path

from harness.dosbox import chown_tree, drop_privileges_kwargs, run_dos
from harness.faketime import faketime_environment
from harness.arguments import parse_arguments
from harness.records import short_string_record
from harness.checks import Checks
from harness import pty_host
from harness.checks import require

CLOCK = "1996-06-05 08:05:00"




PASSWORD_EMPTY = short_string_record(b"", 255)  # one 256-byte record of length 0
SETTINGS_7_RECORDS = b"".join(short_string_record(t, 2) for t in [b"1", b"2", b"1", b"14", b"15", b"0", b"1"])
LOCKOUT_5_MINUTES = bytes([0x02, 0x30, 0x35, 0x02, 0x30, 0x30])

MESSAGE = "Datei VESTRIK.00{} nicht gefunden ! Installieren Sie Vestrik erneut."


def run_host(host_bin: Path, files: dict[str, bytes], read_only=(), env_path: str | None = None,
             timeout: float = 20) -> tuple[int | None, dict[str, bytes]]:
    """The host program on the same files, in a pseudo-terminal, without
    keys. Returns its exit status (None when it had to be killed) and the
    files of its directory afterwards."""
    scratch = Path(tempfile.mkdtemp(prefix="vestrik-host-"))
    try:
        for name, data in files.items():
            path = scratch / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(data)
        # As root, the program runs as nobody, so that a write-protected
        # file is one for it.
        privileges = drop_privileges_kwargs()
        if privileges:
            chown_tree(scratch, privileges["user"], privileges["group"])
        for name in read_only:
            os.chmod(scratch / name, 0o444)
        environment = {"TERM": "xterm", "TZ": "UTC"}
        environment.update(faketime_environment(f"@{CLOCK}", real_monotonic=True))
        run = pty_host.HostRun(host_bin / "vestrik", scratch,
                               path=env_path if env_path is not None else "/usr/bin:/bin", env=environment,
                               user=privileges.get("user"), group=privileges.get("group"))
        status = run.finish(timeout).status
        if not isinstance(status, int):
            status = None  # killed after the time-out
        after = {}
        for base, _dirs, names in os.walk(scratch):
            for name in names:
                path = Path(base) / name
                after[path.relative_to(scratch).as_posix()] = path.read_bytes()
        return status, after
    finally:
        subprocess.run(["chmod", "-R", "u+w", str(scratch)], check=False)
        shutil.rmtree(scratch, ignore_errors=True)


def upper_names(files: dict[str, bytes]) -> dict[str, bytes]:
    return {name.upper(): data for name, data in files.items()}


def main() -> None:
    args = parse_arguments()
    require("VESTRIK.COM foundation", "dosbox", "faketime", args.dos_dir / "VESTRIK.COM", args.host_bin / "vestrik")
    dos_dir, host_bin = args.dos_dir, args.host_bin
    program = dos_dir / "VESTRIK.COM"
    checks = Checks()

    def compare_with_host(name, files, dos_result, read_only=(), env_path=None):
        status, after = run_host(host_bin, files, read_only=read_only, env_path=env_path)
        checks.check(f"{name}: host exit status equals ERRORLEVEL", status == dos_result.errorlevel,
                     f"host {status}, DOS {dos_result.errorlevel}")
        same = upper_names(after) == upper_names(dos_result.files)
        checks.check(f"{name}: host leaves the same files", same,
                     f"host {sorted(after)}, DOS {sorted(dos_result.files)}")

    # --- the installation check: a missing file stops the run with its message -------
    present = {
        "1": ("Vestrik.001", PASSWORD_EMPTY),
        "2": ("Vestrik.002", SETTINGS_7_RECORDS),
        "3": ("Vestrik.003", LOCKOUT_5_MINUTES),
    }
    cases = [
        # files present, the file whose message is expected
        ("", "1"),
        ("3", "1"),  # 001 and 002 missing: only the first message
        ("2", "1"),  # 001 and 003 missing
        ("13", "2"),
        ("12", "3"),
    ]
    for have, missing in cases:
        files = {present[k][0]: present[k][1] for k in have}
        name = f"only {[present[k][0] for k in have]} present"
        r = run_dos(program, files=files, keys=b"", clock=CLOCK, timeout=30)
        checks.check(f"{name}: ERRORLEVEL 2", r.errorlevel == 2, r.describe())
        checks.check(f"{name}: nothing written", r.files == files, r.describe())
        message = MESSAGE.format(missing)
        shown = r.screen is not None and r.screen.contains(message)
        checks.check(f"{name}: the Vestrik.00{missing} message, and no other", shown and sum(
            r.screen.contains(MESSAGE.format(k)) for k in "123") == 1,
            r.screen.text() if r.screen else "no screen")
        if have == "":
            compare_with_host(name, files, r)

    # The message is written where the cursor stood, in the colour found
    # there, and nothing else on the screen changes: the line after the
    # message is DOS's own output that came before the program ran.
    r = run_dos(program, files={}, keys=b"", timeout=30)
    if r.screen is not None:
        row = next((n for n in range(1, 26) if MESSAGE.format(1) in r.screen.row_text(n)), None)
        ok = row is not None and r.screen.row_text(row).startswith(MESSAGE.format(1))
        ok = ok and all(r.screen.attr(c, row) == 0x07 for c in range(1, len(MESSAGE.format(1)) + 1))
        checks.check("message at column 1 of the cursor's row in light grey", ok, r.screen.text())
        checks.check("cursor right after the message",
                     row is not None and (r.screen.column, r.screen.row) == (len(MESSAGE.format(1)) + 1, row),
                     f"cursor {r.screen.column},{r.screen.row}")
    else:
        checks.check("screen recorded", False, r.describe())

    # A directory of the file's name does not count.
    files = {"Vestrik.001": PASSWORD_EMPTY, "Vestrik.003": LOCKOUT_5_MINUTES}
    r = run_dos(program, files=files, directories=["VESTRIK.002"], keys=b"", timeout=30)
    checks.check("a directory named Vestrik.002: its message, ERRORLEVEL 2",
                 r.errorlevel == 2 and r.screen is not None and r.screen.contains(MESSAGE.format(2)),
                 r.describe())

    # --- the configuration reader's stops -----------------------------------------------------
    complete = {"Vestrik.001": PASSWORD_EMPTY, "Vestrik.002": SETTINGS_7_RECORDS,
                "Vestrik.003": LOCKOUT_5_MINUTES}
    r = run_dos(program, files=complete, keys=b"", clock=CLOCK, timeout=30)
    checks.check("settings file of 7 records: ERRORLEVEL 100", r.errorlevel == 100, r.describe())
    checks.check("settings file of 7 records: lockout file written back unchanged",
                 r.file("Vestrik.003") == LOCKOUT_5_MINUTES, repr(r.file("Vestrik.003")))
    log = r.file("Logbuch.log")
    checks.check("settings file of 7 records: the audit log holds the program start and nothing else",
                 log is not None and b"Programmstart" in log and b"Pa\xe1wort" not in log, repr(log))
    checks.check("settings file of 7 records: the stop is reported on the screen",
                 r.screen is not None and r.screen.contains("100"), r.screen.text() if r.screen else "")
    compare_with_host("settings file of 7 records", complete, r)

    r = run_dos(program, files=complete, read_only=["Vestrik.001"], keys=b"", clock=CLOCK, timeout=30)
    checks.check("read-only Vestrik.001: ERRORLEVEL 5", r.errorlevel == 5, r.describe())
    compare_with_host("read-only Vestrik.001", complete, r, read_only=["Vestrik.001"])

    # Found along PATH only: the check passes, and the open in the current
    # directory fails with 2 when the password file is read.
    files = {"SUB/Vestrik.001": PASSWORD_EMPTY, "Vestrik.002": SETTINGS_7_RECORDS,
             "Vestrik.003": LOCKOUT_5_MINUTES}
    for path in ["Z:\\;C:\\SUB", "C:\\NONE;C:\\SUB\\", "C:\\NONE;;C:\\SUB;Z:\\"]:
        r = run_dos(program, files=files, env={"PATH": path}, keys=b"", clock=CLOCK, timeout=30)
        checks.check(f"Vestrik.001 only along PATH={path}: ERRORLEVEL 2", r.errorlevel == 2, r.describe())
    r = run_dos(program, files=files, env={"PATH": "Z:\\"}, keys=b"", clock=CLOCK, timeout=30)
    checks.check("Vestrik.001 in a folder not on PATH: its message, ERRORLEVEL 2, nothing written",
                 r.errorlevel == 2 and r.screen is not None and r.screen.contains(MESSAGE.format(1))
                 and r.files == files, r.describe())

    checks.finish()


if __name__ == "__main__":
    main()
