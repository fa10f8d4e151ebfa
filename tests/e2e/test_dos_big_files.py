"""VESTRIK.COM in DOSBox, and vestrik beside it, on record files far larger
than their formats (past 64 KiB, where DOS positions need their upper
word): the last record, group of six or pair of each file wins, exactly as
when every record before it is read, and a group cut short at the end
still stops the run with error 100. Both programs must end alike and leave
the same files.

    PYTHONPATH=tests/e2e python3 tests/e2e/test_dos_big_files.py --dos-dir build/dos --host-bin build/host/bin
"""

from __future__ import annotations

from pathlib import Path

from harness import pty_host
from harness.arguments import parse_arguments
from harness.dosbox import run_dos
from harness.records import LOCKOUT_FIVE_MINUTES, NEVER_REVIEW, password_file, settings_file
from harness.checks import Checks
from harness.checks import require

CLOCK = "1996-06-05 08:05:00"


def installation(settings_size_extra: int = 0) -> dict[str, bytes]:
    """Each file 300 records or groups of zeros (nothing a reader could
    take for the real ones), then the real last one."""
    password = password_file(pty_host.password_code(b"geheim"))
    settings = settings_file(*NEVER_REVIEW)
    lockout = LOCKOUT_FIVE_MINUTES
    return {
        "Vestrik.001": bytes(256 * 300) + password,
        "Vestrik.002": bytes(18 * 4000) + settings + bytes(settings_size_extra),
        "Vestrik.003": bytes(6 * 12000) + lockout,
    }


def upper(files: dict[str, bytes]) -> dict[str, bytes]:
    return {name.upper(): data for name, data in files.items()}


def run_host(host_bin: Path, files: dict[str, bytes], keys: bytes) -> tuple[int, dict[str, bytes]]:
    d = pty_host.scratch_directory()
    for name, data in files.items():
        (d / name).write_bytes(data)
    status, _terminal, _output, _stderr = pty_host.run_piped(host_bin / "vestrik", d, keys,
                                                             faketime="@" + CLOCK)
    return status, {p.name: p.read_bytes() for p in d.iterdir()}


def main() -> None:
    args = parse_arguments()
    require("big record files on DOS", "dosbox")
    program = args.dos_dir / "VESTRIK.COM"
    host_bin = args.host_bin
    checks = Checks()

    files = installation()
    r = run_dos(program, files=files, keys=b"geheim\r", clock=CLOCK, timeout=60)
    # Zero records would give an empty password, and a review that waits
    # for one more Enter (ERRORLEVEL 254: no keys left).
    checks.check("the last password record is the password, the last settings group says no review: ERRORLEVEL 0",
                 r.errorlevel == 0, r.describe())
    checks.check("the last pair of the lockout file is written back, as two records",
                 r.file("Vestrik.003") == bytes([0x02, 0x30, 0x35, 0x02, 0x30, 0x30]), repr(r.file("Vestrik.003")))
    status, after = run_host(host_bin, files, b"geheim\n")
    checks.check("host: the same end and the same files", status == r.errorlevel and upper(after) == upper(r.files),
                 f"host {status}, DOS {r.errorlevel}; names {sorted(upper(after))} / {sorted(upper(r.files))}")

    files = installation(settings_size_extra=5)
    r = run_dos(program, files=files, keys=b"", clock=CLOCK, timeout=60)
    checks.check("a settings group cut short at the end: ERRORLEVEL 100", r.errorlevel == 100, r.describe())
    status, after = run_host(host_bin, files, b"")
    checks.check("host: the same end and the same files", status == r.errorlevel and upper(after) == upper(r.files),
                 f"host {status}, DOS {r.errorlevel}")
    checks.finish()


if __name__ == "__main__":
    main()
