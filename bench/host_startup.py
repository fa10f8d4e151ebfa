#!/usr/bin/env python3
"""Start-up time of vestrik in a pseudo-terminal: from just before the fork
to the first bytes on the terminal and to the first complete frame (the
prompt screen with the cursor in the password field), against a trivial C
program in the same harness that draws a frame and waits for a key. Prints
medians and quartiles in milliseconds; asserts nothing.

    python3 bench/host_startup.py [--host-bin build/host/bin] [--runs 50]
"""

import statistics
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
import pty_host  # noqa: E402

TRIVIAL_C = r"""
#include <unistd.h>
int main(void) {
    static const char frame[] = "\x1b[?1049h\x1b[2J\x1b[12;26HPa\xc3\x9fwort:\x1b[12;34H";
    char key;
    write(1, frame, sizeof frame - 1);
    read(0, &key, 1);
    write(1, "\x1b[?1049l", 8);
    return 0;
}
"""


def measure(program, directory):
    run = pty_host.HostRun(program, directory)
    complete = run.wait_for_output("Paßwort:".encode())
    first = run.chunks[0][0]
    run.pump(0.01)
    assert run.terminal.row_text(12)[25:33] == "Paßwort:" and run.terminal.cursor() == (34, 12), \
        run.terminal.text()
    run.type("\r")
    run.finish()
    return first * 1000, complete * 1000


def summary(name, values):
    q = statistics.quantiles(values, n=4)
    return "%-34s median %6.2f ms   quartiles %6.2f .. %6.2f ms" % (name, statistics.median(values), q[0], q[2])


def main():
    argv = sys.argv
    runs = int(argv[argv.index("--runs") + 1]) if "--runs" in argv else 50
    vestrik = pty_host.host_bin_from_arguments(argv) / "vestrik"
    work = pty_host.scratch_directory("vestrik-bench-")
    trivial = work / "trivial"
    (work / "trivial.c").write_text(TRIVIAL_C)
    subprocess.run(["cc", "-O2", "-o", str(trivial), str(work / "trivial.c")], check=True)
    installation = work / "installation"
    installation.mkdir()
    pty_host.write_installation(installation)

    results = {"vestrik first bytes": [], "vestrik complete frame": [],
               "trivial C first bytes": [], "trivial C complete frame": []}
    for _ in range(runs):  # interleaved, so both see the same machine load
        first, complete = measure(vestrik, installation)
        results["vestrik first bytes"].append(first)
        results["vestrik complete frame"].append(complete)
        first, complete = measure(trivial, installation)
        results["trivial C first bytes"].append(first)
        results["trivial C complete frame"].append(complete)
        # The audit log grows by one block per run; start each run alike.
        (installation / "Logbuch.log").unlink(missing_ok=True)

    print("start-up in a pty, %d runs each (time from fork)" % runs)
    for name, values in results.items():
        print(summary(name, values))
    extra = [a - b for a, b in zip(results["vestrik complete frame"], results["trivial C complete frame"])]
    print(summary("vestrik over trivial C", extra))


if __name__ == "__main__":
    main()
