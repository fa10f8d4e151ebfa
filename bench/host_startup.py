#!/usr/bin/env python3
"""Start-up time of vestrik in a pseudo-terminal: from just before the fork
to the first complete frame (the prompt screen with the cursor in the
password field), against a trivial C program in the same harness that
draws a frame and waits for a key. vestrik is timed twice a round: with the
audit log there (every start but the first) and with it missing (the first
start, which creates it). The directory lies where the system keeps its
temporary files; the file system is printed, since the start's fsyncs cost
next to nothing on tmpfs. A second floor shows what those flushes cost on
the disk at the time: the same trivial program, but first making the two
durable writes that every start of the lock makes (an entry appended to a
log and a 6-byte file rewritten in place, each flushed with fdatasync
before it is closed). A third floor also draws what the lock draws: the
same program with the two writes, but writing the lock's own first frame
(taken from a run of the lock at the start of the benchmark, 5.5 KB, most
of it the shaded background) with the terminal's output processing off, as
the lock does. Prints min / median / p99 in milliseconds and the ratios of
the medians; asserts nothing.

    PYTHONPATH=tests/e2e python3 bench/host_startup.py [--host-bin build/host/bin] [--runs 30]
"""

import statistics
import subprocess

from harness import pty_host
from harness.arguments import argument_parser
from figures import filesystem_of, times

TRIVIAL_C = r"""
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
int main(void) {
#ifdef LOCK_FRAME
    static const char frame[] = {LOCK_FRAME, 0};
#else
    static const char frame[] = "\x1b[?1049h\x1b[2J\x1b[12;26HPa\xc3\x9fwort:\x1b[12;34H";
#endif
    char key;
#ifdef DURABLE_WRITES
    static const char entry[140] = "\r\n    trivial start entry";
    int fd = open("trivial.log", O_WRONLY | O_CREAT | O_APPEND, 0644);
    write(fd, entry, sizeof entry);
    fdatasync(fd);
    close(fd);
    fd = open("trivial.state", O_RDWR | O_CREAT, 0644);
    pwrite(fd, "\00205\00200", 6, 0);
    fdatasync(fd);
    close(fd);
#endif
#ifdef LOCK_FRAME
    struct termios modes;
    tcgetattr(0, &modes);
    modes.c_lflag &= ~(ICANON | ECHO);
    modes.c_oflag &= ~OPOST;
    tcsetattr(0, TCSANOW, &modes);
#endif
    write(1, frame, sizeof frame - 1);
    read(0, &key, 1);
    write(1, "\x1b[?1049l", 8);
    return 0;
}
"""


def measure(program, directory):
    run = pty_host.HostRun(program, directory)
    complete = run.wait_for_output("Paßwort:".encode())
    run.pump(0.01)
    assert run.terminal.row_text(12)[25:33] == "Paßwort:" and run.terminal.cursor() == (34, 12), \
        run.terminal.text()
    run.type("\r")
    run.finish()
    return complete * 1000


def lock_frame(vestrik, directory):
    """What the lock writes before it waits for the password: its first
    frame, as C initializers."""
    run = pty_host.HostRun(vestrik, directory)
    run.wait_for_output("Paßwort:".encode())
    run.wait_until_reading()
    frame = bytes(run.output)
    run.type("\r")
    run.finish()
    return ",".join(str(b) for b in frame), len(frame)


def main():
    parser = argument_parser(runs=30)
    args = parser.parse_args()
    runs = args.runs
    vestrik = args.host_bin / "vestrik"
    work = pty_host.scratch_directory("vestrik-bench-")
    trivial = work / "trivial"
    (work / "trivial.c").write_text(TRIVIAL_C)
    subprocess.run(["cc", "-O2", "-o", str(trivial), str(work / "trivial.c")], check=True)
    durable = work / "trivial-durable"
    subprocess.run(["cc", "-O2", "-DDURABLE_WRITES", "-o", str(durable), str(work / "trivial.c")], check=True)
    installation = work / "installation"
    installation.mkdir()
    pty_host.write_installation(installation)
    log = installation / "Logbuch.log"
    frame, frame_size = lock_frame(vestrik, installation)
    drawing = work / "trivial-durable-frame"
    subprocess.run(["cc", "-O2", "-DDURABLE_WRITES", "-DLOCK_FRAME=" + frame, "-o", str(drawing),
                    str(work / "trivial.c")], check=True)
    frame_floor = "trivial C, two writes, lock's frame"

    vestrik_runs = ("vestrik, audit log present", "vestrik, audit log missing")
    results = {name: [] for name in vestrik_runs + ("trivial C", "trivial C, two durable writes", frame_floor)}
    for _ in range(runs):  # interleaved, so all see the same machine load
        # Every start after the first: the audit log is there and grows by
        # one block a run.
        results["vestrik, audit log present"].append(measure(vestrik, installation))
        # The first start: the audit log is created.
        log.unlink(missing_ok=True)
        results["vestrik, audit log missing"].append(measure(vestrik, installation))
        results["trivial C"].append(measure(trivial, installation))
        results["trivial C, two durable writes"].append(measure(durable, installation))
        results[frame_floor].append(measure(drawing, installation))

    print("start-up to the first complete frame in a pty, time from fork; directory on %s; "
          "the lock's first frame is %d bytes" % (filesystem_of(installation), frame_size))
    for name, values in results.items():
        print(times(name, values))
    floor = statistics.median(results["trivial C"])
    print("%-40s %.2f x trivial C (medians)" % (frame_floor, statistics.median(results[frame_floor]) / floor))
    for floor_name in ("trivial C", "trivial C, two durable writes", frame_floor):
        floor = statistics.median(results[floor_name])
        for name in vestrik_runs:
            print("%-40s %.2f x %s (medians)" % (name, statistics.median(results[name]) / floor, floor_name))


if __name__ == "__main__":
    main()
