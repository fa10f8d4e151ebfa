"""Code page 437, the character set of the PC's text screen and of the
lock's files: the printable characters from Python's own codec, the 32
control codes and 127 as the symbols a PC screen shows for them."""

from __future__ import annotations

_CONTROL_GLYPHS = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"


def glyph(code: int) -> str:
    """What a PC screen shows for a code page 437 byte (0 as a blank)."""
    if code < 32:
        return _CONTROL_GLYPHS[code]
    if code == 127:
        return "⌂"
    return bytes([code]).decode("cp437")


def text_char(code: int) -> str:
    """The character of a byte in a readable text: the control codes as a
    space, 127 as it is, the rest as the screen shows it."""
    if code < 32:
        return " "
    return bytes([code]).decode("cp437")


_GLYPH_BYTE: dict[str, int] = {}
for _b in range(255, -1, -1):
    _GLYPH_BYTE.setdefault(glyph(_b), _b)
_GLYPH_BYTE[" "] = 0x20


def glyph_byte(ch: str) -> int:
    """The code page 437 byte of a character on a terminal (? when none)."""
    return _GLYPH_BYTE.get(ch, ord("?"))


def encode(text: str) -> bytes:
    """Code page 437 bytes of a text; ASCII (control codes included) as it
    is, the screen's symbols for the control codes as their codes."""
    out = bytearray()
    for c in text:
        code = ord(c) if ord(c) < 128 else _GLYPH_BYTE.get(c)
        if code is None:
            raise ValueError(f"{c!r} has no code page 437 code")
        out.append(code)
    return bytes(out)
