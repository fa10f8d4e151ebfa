"""vestrik's screen as a terminal shows it: whole 80x25 pictures of the
prompt screen in every colour, the first frame, and a terminal that is too
small."""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from harness import pty_host  # noqa: E402
from harness import terminal  # noqa: E402

BIN = pty_host.host_bin_from_arguments(sys.argv)
VESTRIK = BIN / "vestrik"

SHADE, TOP_LEFT, TOP_RIGHT, BOTTOM_LEFT, BOTTOM_RIGHT, HORIZONTAL, VERTICAL = "▒╔╗╚╝═║"


def scratch():
    return pty_host.scratch_directory()


def settings(banner, prompt):
    return ("3", "3", "3", str(banner), str(prompt), "3")


def prompt_picture(banner, prompt):
    """The start screen with the first prompt, as the system draws it."""
    p = terminal.Picture(0x07)
    p.fill(2, 1, 78, " ", prompt | (banner % 8) << 4)
    p.text(29, 1, "Vestrik 3.40", prompt | (banner % 8) << 4)
    for row in range(2, 24):
        p.text(1, row, " " + SHADE * 78, banner)
    p.text(21, 11, TOP_LEFT + HORIZONTAL * 38 + TOP_RIGHT, banner)
    for row in (12, 13, 14):
        p.text(21, row, VERTICAL + " " * 38 + VERTICAL, banner)  # character 0 inside: empty cells
    p.text(21, 15, BOTTOM_LEFT + HORIZONTAL * 38 + BOTTOM_RIGHT, banner)
    p.fill(34, 12, 20, " ", prompt)  # the field, blanked in the colour of the moment
    p.text(26, 12, "Paßwort:", prompt)
    return p


def expect_picture(picture, terminal, what):
    diff = picture.diff(terminal)
    assert diff == "", "%s differs:\n%s" % (what, diff)


def test_the_prompt_screen_in_every_colour():
    # Between them the pairs use all 16 foregrounds and all 8 backgrounds.
    for banner, prompt in [(8, 0), (1, 9), (2, 10), (3, 11), (4, 12), (5, 13), (6, 14), (15, 7)]:
        d = scratch()
        pty_host.write_installation(d, settings=settings(banner, prompt))
        run = pty_host.HostRun(VESTRIK, d)
        run.wait_for_text("Paßwort:", 12)
        run.pump(0.05)
        expect_picture(prompt_picture(banner, prompt), run.terminal, "banner %d, prompt %d" % (banner, prompt))
        assert run.terminal.cursor() == (34, 12), run.terminal.cursor()
        assert run.terminal.unknown == [], run.terminal.unknown
        run.type("\r")
        result = run.finish()
        assert result.status == 0, result.status



class CountingTerminal(terminal.Terminal):
    """The terminal emulator, counting how often each cell is drawn."""

    def __init__(self):
        super().__init__()
        self.drawn = {}

    def _print(self, ch):
        super()._print(ch)
        where = (self.row, self.column - 1 if not self.wrap_pending else self.column)
        self.drawn[where] = self.drawn.get(where, 0) + 1


def test_the_first_frame_is_the_prompt_screen_with_no_blank_frame_before_it():
    d = scratch()
    pty_host.write_installation(d, settings=settings(9, 14))
    run = pty_host.HostRun(VESTRIK, d)
    run.wait_for_text("Paßwort:", 12)
    run.pump(0.1)
    replay = CountingTerminal()
    replay.feed(bytes(run.output))  # all the program wrote before its first key read
    expect_picture(prompt_picture(9, 14), replay, "the first screen")
    assert len(replay.drawn) == 80 * 25, len(replay.drawn)
    twice = sorted(where for where, n in replay.drawn.items() if n > 1)
    assert twice == [], "%d cells drawn more than once, the first at row %d, column %d" % (
        len(twice), twice[0][0] + 1, twice[0][1] + 1)
    run.type("\r")
    assert run.finish().status == 0

def test_a_small_terminal_shows_a_message_until_it_is_large_enough():
    d = scratch()
    pty_host.write_installation(d, settings=settings(9, 14))
    run = pty_host.HostRun(VESTRIK, d, columns=60, rows=20)
    run.wait_for_text("Das Terminal muss mindestens 80×25 Zeichen groß sein.", 1)
    run.wait_for_text("60×20", 2)
    run.resize(79, 30)
    run.wait_for_text("79×30", 2)
    run.resize(100, 30)  # large enough: the whole screen, drawn anew
    run.wait_for_text("Paßwort:", 12)
    run.pump(0.05)
    expect_picture(prompt_picture(9, 14), run.terminal, "after growing")
    outside = {tuple(run.terminal.grid[r][c]) for r in range(30) for c in range(100) if r >= 25 or c >= 80}
    assert outside == {(" ", 0x07)}, outside
    assert run.terminal.cursor() == (34, 12)

    # Shrunk while the prompt waits for a key, and back: the same picture.
    run.resize(80, 24)
    run.wait_for_text("80×24", 2)
    run.resize(80, 25)
    run.wait_for_text("Paßwort:", 12)
    run.pump(0.05)
    expect_picture(prompt_picture(9, 14), run.terminal, "after shrinking and growing")

    # A key typed while the terminal is too small waits for the prompt.
    run.resize(70, 25)
    run.wait_for_text("70×25", 2)
    run.type("\r")
    run.pump(0.2)
    assert run.alive()
    run.resize(80, 25)
    result = run.finish()
    assert result.status == 0, (result.status, result.stderr)
    assert result.modes_restored and result.restored_at_end()
    assert result.terminal.unknown == [], result.terminal.unknown


def test_a_message_that_ends_the_run_needs_no_large_terminal():
    # The installation check's message must not wait for a resize.
    d = scratch()
    result = pty_host.HostRun(VESTRIK, d, columns=40, rows=10).finish(timeout=5)
    assert result.status == 2, result.status  # the installation check's failure
    assert result.normal_lines == ["Datei VESTRIK.001 nicht gefunden ! Insta", "llieren Sie Vestrik erneut."], \
        result.normal_lines


if __name__ == "__main__":
    sys.exit(pty_host.run_tests([
        test_the_prompt_screen_in_every_colour,
        test_the_first_frame_is_the_prompt_screen_with_no_blank_frame_before_it,
        test_a_small_terminal_shows_a_message_until_it_is_large_enough,
        test_a_message_that_ends_the_run_needs_no_large_terminal,
    ]))
