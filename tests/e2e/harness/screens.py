"""The PC's text screen as every test reads it: 80x25 cells of character
and attribute with the cursor, as SCRDUMP.COM and the recorders write it
(a dump: the cells and 8 bytes of kind, sequence number and cursor), as a
FreeDOS PC's video memory holds it or as the terminal emulator shows it,
and how two of them differ."""

from __future__ import annotations

from dataclasses import dataclass

from harness import cp437

SCREEN_BYTES = 4000
DUMP_BYTES = 4008

# --- screens ----------------------------------------------------------------------------

@dataclass(frozen=True)
class Screen:
    """80x25 cells (character, attribute) and the cursor (1-based column
    and row); where known, the video mode, its columns and rows (the
    BIOS's)."""

    cells: bytes  # 4000 bytes: character, attribute, row by row
    cursor: tuple[int, int]
    video: tuple[int, int, int] | None = None

    @property
    def column(self) -> int:
        return self.cursor[0]

    @property
    def row(self) -> int:
        return self.cursor[1]

    def char(self, column: int, row: int) -> int:
        return self.cells[((row - 1) * 80 + column - 1) * 2]

    def attr(self, column: int, row: int) -> int:
        return self.cells[((row - 1) * 80 + column - 1) * 2 + 1]

    def row_cells(self, row: int) -> bytes:
        return self.cells[(row - 1) * 160:row * 160]

    def row_text(self, row: int) -> str:
        """The row as readable text: control codes as spaces."""
        return "".join(cp437.text_char(self.char(c, row)) for c in range(1, 81))

    def text(self) -> str:
        return "\n".join(self.row_text(r) for r in range(1, 26))

    def row_glyphs(self, row: int) -> str:
        """The row as the PC shows it: control codes as their symbols."""
        return "".join(cp437.glyph(self.char(c, row)) for c in range(1, 81))

    def glyphs(self) -> str:
        return "\n".join(self.row_glyphs(r) for r in range(1, 26))

    def contains(self, text: str) -> bool:
        return any(text in self.row_text(r) for r in range(1, 26))

    def blanked(self) -> Screen:
        """Character 0 as a space: what a terminal can show."""
        cells = bytearray(self.cells)
        for i in range(0, SCREEN_BYTES, 2):
            if cells[i] == 0:
                cells[i] = 0x20
        return Screen(bytes(cells), self.cursor, self.video)


def screen_from_grid(grid, cursor) -> Screen:
    """A pty_host grid (rows of [character, attribute]) as a Screen."""
    cells = bytearray()
    for r in range(25):
        for c in range(80):
            ch, attr = grid[r][c]
            cells.append(cp437.glyph_byte(ch))
            cells.append(attr & 0xFF)
    return Screen(bytes(cells), cursor)


def screen_from_dump(data: bytes) -> tuple[Screen, str, int]:
    """A recorder file: the screen, the kind ('K', 'C', 'E') and the sequence number."""
    screen = Screen(data[:SCREEN_BYTES], (data[4000] + 1, data[4001] + 1))
    return screen, chr(data[4002]), data[4004] | data[4005] << 8


def differing_cells(a: Screen, b: Screen) -> int:
    return sum(1 for i in range(0, SCREEN_BYTES, 2) if a.cells[i:i + 2] != b.cells[i:i + 2])


def screen_diff(a: Screen, b: Screen, names: tuple[str, str], cursor: bool = True) -> str:
    """The rows with differing characters or attributes (and the cursor):
    empty when the screens agree."""
    out = []
    width = max(len(n) for n in names)
    for row in range(1, 26):
        ra, rb = a.row_cells(row), b.row_cells(row)
        if ra == rb:
            continue
        out.append(f"row {row:2}  {names[0]:>{width}}: |{a.row_glyphs(row)}|")
        out.append(f"        {names[1]:>{width}}: |{b.row_glyphs(row)}|")
        columns = [c for c in range(1, 81) if ra[(c - 1) * 2:c * 2] != rb[(c - 1) * 2:c * 2]]
        marks = "".join("^" if c in columns else " " for c in range(1, 81))
        out.append(f"        {'':>{width}}   {marks}")
        for kind, offset, value_a, value_b in (("attributes", 1, a.attr, b.attr), ("characters", 0, a.char, b.char)):
            differing = [c for c in columns if ra[(c - 1) * 2 + offset] != rb[(c - 1) * 2 + offset]]
            if differing:
                shown = differing[:12]
                out.append(f"        {kind} at columns {_ranges(differing)}: "
                           f"{names[0]} {' '.join('%02X' % value_a(c, row) for c in shown)}"
                           f" / {names[1]} {' '.join('%02X' % value_b(c, row) for c in shown)}"
                           + (" ..." if len(differing) > len(shown) else ""))
    if cursor and a.cursor != b.cursor:
        out.append(f"cursor  {names[0]} {a.cursor} / {names[1]} {b.cursor}")
    return "\n".join(out)


def _ranges(columns: list[int]) -> str:
    parts, start, prev = [], None, None
    for c in columns:
        if start is None:
            start = prev = c
        elif c == prev + 1:
            prev = c
        else:
            parts.append(f"{start}" if start == prev else f"{start}-{prev}")
            start = prev = c
    if start is not None:
        parts.append(f"{start}" if start == prev else f"{start}-{prev}")
    return ",".join(parts)


def distinct(screens: list[Screen]) -> list[Screen]:
    """Consecutive repeats (cells only) dropped."""
    out: list[Screen] = []
    for s in screens:
        if not out or out[-1].cells != s.cells:
            out.append(s)
    return out
