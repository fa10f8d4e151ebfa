"""vestrik's data files in a terminal: only regular files are data files,
and a full disk (the file-size limit of `ulimit -f`, and a file system that
is really full) ends the run with error 101 and leaves the file that had no
room as it was before the entry; a file that the system itself refuses to
change (chattr +i) ends it with error 5. The last two need a small file
system of their own (a user namespace, or root) and root: without them the
test says in one line that it could not run them, and why.

    PYTHONPATH=tests/e2e python3 tests/e2e/test_host_files.py --host-bin build/host/bin
"""

import os
import signal
import sys

from harness import pty_host
from harness.arguments import parse_arguments
from harness.file_systems import immutable, run_on_full_disk
from harness.checks import run_tests

BIN = parse_arguments().host_bin
VESTRIK = BIN / "vestrik"

REVIEW_ALWAYS = ("3", "1", "3", "3", "3", "3")  # 3 attempts, the journal shown always
ENTRY = b" Montag der 4.3.1996 um  8:05 Uhr     \r\n"
CLOCK = "@1996-06-05 08:05:00"
START_ENTRY_LENGTH = 2 + 77 + 59  # the program-start entry at 8:05 on 5.6.1996


def expect_stop(c, result, code, what):
    killed = isinstance(result.status, int) and result.status < 0
    c.check(f"{what}: the run-time error stop {code}",
            result.status == code, "%s: expected the run-time error stop %d, got status %r (%s)" % (
        what, code, result.status, "killed by signal %d" % -result.status if killed else result.stderr.strip()))
    c.check(f"{what}: the run-time error's message on standard error",
            result.stderr.startswith("Laufzeitfehler %d" % code), (what, result.stderr))


def test_a_device_is_no_data_file(c):
    # A log that would swallow every entry: the run stops at the first one.
    d = pty_host.scratch_directory()
    pty_host.write_installation(d)
    os.symlink("/dev/null", d / "Logbuch.log")
    expect_stop(c, pty_host.HostRun(VESTRIK, d).finish(), 5, "Logbuch.log linked to /dev/null")
    c.check("the log stays the link to /dev/null", os.readlink(d / "Logbuch.log") == "/dev/null")

    # A password file that never ends is no installed file.
    d = pty_host.scratch_directory()
    pty_host.write_installation(d)
    (d / "Vestrik.001").unlink()
    os.symlink("/dev/zero", d / "Vestrik.001")
    result = pty_host.HostRun(VESTRIK, d).finish()
    c.check("a password file that never ends: the installation message", result.status == 2 and result.normal_lines == [
        "Datei VESTRIK.001 nicht gefunden ! Installieren Sie Vestrik erneut."], (result.status, result.normal_lines))
    # Nor is a lockout file that swallows what is written: the installation
    # check found the file, the first open refuses it.
    d = pty_host.scratch_directory()
    pty_host.write_installation(d)
    (d / "Vestrik.003").unlink()
    os.symlink("/dev/null", d / "Vestrik.003")
    (d / "sub").mkdir()
    (d / "sub" / "Vestrik.003").write_bytes(b"\x02\x30\x35\x02\x30\x30")
    result = pty_host.HostRun(VESTRIK, d, path="/usr/bin:/bin:%s" % (d / "sub")).finish()
    expect_stop(c, result, 5, "Vestrik.003 linked to /dev/null")

    # A journal that never ends: the review does not read forever; it counts
    # as no journal, and emptying it after Enter is the stop.
    d = pty_host.scratch_directory()
    pty_host.write_installation(d, settings=REVIEW_ALWAYS)
    os.symlink("/dev/zero", d / "Vestrik.004")
    run = pty_host.HostRun(VESTRIK, d)
    run.wait_for_text("Paßwort:", 12)
    run.type("\r")
    run.wait_for_text("Keine Eintragungen im Logbuch.", 12)
    run.type("\r")
    expect_stop(c, run.finish(), 5, "Vestrik.004 linked to /dev/zero")


def failed_attempt_under_limit(d, limit):
    """One wrong password under a file-size limit of `limit` bytes."""
    run = pty_host.HostRun(VESTRIK, d, faketime=CLOCK, file_size_limit=limit)
    run.wait_for_text("Paßwort:", 12)
    run.type("x\r")
    return run.finish()


def test_a_full_disk_takes_the_entry_back(c):
    # The journal has room for 16 bytes more: its entry does not fit.
    d = pty_host.scratch_directory()
    pty_host.write_installation(d, password=b"12345")
    journal = ENTRY * 24
    (d / "Vestrik.004").write_bytes(journal)
    expect_stop(c, failed_attempt_under_limit(d, len(journal) + 16), 101, "no room for the journal entry")
    c.check("no room for the journal entry: the journal as it was",
            (d / "Vestrik.004").read_bytes() == journal, (d / "Vestrik.004").read_bytes()[-80:])
    log = (d / "Logbuch.log").read_bytes()
    c.check("no room for the journal entry: the log holds the start alone",
            len(log) == START_ENTRY_LENGTH and b"Falsches" not in log, log)

    # The log has room for the program start but not for the failed attempt,
    # which is written in two pieces.
    d = pty_host.scratch_directory()
    pty_host.write_installation(d, password=b"12345")
    before = b"x" * 1000 + b"\r\n"
    (d / "Logbuch.log").write_bytes(before)
    expect_stop(c, failed_attempt_under_limit(d, len(before) + START_ENTRY_LENGTH + 40), 101,
                "no room for the failed attempt's entry")
    log = (d / "Logbuch.log").read_bytes()
    c.check("no room for the failed attempt's entry: the log holds what was there and the start alone",
            len(log) == len(before) + START_ENTRY_LENGTH and log.startswith(before), log[-120:])
    c.check("no room for the failed attempt's entry: the journal holds the entry",
            (d / "Vestrik.004").read_bytes() == ENTRY.replace(b"Montag der 4.3", b"Mittwoch der 5.6"))


def test_a_full_file_system_takes_the_entry_back(c):
    # Five pages: the three files, the journal and the log a page each;
    # the journal's last 16 bytes of room are too few for the entry, and
    # the file system has no page for more.
    d = pty_host.scratch_directory()
    pty_host.write_installation(d, password=b"12345")
    journal = ENTRY * 102
    files = {p.name: p.read_bytes() for p in d.iterdir()}
    files["Vestrik.004"] = journal
    env = pty_host.environment(faketime=CLOCK)
    ran, why = run_on_full_disk([str(VESTRIK)], files, 5, b"x\r", env, d)
    if ran is None:
        c.not_run("a full file system", why)
        return
    status, left, stderr = ran
    c.check("a full file system: the run-time error stop 101", status == 101 and stderr.startswith("Laufzeitfehler 101"),
            (status, stderr))
    c.check("a full file system: the journal as it was", left.get("Vestrik.004") == journal,
            left.get("Vestrik.004", b"")[-80:])
    log = left.get("Logbuch.log", b"")
    c.check("a full file system: the log holds the start alone", len(log) == START_ENTRY_LENGTH and b"Falsches" not in log,
            log)


def test_an_immutable_file_stops_the_run_with_5(c):
    # The password file is opened for writing at the start, the log is
    # appended to: each is refused, and stays as it was.
    for name in ("Vestrik.001", "Logbuch.log"):
        d = pty_host.scratch_directory()
        pty_host.write_installation(d, password=b"12345")
        (d / "Logbuch.log").write_bytes(b"before\r\n")
        before = (d / name).read_bytes()
        with immutable(d / name) as why:
            if why:
                c.not_run("an immutable file", why)
                return
            result = pty_host.HostRun(VESTRIK, d, faketime=CLOCK).finish()
        expect_stop(c, result, 5, f"an immutable {name}")
        c.check(f"an immutable {name}: kept as it was", (d / name).read_bytes() == before)


if __name__ == "__main__":
    sys.exit(run_tests([
        test_a_device_is_no_data_file,
        test_a_full_disk_takes_the_entry_back,
        test_a_full_file_system_takes_the_entry_back,
        test_an_immutable_file_stops_the_run_with_5,
    ]))
