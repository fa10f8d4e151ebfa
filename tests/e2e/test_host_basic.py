"""vestrik in a terminal: how a run ends, the raw keyboard, the break keys and
signals, and the terminal handed back on every way out."""

import os
import signal
import subprocess
import termios
import sys
from pathlib import Path

from harness import pty_host
from harness.arguments import parse_arguments
from harness.checks import run_tests

BIN = parse_arguments().host_bin
VESTRIK = BIN / "vestrik"

NO_ECHO = ("3", "3", "3", "3", "3", "3")      # 3 attempts, no review, no echo
ASTERISKS = ("3", "3", "1", "3", "3", "3")    # the same with an asterisk per key
ONE_ATTEMPT = ("1", "3", "1", "3", "3", "3")  # the first failure is the denial


def scratch():
    return pty_host.scratch_directory()


def at_prompt(directory, row=12, **kwargs):
    run = pty_host.HostRun(VESTRIK, directory, **kwargs)
    run.wait_for_text("Paßwort:", row)
    return run


def process_state(pid):
    """The state letter of /proc/PID/stat ("T" stopped)."""
    return Path("/proc/%d/stat" % pid).read_text().rsplit(")", 1)[1].split()[0]


def check_handed_back(c, result):
    c.check("the terminal modes are as before the run",
            result.modes_restored, "terminal modes before %r after %r" % (result.modes_before, result.modes_after))
    c.check("the output ends by handing the terminal back",
            result.restored_at_end(), "the output does not end by handing the terminal back: %r" % result.output[-120:])
    c.check("the cursor is visible and the line wraps again",
            result.terminal.cursor_visible and result.terminal.autowrap)
    c.check("no sequence the terminal does not know", result.terminal.unknown == [], result.terminal.unknown)


def test_a_missing_file_ends_with_its_message_on_the_normal_screen(c):
    for missing in ("Vestrik.001", "Vestrik.002", "Vestrik.003"):
        d = scratch()
        pty_host.write_installation(d)
        (d / missing).unlink()
        before = pty_host.directory_listing(d)
        result = pty_host.HostRun(VESTRIK, d).finish()
        c.check("a missing file: exit status 2", result.status == 2, (missing, result.status, result.stderr))
        message = "Datei %s nicht gefunden ! Installieren Sie Vestrik erneut." % missing.upper()
        c.check("a missing file: its message on the normal screen",
                result.normal_lines == [message], (missing, result.normal_lines))
        c.check("a missing file: nothing on standard error", result.stderr == "", result.stderr)
        c.check("a missing file: no file created", pty_host.directory_listing(d) == before, "a file was created")
        check_handed_back(c, result)


def test_break_keys_are_ordinary_keys_and_signals_do_not_end_the_lock(c):
    d = scratch()
    pty_host.write_installation(d, settings=ASTERISKS)
    run = at_prompt(d)
    run.type("\x03", "\x1c", "\x1a", pause=0.1)  # Ctrl-C, Ctrl-\, Ctrl-Z
    run.wait_for_text("Paßwort:***", 12)      # three keys read, nothing else happened
    for s in (signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGTSTP):
        run.send_signal(s)
    run.wait_signals_taken()
    c.check("after the signals the lock still runs", run.alive(), "a signal ended the lock: status %r" % run.status)
    c.check("SIGTSTP does not stop the lock", process_state(run.pid) != "T", "SIGTSTP stopped the lock")
    run.type("\x7f", pause=0.1)  # Backspace starts the attempt afresh
    run.wait_for(lambda t: t.row_text(12)[33:36] == "   ", what="the field blanked")
    run.type("\r")               # the empty password of this installation
    result = run.finish()
    c.check("the empty password after Backspace: exit status 0", result.status == 0, (result.status, result.stderr))
    check_handed_back(c, result)


def test_keys_reach_the_prompt_as_pc_key_codes(c):
    # ä, Up, Esc, F1, Ctrl-C: a character from UTF-8, a CSI and an SS3
    # sequence, a lone Esc after a pause, and the break key.
    keys = [132, 0, 72, 27, 0, 59, 3]
    d = scratch()
    pty_host.write_installation(d, password=pty_host.password_code(keys), settings=ASTERISKS)
    run = at_prompt(d)
    run.type("ä\x1b[A\x1bOP\x03\r")  # the same keys without the Esc: wrong
    run.wait_for_text("Paßwort:", 13)
    c.check("six keys read as six asterisks",
            run.terminal.row_text(12)[25:39] == "Paßwort:******", run.terminal.row_text(12))
    c.check("the lock still runs after the keys", run.alive())
    run.type("ä", "\x1b[A", "\x1b", "\x1bOP", "\x03", pause=0.15)
    run.wait_for_text("Paßwort:" + "*" * 7, 13)
    run.type("\r")
    result = run.finish()
    c.check("the password of PC key codes: exit status 0",
            result.status == 0, (result.status, result.stderr, result.terminal.text()))
    check_handed_back(c, result)


def test_stopped_and_continued_it_takes_the_terminal_again(c):
    d = scratch()
    pty_host.write_installation(d)
    run = at_prompt(d)
    run.send_signal(signal.SIGSTOP)
    run.wait_for(lambda t: process_state(run.pid) == "T", what="the lock stopped")
    # Meanwhile a shell sets its own modes and draws on the screen.
    termios.tcsetattr(run.slave, termios.TCSANOW, run.modes_before)
    run.terminal.feed(b"\x1b[2J\x1b[Hshell output")
    run.send_signal(signal.SIGCONT)
    run.wait_for_text("Paßwort:", 12)
    modes = termios.tcgetattr(run.slave)
    c.check("continued: the keyboard is raw again",
            not modes[3] & (termios.ICANON | termios.ECHO | termios.ISIG), "the keyboard is not raw again")
    c.check("continued: the screen is drawn anew",
            "shell output" not in run.terminal.text(), "the screen was not drawn anew")
    run.type("\r")
    result = run.finish()
    c.check("continued, then granted: exit status 0", result.status == 0, result.status)
    check_handed_back(c, result)


def test_the_terminal_going_away_is_an_error_stop(c):
    d = scratch()
    pty_host.write_installation(d)
    run = at_prompt(d)
    run.hang_up()
    result = run.finish()
    c.check("the terminal gone: exit status 30", result.status == 30, result.status)
    # The report alone, not the rest of its screen row (the frame beside it).
    c.check("the terminal gone: the run-time error on standard error",
            result.stderr == "Laufzeitfehler 30: Lesefehler.\n", result.stderr)


def test_keys_from_a_pipe(c):
    d = scratch()
    pty_host.write_installation(d)
    # The end of the input before the password: the error stop, not exit 0.
    status, terminal, output, stderr = pty_host.run_piped(VESTRIK, d, b"")
    c.check("keys from a pipe that ends: exit status 30", status == 30, status)
    c.check("keys from a pipe that ends: the run-time error on standard error",
            stderr == "Laufzeitfehler 30: Lesefehler.\n", stderr)
    c.check("keys from a pipe: the output hands the terminal back",
            output.endswith(pty_host.RESTORE_SEQUENCE), output[-80:])
    # The screen went to standard output: the prompt, and under it the report.
    c.check("keys from a pipe: the prompt was shown",
            terminal.row_text(12, terminal.alternate)[25:33] == "Paßwort:", terminal.text(terminal.alternate))
    c.check("keys from a pipe: the run-time error under the prompt",
            terminal.row_text(13, terminal.alternate).startswith("Laufzeitfehler 30: Lesefehler."))
    # Standard input from /dev/null ends the same way.
    with open(os.devnull, "rb") as nothing:
        proc = subprocess.run([str(VESTRIK)], cwd=str(d), stdin=nothing, capture_output=True,
                              env=pty_host.environment(), timeout=10)
    c.check("standard input from /dev/null: exit status 30", proc.returncode == 30, proc.returncode)
    c.check("standard input from /dev/null: the run-time error on standard error",
            proc.stderr == "Laufzeitfehler 30: Lesefehler.\n".encode(), proc.stderr)
    # A line end from a pipe is Enter: the empty password grants access.
    status, terminal, output, stderr = pty_host.run_piped(VESTRIK, d, b"\n")
    c.check("the password from a pipe: exit status 0", status == 0, (status, stderr))
    c.check("the password from a pipe: the output hands the terminal back", output.endswith(pty_host.RESTORE_SEQUENCE))


def test_a_run_time_error_stop_hands_the_terminal_back_and_reports_on_stderr(c):
    d = scratch()
    pty_host.write_installation(d)
    with open(d / "Vestrik.002", "r+b") as f:
        f.truncate(17)  # the sixth settings record cut short
    result = pty_host.HostRun(VESTRIK, d).finish()
    c.check("a run-time error stop: exit status 100", result.status == 100, (result.status, result.stderr))
    c.check("a run-time error stop: its message on standard error",
            result.stderr == "Laufzeitfehler 100: Lesefehler: Dateiende überschritten.\n", result.stderr)
    c.check("a run-time error stop: no message left on the screen", result.normal_lines == [], result.normal_lines)
    check_handed_back(c, result)


def test_a_fatal_signal_hands_the_terminal_back_and_still_ends_the_program(c):
    d = scratch()
    pty_host.write_installation(d)
    # The usual ones, and those whose default also ends a program but that
    # are easily forgotten: the trap, the stack fault, I/O, power, and the
    # real-time signals left to programs.
    for s in (signal.SIGTERM, signal.SIGSEGV, signal.SIGABRT, signal.SIGBUS, signal.SIGFPE, signal.SIGTRAP,
              signal.SIGSTKFLT, signal.SIGIO, signal.SIGPWR, signal.SIGRTMIN, signal.SIGRTMIN + 7,
              signal.SIGRTMAX):
        run = at_prompt(d)
        run.send_signal(s)
        result = run.finish()
        c.check("a fatal signal ends the program with that signal", result.status == -s, (s, result.status))
        check_handed_back(c, result)


def test_denial_blinks_and_the_cold_restart_ends_with_250(c):
    d = scratch()
    # A one-minute lockout, the clock running twenty times as fast.
    pty_host.write_installation(d, settings=ONE_ATTEMPT, lockout=b"\x02\x30\x31\x02\x30\x30")
    run = at_prompt(d, faketime="@2024-03-05 10:00:00 x20")
    run.type("x\r")
    run.wait_for_text("» ZUGRIFF VERWEIGERT «", 18)
    attrs = {run.terminal.attr(c, 18) for c in range(30, 52)}
    c.check("the denial blinks white on red", attrs == {0xCF}, ["%02X" % a for a in attrs])
    result = run.finish()
    c.check("the cold restart: exit status 250", result.status == 250, (result.status, result.stderr))
    c.check("the cold restart: nothing on standard error", result.stderr == "")
    check_handed_back(c, result)


def test_keys_typed_ahead_reach_the_prompt_as_typed_and_leave_nothing_readable(c):
    # Typed before the lock has the terminal, the keys went through the
    # terminal's line mode: echoed on the normal screen, Enter turned into a
    # line feed. They wait for the prompt as typed, as in a PC's keyboard
    # buffer, and after the end neither they nor their echo are to be seen.
    cases = [
        (b"geheim\r", b""),    # the password and Enter, all typed ahead
        (b"geh", b"eim\r"),    # a line not ended yet, the rest at the prompt
    ]
    for ahead, later in cases:
        d = scratch()
        pty_host.write_installation(d, password=pty_host.password_code(b"geheim"), settings=NO_ECHO)
        run = pty_host.HostRun(VESTRIK, d, typed_ahead=ahead)
        if later:
            run.wait_for_text("Paßwort:", 12)
            run.type(later)
        result = run.finish()
        c.check("keys typed ahead: exit status 0", result.status == 0, (ahead, result.status, result.stderr))
        c.check("keys typed ahead: no failed attempt logged",
                (d / "Logbuch.log").read_bytes().count("Falsches Paßwort".encode("cp437")) == 0, ahead)
        c.check("keys typed ahead: the echo wiped", result.normal_lines == [], (ahead, result.normal_lines))
        c.check("keys typed ahead: nothing left to read", result.left_in_input == b"", (ahead, result.left_in_input))
        check_handed_back(c, result)


def test_keys_the_lock_never_read_do_not_reach_the_shell(c):
    # A run that ends without reading them: the installation check's
    # failure, with a password and Enter typed ahead (the shell would run it
    # as a command line); its message stays, the echo goes.
    d = scratch()
    pty_host.write_installation(d)
    (d / "Vestrik.001").unlink()
    result = pty_host.HostRun(VESTRIK, d, typed_ahead=b"geheim\r").finish()
    c.check("keys never read: exit status 2", result.status == 2, (result.status, result.stderr))
    c.check("keys never read: the installation message",
            result.normal_lines == ["Datei VESTRIK.001 nicht gefunden ! Installieren Sie Vestrik erneut."],
            result.normal_lines)
    c.check("keys never read: nothing left for the shell", result.left_in_input == b"", result.left_in_input)
    check_handed_back(c, result)

    # A denial reads no keys: a command line typed during it is gone after
    # the restart, as a PC's keyboard buffer is. The keys were typed during
    # it when the program still sleeps in one of its waits right after they
    # went in (the end comes after the last wait); a machine too busy for
    # that at a fast clock gets the run again at a slower one.
    for rate in (20, 4, 1):
        d = scratch()
        pty_host.write_installation(d, settings=ONE_ATTEMPT, lockout=b"\x02\x30\x30\x02\x30\x30")
        run = at_prompt(d, faketime="@2024-03-05 10:00:00 x%d" % rate)
        run.type("x\r")
        run.wait_for_text("» ZUGRIFF VERWEIGERT «", 18)
        run.type("echo HALLO\r")
        during = run.sleeping()
        result = run.finish()
        c.check("keys during the denial: exit status 250", result.status == 250, (rate, result.status, result.stderr))
        if during:
            break
    else:
        c.check("keys during the denial went in while it still waited",
                False, "the keys never went in while the denial still waited")
    c.check("keys during the denial: nothing left for the shell", result.left_in_input == b"", result.left_in_input)
    check_handed_back(c, result)


if __name__ == "__main__":
    sys.exit(run_tests([
        test_a_missing_file_ends_with_its_message_on_the_normal_screen,
        test_break_keys_are_ordinary_keys_and_signals_do_not_end_the_lock,
        test_keys_reach_the_prompt_as_pc_key_codes,
        test_stopped_and_continued_it_takes_the_terminal_again,
        test_the_terminal_going_away_is_an_error_stop,
        test_keys_from_a_pipe,
        test_a_run_time_error_stop_hands_the_terminal_back_and_reports_on_stderr,
        test_a_fatal_signal_hands_the_terminal_back_and_still_ends_the_program,
        test_denial_blinks_and_the_cold_restart_ends_with_250,
        test_keys_typed_ahead_reach_the_prompt_as_typed_and_leave_nothing_readable,
        test_keys_the_lock_never_read_do_not_reach_the_shell,
    ]))
