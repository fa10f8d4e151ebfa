"""vestrik's screen as a terminal shows it: whole 80x25 pictures of the
prompt screen in every colour, the first frame, every step of a countdown,
the renderer over a long random sequence of screens, and a terminal that is
too small."""

import random
import subprocess
import sys

from harness import pty_host
from harness.arguments import parse_arguments
from harness.checks import run_tests
from harness import terminal
from harness.cp437 import glyph

BIN = parse_arguments().host_bin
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


def expect_picture(c, picture, terminal, what):
    diff = picture.diff(terminal)
    c.check(f"{what}: the picture as expected", diff == "", "%s differs:\n%s" % (what, diff))


def test_the_prompt_screen_in_every_colour(c):
    # Between them the pairs use all 16 foregrounds and all 8 backgrounds.
    for banner, prompt in [(8, 0), (1, 9), (2, 10), (3, 11), (4, 12), (5, 13), (6, 14), (15, 7)]:
        d = scratch()
        pty_host.write_installation(d, settings=settings(banner, prompt))
        run = pty_host.HostRun(VESTRIK, d)
        run.wait_for_text("Paßwort:", 12)
        run.wait_until_reading()
        expect_picture(c, prompt_picture(banner, prompt), run.terminal, "banner %d, prompt %d" % (banner, prompt))
        c.check("the cursor after the prompt", run.terminal.cursor() == (34, 12), run.terminal.cursor())
        c.check("no sequence the terminal does not know", run.terminal.unknown == [], run.terminal.unknown)
        run.type("\r")
        result = run.finish()
        c.check("granted: exit status 0", result.status == 0, result.status)



class CountingTerminal(terminal.Terminal):
    """The terminal emulator, counting how often each cell is drawn."""

    def __init__(self):
        super().__init__()
        self.drawn = {}

    def _print(self, ch):
        super()._print(ch)
        where = (self.row, self.column - 1 if not self.wrap_pending else self.column)
        self.drawn[where] = self.drawn.get(where, 0) + 1


def test_the_first_frame_is_the_prompt_screen_with_no_blank_frame_before_it(c):
    d = scratch()
    pty_host.write_installation(d, settings=settings(9, 14))
    run = pty_host.HostRun(VESTRIK, d)
    run.wait_for_text("Paßwort:", 12)
    run.wait_until_reading()
    replay = CountingTerminal()
    replay.feed(bytes(run.output))  # all the program wrote before its first key read
    expect_picture(c, prompt_picture(9, 14), replay, "the first screen")
    c.check("the first frame draws every cell", len(replay.drawn) == 80 * 25, len(replay.drawn))
    twice = sorted(where for where, n in replay.drawn.items() if n > 1)
    c.check("the first frame draws no cell twice",
            twice == [], lambda: "%d cells drawn more than once, the first at row %d, column %d" % (
        len(twice), twice[0][0] + 1, twice[0][1] + 1))
    run.type("\r")
    c.check("granted after the first frame: exit status 0", run.finish().status == 0)

def shown_time(screen):
    """The time left the screen shows and where: ("box", text) or
    ("alone", text, column, row), 1-based; None for any other screen."""
    box = screen.row_text(11)[26:53]
    if box.startswith("║ Verbleibende Zeit "):
        return ("box", box[20:25].strip())
    texts = [(r, line) for r, line in enumerate(screen.lines(), 1) if line.strip()]
    if len(texts) == 1 and ":" in texts[0][1]:
        row, line = texts[0]
        column = len(line) - len(line.lstrip()) + 1
        return ("alone", line.strip(), column, row)
    return None


def countdown_steps(c, rate):
    """The times a pending two-minute lockout showed at start, the clock
    `rate` times as fast, each step checked as it was drawn; the steps are
    told apart as the pieces of output that came apart in time (a step
    read together with the next is seen only as that one)."""
    run = pty_host.pending_lockout_run(VESTRIK, 2, rate)
    replay = terminal.Terminal()
    box_screen = None
    seen = []
    for frame in run.frames(0.4 / rate):  # the steps come 1/rate s apart
        replay.feed(frame)
        shown = shown_time(replay)
        if shown is None:
            continue
        seen.append(shown[1])
        if shown[0] == "box":
            # Only the time changes: the rest stays as the first step drew it.
            cells = [[list(c) for c in row] for row in replay.grid]
            for column in range(46, 51):
                cells[10][column] = None
            if box_screen is None:
                box_screen = cells
            c.check("the box step draws the box screen",
                    cells == box_screen, "the box at %s:\n%s" % (shown[1], replay.text()))
        else:
            _, text, column, row = shown
            # Every cell white on black, the blanks of the old place included,
            # and the cursor after the time.
            other = [(r + 1, c + 1) for r in range(25) for c in range(80) if replay.grid[r][c][1] != 0x0F]
            c.check("the random place: the rest white on black",
                    other == [], "at %s, cells not white on black: %s" % (text, other[:8]))
            c.check("the random place: the cursor after the time",
                    replay.cursor() == (column + len(text), row), (text, column, row, replay.cursor()))
    c.check("no sequence the terminal does not know", replay.unknown == [], replay.unknown)
    return seen


def test_every_step_of_a_countdown_shows_the_time_left_and_nothing_else(c):
    # A two-minute lockout left pending runs at start: its first minute in
    # the box, the second at a new place each second, each step drawn over
    # the one before with the fewest bytes (short moves of every kind). A
    # machine too busy to read the steps apart at a fast clock gets the
    # run again at a slower one.
    expected = ["%d:%02d" % divmod(s, 60) for s in range(119, -1, -1)]
    for rate in (10, 4, 2):
        seen = countdown_steps(c, rate)
        c.check("every step in order, each once", seen == [t for t in expected if t in seen], (rate, seen))
        if seen and seen[-1] == "0:00" and len(seen) >= 100 and sum(1 for t in seen if t < "1:00") >= 50:
            break
    else:
        c.check("enough steps seen apart",
                False, "only %d of the 120 steps were seen apart, %d of the last 60, the last %s" %
                             (len(seen), sum(1 for t in seen if t < "1:00"), seen[-1] if seen else None))


def random_screens(rng, count):
    """Screens as the lock might present them one after another (cells of
    character | attribute << 8, the cursor 0-based), each a change of the
    one before: a few cells, a text written at some place with the cursor
    after it, a text blanked, a row, much of the screen, or only the cursor
    moved. Characters and attributes of every value, blink included."""
    cells = [rng.randrange(65536) for _ in range(80 * 25)]
    cursor = (rng.randrange(80), rng.randrange(25))
    screens = [(list(cells), cursor)]
    for _ in range(count):
        kind = rng.randrange(6)
        column, row = rng.randrange(80), rng.randrange(25)
        attribute = rng.randrange(256) << 8
        if kind == 0:
            for _ in range(rng.randrange(1, 5)):
                cells[rng.randrange(80 * 25)] = rng.randrange(65536)
            cursor = (rng.randrange(80), rng.randrange(25))
        elif kind in (1, 2):
            length = min(rng.randrange(1, 12), 80 - column)
            for c in range(column, column + length):
                cells[row * 80 + c] = attribute | (rng.choice((0x20, 0)) if kind == 2 else rng.randrange(256))
            cursor = (min(column + length, 79), row)
        elif kind == 3:
            for c in range(80):
                cells[row * 80 + c] = attribute | rng.randrange(256)
            cursor = (column, row)
        elif kind == 4:
            for i in range(80 * 25):
                if rng.random() < 0.3:
                    cells[i] = rng.randrange(65536)
            cursor = (column, row)
        else:
            cursor = (column, row)
        screens.append((list(cells), cursor))
    return screens


def test_the_renderer_draws_every_screen_of_a_random_sequence_exactly(c):
    # Each screen written over the one before with the fewest bytes the
    # renderer finds (moves of every kind, colours changed only where they
    # differ) must show exactly that screen, every cell and the cursor.
    rng = random.Random(11)
    screens = random_screens(rng, 400)
    data = bytearray()
    for cells, (column, row) in screens:
        for cell in cells:
            data += bytes((cell & 0xFF, cell >> 8))
        data += bytes((column, row))
    out = subprocess.run([str(BIN / "terminal-replay")], input=bytes(data), capture_output=True,
                         timeout=60, check=True).stdout
    drawn = out.split(b"\0")
    c.check("a frame for each screen", len(drawn) == len(screens) + 1, (len(drawn), len(screens)))
    replay = terminal.Terminal()
    for n, ((cells, (column, row)), frame) in enumerate(zip(screens, drawn)):
        replay.feed(frame)
        wrong = [(c + 1, r + 1) for r in range(25) for c in range(80)
                 if replay.grid[r][c] != [glyph(cells[r * 80 + c] & 0xFF), cells[r * 80 + c] >> 8]]
        c.check("every cell drawn right",
                wrong == [],
                "screen %d: cells (column, row) drawn wrong: %s; it wrote %r" % (n, wrong[:8], frame[:200]))
        c.check("the cursor where the screen has it",
                replay.cursor() == (column + 1, row + 1), "screen %d: cursor %s, not %s; it wrote %r" % (
            n, replay.cursor(), (column + 1, row + 1), frame[:200]))
    c.check("no sequence the terminal does not know", replay.unknown == [], replay.unknown)


def test_a_small_terminal_shows_a_message_until_it_is_large_enough(c):
    d = scratch()
    pty_host.write_installation(d, settings=settings(9, 14))
    run = pty_host.HostRun(VESTRIK, d, columns=60, rows=20)
    run.wait_for_text("Das Terminal muß mindestens 80×25 Zeichen groß sein.", 1)
    run.wait_for_text("60×20", 2)
    run.resize(79, 30)
    run.wait_for_text("79×30", 2)
    run.resize(100, 30)  # large enough: the whole screen, drawn anew
    run.wait_for_text("Paßwort:", 12)
    run.wait_until_reading()
    expect_picture(c, prompt_picture(9, 14), run.terminal, "after growing")
    outside = {tuple(run.terminal.grid[r][c]) for r in range(30) for c in range(100) if r >= 25 or c >= 80}
    c.check("outside 80x25 blank", outside == {(" ", 0x07)}, outside)
    c.check("the cursor after the prompt", run.terminal.cursor() == (34, 12))

    # Shrunk while the prompt waits for a key, and back: the same picture.
    run.resize(80, 24)
    run.wait_for_text("80×24", 2)
    run.resize(80, 25)
    run.wait_for_text("Paßwort:", 12)
    run.wait_until_reading()
    expect_picture(c, prompt_picture(9, 14), run.terminal, "after shrinking and growing")

    # A key typed while the terminal is too small is dropped: the prompt
    # waits for a key of its own.
    run.resize(70, 25)
    run.wait_for_text("70×25", 2)
    run.type("\r")
    run.wait_gone_round()  # the program's wait for a size has gone on past the key
    c.check("a key while too small does not end the lock", run.alive())
    run.resize(80, 25)
    run.wait_for_text("Paßwort:", 12)
    run.wait_until_reading()
    c.check("the Enter typed while too small was dropped: the prompt still waits", run.alive())
    run.type("\r")
    result = run.finish()
    c.check("granted after growing: exit status 0", result.status == 0, (result.status, result.stderr))
    c.check("the terminal handed back", result.modes_restored and result.restored_at_end())
    c.check("no sequence the terminal does not know", result.terminal.unknown == [], result.terminal.unknown)


NOTICE_LINES = ("Das Terminal muß mindestens 80×25 Zeichen groß sein.", "Jetzt ist es 80×24 Zeichen groß.",
                "Die Sperre geht von selbst weiter, sobald das Fenster groß genug ist;",
                "Tasten, die bis dahin getippt werden, verfallen.")


def test_keys_typed_while_80x24_are_dropped_when_the_lock_shows(c):
    # 80x24, the size many terminals open with: the notice says that the
    # lock goes on by itself, and the keys typed to get away from it (the
    # break keys, Esc, q; also keys typed before the lock started) are
    # typed blind: once the terminal is 80x25 the prompt shows no key of
    # them, and the password alone is the first attempt.
    for what, ahead in (("keys typed at the notice", b""), ("keys typed ahead and at the notice", b"xy")):
        d = scratch()
        pty_host.write_installation(d, password=pty_host.password_code(b"geheim"),
                                    settings=("3", "3", "1", "9", "14", "3"))  # an asterisk per key
        run = pty_host.HostRun(VESTRIK, d, columns=80, rows=24, typed_ahead=ahead)
        run.wait_for_text(NOTICE_LINES[-1], 4)
        shown = [run.terminal.row_text(r).rstrip() for r in range(1, 5)]
        c.check(f"{what}: the notice says the lock goes on by itself once the window is larger",
                shown == list(NOTICE_LINES), shown)
        run.type(b"\x03", b"\x1b", b"q", b"\x1c", b"abc", pause=0.1)  # Ctrl+C, Esc, q, Ctrl+\\, letters
        run.wait_gone_round()
        c.check(f"{what}: the break keys do not end the lock", run.alive())
        run.resize(80, 25)
        run.wait_for_text("Paßwort:", 12)
        run.wait_until_reading()
        row = run.terminal.row_text(12)
        c.check(f"{what}: the prompt shows no key typed before", "*" not in row, row)
        run.type("geheim\r")
        result = run.finish()
        c.check(f"{what}: the password alone is the first attempt: granted, exit status 0",
                result.status == 0, (result.status, result.stderr))
        log = (d / "Logbuch.log").read_bytes().decode("cp437")
        c.check(f"{what}: no failed attempt logged", "Falsches Paßwort" not in log, log)
        c.check(f"{what}: the terminal handed back", result.modes_restored and result.restored_at_end())


def test_a_message_that_ends_the_run_needs_no_large_terminal(c):
    # The installation check's message must not wait for a resize.
    d = scratch()
    result = pty_host.HostRun(VESTRIK, d, columns=40, rows=10).finish(timeout=5)
    c.check("a message too wide: exit status 2", result.status == 2, result.status)
    c.check("a message too wide: the message wrapped on the normal screen",
            result.normal_lines == ["Datei VESTRIK.001 nicht gefunden ! Insta", "llieren Sie Vestrik erneut."],
            result.normal_lines)


if __name__ == "__main__":
    sys.exit(run_tests([
        test_the_prompt_screen_in_every_colour,
        test_the_first_frame_is_the_prompt_screen_with_no_blank_frame_before_it,
        test_every_step_of_a_countdown_shows_the_time_left_and_nothing_else,
        test_the_renderer_draws_every_screen_of_a_random_sequence_exactly,
        test_a_small_terminal_shows_a_message_until_it_is_large_enough,
        test_keys_typed_while_80x24_are_dropped_when_the_lock_shows,
        test_a_message_that_ends_the_run_needs_no_large_terminal,
    ]))
