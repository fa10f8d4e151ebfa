"""A small VT emulator of our own for what the Linux program `vestrik`
writes to its terminal (cursor positioning, SGR colours, erase, alternate
screen, bell): a test reads back the screen as a grid of characters and PC
attributes; and expected screens (Picture) to compare it with."""

import codecs
import re

COLUMNS = 80
ROWS = 25

# ANSI colour numbers are red = 1, blue = 4; on the PC red is 4, blue is 1.
_ANSI_NAMES = ["black", "red", "green", "yellow", "blue", "magenta", "cyan", "white"]
_PC_NUMBER = {"black": 0, "blue": 1, "green": 2, "cyan": 3, "red": 4, "magenta": 5, "yellow": 6, "white": 7}

def _ansi_to_pc(n):
    return _PC_NUMBER[_ANSI_NAMES[n]]


class Terminal:
    """A VT/xterm subset: enough for what vestrik writes, strict about the rest.

    Cells hold a Unicode character and a PC attribute byte (foreground bits
    0-3, background 4-6, blink 7). The terminal's default colours count as
    light grey on black (0x07). Sequences it does not know are collected in
    `unknown`.
    """

    def __init__(self, columns=COLUMNS, rows=ROWS):
        self.columns, self.rows = columns, rows
        self.main = self._blank_grid()
        self.alternate = self._blank_grid()
        self.using_alternate = False
        self.column = 0
        self.row = 0
        self.saved_cursor = (0, 0)
        self.foreground, self.background, self.blink = 7, 0, False
        self.autowrap = True
        self.cursor_visible = True
        self.wrap_pending = False
        self.bells = 0
        self.unknown = []
        self._decoder = codecs.getincrementaldecoder("utf-8")("replace")
        self._state = "ground"
        self._sequence = ""

    # --- reading the screen ---------------------------------------------------------
    @property
    def grid(self):
        return self.alternate if self.using_alternate else self.main

    def char(self, column, row):
        """The character at 1-based (column, row)."""
        return self.grid[row - 1][column - 1][0]

    def attr(self, column, row):
        return self.grid[row - 1][column - 1][1]

    def row_text(self, row, grid=None):
        """Row `row` (1-based), the first 80 columns, as a string."""
        g = grid or self.grid
        return "".join(g[row - 1][c][0] for c in range(min(COLUMNS, self.columns)))

    def text(self, grid=None):
        return "\n".join(self.row_text(r, grid) for r in range(1, min(ROWS, self.rows) + 1))

    def cursor(self):
        """The cursor, 1-based (column, row)."""
        return self.column + 1, self.row + 1

    def lines(self, grid=None):
        """The rows with trailing blanks removed, trailing empty rows dropped."""
        g = grid or self.grid
        rows = ["".join(c[0] for c in row).rstrip() for row in g]
        while rows and not rows[-1]:
            rows.pop()
        return rows

    # --- changes from outside -------------------------------------------------------
    def resize(self, columns, rows):
        for name in ("main", "alternate"):
            old = getattr(self, name)
            new = [[list(old[r][c]) if r < self.rows and c < self.columns else [" ", 0x07]
                    for c in range(columns)] for r in range(rows)]
            setattr(self, name, new)
        self.columns, self.rows = columns, rows
        self.column = min(self.column, columns - 1)
        self.row = min(self.row, rows - 1)

    def feed(self, data):
        for ch in self._decoder.decode(data):
            self._char(ch)

    def snapshot(self):
        """The emulator's whole state, for restore()."""
        state = dict(self.__dict__)
        for name in ("main", "alternate"):
            state[name] = [[list(c) for c in row] for row in state[name]]
        state["unknown"] = list(self.unknown)
        state["_decoder"] = self._decoder.getstate()
        return state

    def restore(self, state):
        """Back to the state snapshot() took."""
        decoder = state["_decoder"]
        self.__dict__.update(state)
        self._decoder = codecs.getincrementaldecoder("utf-8")("replace")
        self._decoder.setstate(decoder)

    # --- the emulation --------------------------------------------------------------
    def _blank_grid(self):
        return [[[" ", 0x07] for _ in range(self.columns)] for _ in range(self.rows)]

    def _attribute(self):
        return (self.foreground & 0x0F) | ((self.background & 7) << 4) | (0x80 if self.blink else 0)

    def _erased(self):
        return [" ", ((self.background & 7) << 4) | 0x07]

    def _line_feed(self):
        if self.row == self.rows - 1:
            g = self.grid
            del g[0]
            g.append([self._erased() for _ in range(self.columns)])
        else:
            self.row += 1

    def _char(self, ch):
        if self._state == "escape":
            self._escape(ch)
        elif self._state == "csi":
            self._sequence += ch
            if "\x40" <= ch <= "\x7e":
                self._state = "ground"
                self._csi(self._sequence)
            elif ch == "\x1b":
                self.unknown.append("CSI cut short: " + repr(self._sequence))
                self._state = "escape"
        elif ch == "\x1b":
            self._state = "escape"
        elif ch == "\r":
            self.column = 0
            self.wrap_pending = False
        elif ch == "\n":
            self._line_feed()
            self.wrap_pending = False
        elif ch == "\b":
            self.column = max(0, self.column - 1)
            self.wrap_pending = False
        elif ch == "\a":
            self.bells += 1
        elif ch == "\t":
            self.column = min(self.columns - 1, (self.column // 8 + 1) * 8)
        elif ord(ch) < 32 or ord(ch) == 127:
            self.unknown.append("control %d" % ord(ch))
        else:
            self._print(ch)

    def _print(self, ch):
        if self.wrap_pending and self.autowrap:
            self.column = 0
            self._line_feed()
        self.wrap_pending = False
        self.grid[self.row][self.column] = [ch, self._attribute()]
        if self.column == self.columns - 1:
            self.wrap_pending = True
        else:
            self.column += 1

    def _escape(self, ch):
        self._state = "ground"
        if ch == "[":
            self._state = "csi"
            self._sequence = ""
        elif ch == "7":
            self.saved_cursor = (self.column, self.row)
        elif ch == "8":
            self.column, self.row = self.saved_cursor
        else:
            self.unknown.append("ESC " + repr(ch))

    def _numbers(self, params, default):
        out = []
        for p in params.split(";") if params else []:
            out.append(int(p) if p.isdigit() else default)
        return out

    def _csi(self, sequence):
        final, params = sequence[-1], sequence[:-1]
        private = params.startswith("?")
        if private:
            params = params[1:]
        if not re.fullmatch(r"[0-9;]*", params):
            self.unknown.append("CSI " + repr(sequence))
            return
        n = self._numbers(params, 1)
        first = n[0] if n else 1
        self.wrap_pending = False
        if private:
            if final in "hl":
                for mode in self._numbers(params, 0):
                    self._private_mode(mode, final == "h")
            else:
                self.unknown.append("CSI ?" + repr(sequence))
        elif final in "Hf":
            row = n[0] if len(n) > 0 and n[0] > 0 else 1
            column = n[1] if len(n) > 1 and n[1] > 0 else 1
            self.row = min(row, self.rows) - 1
            self.column = min(column, self.columns) - 1
        elif final == "A":
            self.row = max(0, self.row - max(first, 1))
        elif final == "B":
            self.row = min(self.rows - 1, self.row + max(first, 1))
        elif final == "C":
            self.column = min(self.columns - 1, self.column + max(first, 1))
        elif final == "D":
            self.column = max(0, self.column - max(first, 1))
        elif final == "G":
            self.column = min(max(first, 1), self.columns) - 1
        elif final == "d":
            self.row = min(max(first, 1), self.rows) - 1
        elif final == "J":
            self._erase_display(n[0] if n else 0)
        elif final == "K":
            self._erase_line(n[0] if n else 0)
        elif final == "m":
            self._sgr(self._numbers(params, 0) or [0])
        else:
            self.unknown.append("CSI " + repr(sequence))

    def _erase_display(self, how):
        g = self.grid
        cells = [(r, c) for r in range(self.rows) for c in range(self.columns)]
        here = self.row * self.columns + self.column
        for r, c in cells:
            i = r * self.columns + c
            if how == 2 or how == 3 or (how == 0 and i >= here) or (how == 1 and i <= here):
                g[r][c] = self._erased()

    def _erase_line(self, how):
        for c in range(self.columns):
            if how == 2 or (how == 0 and c >= self.column) or (how == 1 and c <= self.column):
                self.grid[self.row][c] = self._erased()

    def _private_mode(self, mode, on):
        if mode in (1049, 1047, 47):
            if on and not self.using_alternate:
                if mode == 1049:
                    self.saved_cursor = (self.column, self.row)
                self.using_alternate = True
                self.alternate = self._blank_grid()
            elif not on and self.using_alternate:
                self.using_alternate = False
                if mode == 1049:
                    self.column, self.row = self.saved_cursor
        elif mode == 7:
            self.autowrap = on
        elif mode == 25:
            self.cursor_visible = on
        else:
            self.unknown.append("mode ?%d %s" % (mode, "h" if on else "l"))

    def _sgr(self, codes):
        for code in codes:
            if code == 0:
                self.foreground, self.background, self.blink = 7, 0, False
            elif code == 5:
                self.blink = True
            elif code == 25:
                self.blink = False
            elif 30 <= code <= 37:
                self.foreground = _ansi_to_pc(code - 30)
            elif 90 <= code <= 97:
                self.foreground = 8 + _ansi_to_pc(code - 90)
            elif code == 39:
                self.foreground = 7
            elif 40 <= code <= 47:
                self.background = _ansi_to_pc(code - 40)
            elif code == 49:
                self.background = 0
            else:
                self.unknown.append("SGR %d" % code)


# --- expected screens -----------------------------------------------------------------

class Picture:
    """An expected 80x25 screen: one character and attribute everywhere,
    then painted with texts and runs (1-based columns and rows)."""

    def __init__(self, attribute=0x07, char=" "):
        self.cells = [[[char, attribute] for _ in range(COLUMNS)] for _ in range(ROWS)]

    def text(self, column, row, text, attribute):
        for i, ch in enumerate(text):
            self.cells[row - 1][column - 1 + i] = [ch, attribute]
        return self

    def fill(self, column, row, count, char, attribute):
        return self.text(column, row, char * count, attribute)

    def diff(self, terminal, grid=None):
        """Empty when the terminal shows this picture; else the rows that differ."""
        g = grid or terminal.grid
        out = []
        for r in range(ROWS):
            want = self.cells[r]
            have = g[r][:COLUMNS] if r < len(g) else []
            if [tuple(c) for c in want] != [tuple(c) for c in have]:
                out.append("row %2d want: %s" % (r + 1, "".join(c[0] for c in want)))
                out.append("       have: %s" % "".join(c[0] for c in have))
                out.append("  attrs want: %s" % " ".join("%02X" % c[1] for c in want))
                out.append("        have: %s" % " ".join("%02X" % c[1] for c in have))
        return "\n".join(out)
