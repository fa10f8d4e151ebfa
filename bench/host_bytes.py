#!/usr/bin/env python3
"""Bytes vestrik writes to the terminal per frame: a countdown step in the
box (a digit or two change), a countdown step at a random place (the old
text erased, the new one drawn), an echoed key at the prompt, and for
comparison the whole start screen and a full redraw after a resize.
Beside each kind of countdown step: the cells it changed. Prints numbers;
asserts nothing.

    PYTHONPATH=tests/e2e python3 bench/host_bytes.py [--host-bin build/host/bin]
"""

import statistics

from harness import pty_host
from harness.arguments import parse_arguments
from harness import terminal


def describe(name, sizes, unit="bytes"):
    if not sizes:
        return "%-38s (none seen)" % name
    return "%-38s %3d frames   median %5.0f   max %5d %s" % (name, len(sizes), statistics.median(sizes), max(sizes), unit)


def snapshot(terminal):
    """The cells (character, attribute) the terminal shows now."""
    return [[tuple(cell) for cell in row] for row in terminal.grid]


def countdown_steps(vestrik):
    """A two-minute lockout left pending: it runs at start, first in the
    box, then at random places; the clock runs twenty times as fast."""
    run = pty_host.pending_lockout_run(vestrik, 2, 20)
    replay = terminal.Terminal()
    box, random_place = [], []
    box_cells, random_cells = [], []
    previous = None
    before = snapshot(replay)
    for chunk in run.frames(0.01):
        replay.feed(chunk)
        after = snapshot(replay)
        screen = replay.text()
        in_box = "Verbleibende Zeit" in screen
        # A time alone on the screen: a frame read in two pieces leaves a
        # screen of neither kind in between, and its second piece is no step.
        texts = [line.strip() for line in replay.lines() if line.strip()]
        at_random = len(texts) == 1 and len(texts[0]) <= 5 and ":" in texts[0]
        changed = sum(1 for r in range(25) for c in range(80) if before[r][c] != after[r][c])
        # The first frame of each phase draws the phase's screen: not a step.
        if previous == "box" and in_box:
            box.append(len(chunk))
            box_cells.append(changed)
        elif previous == "random" and at_random:
            random_place.append(len(chunk))
            random_cells.append(changed)
        previous = "box" if in_box else "random" if at_random else None
        before = after
    return box, random_place, box_cells, random_cells


def prompt_frames(vestrik):
    d = pty_host.scratch_directory("vestrik-bench-")
    pty_host.write_installation(d, settings=("3", "3", "1", "9", "14", "3"))
    run = pty_host.HostRun(vestrik, d)
    run.wait_for_text("Paßwort:", 12)
    run.pump(0.05)
    start_screen = len(run.output)
    echoes = []
    for key in "abcdef":
        before = len(run.output)
        run.type(key)
        run.wait_for(lambda t, n=len(echoes) + 1: t.row_text(12)[33:33 + n] == "*" * n)
        run.pump(0.02)
        echoes.append(len(run.output) - before)
    before = len(run.output)
    run.resize(100, 30)
    run.pump(0.2)
    redraw = len(run.output) - before
    run.send_signal(15)
    run.finish()
    return start_screen, echoes, redraw


def main():
    vestrik = parse_arguments().host_bin / "vestrik"
    box, random_place, box_cells, random_cells = countdown_steps(vestrik)
    start_screen, echoes, redraw = prompt_frames(vestrik)
    print("bytes written to the terminal per frame; beside the countdown steps their floor: the cells")
    print("that changed (a byte each at least) and the least bytes known to do the step (box: a backspace")
    print("and the digit, 2, or 4 when two digits change; a random place: 16 with an erase of the old")
    print("time, CSI 1 K, which leaves blanks in the terminal's own colour instead of the screen's white,")
    print("or 8 to blank the old time in the screen's colours, a move of 8 at most and the 4 of the new time)")
    print(describe("countdown step in the box", box))
    print(describe("  floor: cells changed", box_cells, "cells"))
    print(describe("countdown step at a random place", random_place))
    print(describe("  floor: cells changed", random_cells, "cells"))
    print(describe("echoed key (asterisk) at the prompt", echoes))
    print("%-38s %5d bytes" % ("start-up to the prompt screen", start_screen))
    print("%-38s %5d bytes" % ("full redraw after a resize", redraw))


if __name__ == "__main__":
    main()
