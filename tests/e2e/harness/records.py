"""The records of the lock's files as the tests write them: short strings
(a length byte, the characters, zero bytes up to the record's capacity),
the password and settings files, the mark of a change of the three files,
whole installations, and the fields of a hashed password record."""

from __future__ import annotations

import re

# Vestrik.003 with a lockout of 5 minutes and nothing pending.
LOCKOUT_FIVE_MINUTES = b"\x02\x30\x35\x02\x30\x30"
# Six settings records that never show the journal.
NEVER_REVIEW = ("3", "3", "3", "3", "3", "3")


def short_string_record(text: bytes | str, capacity: int) -> bytes:
    """A record of the lock's files: the length byte, the characters (code
    page 437), zero bytes up to `capacity` characters."""
    text = text if isinstance(text, bytes) else text.encode("cp437")
    return bytes([len(text)]) + text + bytes(capacity - len(text))


def password_file(code: bytes) -> bytes:
    """Vestrik.001 holding one password record of the given key codes."""
    return short_string_record(code, 255)


def settings_file(*texts: bytes | str) -> bytes:
    """Vestrik.002 holding one record of two characters per text."""
    return b"".join(short_string_record(t, 2) for t in texts)


def installation_files(password: bytes = b"", settings=NEVER_REVIEW, lockout: bytes = LOCKOUT_FIVE_MINUTES,
                       journal: bytes | None = None) -> dict[str, bytes]:
    """Vestrik.001 (the encoded password), Vestrik.002 (the settings
    records), Vestrik.003 (the lockout state) and, when given, the journal
    Vestrik.004."""
    files = {"Vestrik.001": password_file(password), "Vestrik.002": settings_file(*settings),
             "Vestrik.003": lockout}
    if journal is not None:
        files["Vestrik.004"] = journal
    return files


def change_mark(old: list[bytes | None], new: list[bytes], attributes: tuple[int, int, int] = (0, 0, 0)) -> bytes:
    """The mark of a change of the three files (Vestrik.n00 or .o00): the
    old files (None: not there) with their attributes, and the new ones.
    Its bytes: "VM", 1, for each file 1 or 0 (there before), the
    attributes, the old size and the new size (4 bytes each, lowest first),
    then Fletcher's 16-bit sum of those bytes, lowest first."""
    body = bytearray(b"VM\x01")
    for was, now, attrs in zip(old, new, attributes):
        body += bytes([0 if was is None else 1, attrs if was is not None else 0])
        body += len(was or b"").to_bytes(4, "little") + len(now).to_bytes(4, "little")
    a = b = 0
    for byte in body:
        a = (a + byte) % 255
        b = (b + a) % 255
    return bytes(body) + bytes([a, b])


_HASHED_RECORD = re.compile(rb"#1:([1-9][0-9]{0,6}):([0-9a-f]{32}):([0-9a-f]{64})")


def hashed_fields(data: bytes | None) -> tuple[int, bytes, bytes] | None:
    """(count, salt, hash) of a hashed Vestrik.001 of one 256-byte record,
    None for any other file."""
    if data is None or len(data) != 256:
        return None
    found = _HASHED_RECORD.fullmatch(data[1:1 + data[0]])
    if not found:
        return None
    return int(found.group(1)), bytes.fromhex(found.group(2).decode()), bytes.fromhex(found.group(3).decode())
