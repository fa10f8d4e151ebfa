#!/usr/bin/env python3
"""Pictures of the lock's screens for the documentation, taken from
VESTRIK.COM running in DOSBox under the screen recorder (SCREC.COM) and
drawn as a VGA text screen would show them: an 8x16 PC console font in
9-dot cells (the ninth column repeats the eighth for the line-drawing
characters C0h-DFh, as a VGA does), the 16 standard colours, blinking text
drawn steady, the cursor as an underline.

    python3 tools/pictures/render.py [--dos-dir build/dos] [--host-bin build/host/bin]
                                     [--out docs/pictures] [--real-time]

Needs `make dos` (VESTRIK.COM, SCREC.COM, SCRDUMP.COM), `make host`
(vestrik-setup writes the installations), dosbox, faketime and a PSF font
(Debian package console-data: /usr/share/consolefonts/default8x16.psf.gz).
The lockouts run with the emulated clock ten times as fast as real time
(the screens are the same; --real-time takes the real two minutes).
"""

from __future__ import annotations

import argparse
import glob
import gzip
import os
import struct
import shutil
import sys
import tempfile
import zlib
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO / "tests" / "e2e"))
from harness import scenario_definition  # noqa: E402
from harness import scenario_runs  # noqa: E402
from harness import screens  # noqa: E402
from harness import cp437  # noqa: E402

FONT = Path("/usr/share/consolefonts/default8x16.psf.gz")
CELL_WIDTH, CELL_HEIGHT = 9, 16

# The 16 colours of the VGA text modes (the BIOS's default palette).
PALETTE = [
    (0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
    (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
    (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF),
]


# --- the font ----------------------------------------------------------------------------

def load_font(path: Path) -> list[bytes]:
    """The 16 rows of bits of each code page 437 character, found through
    the font's Unicode table (PSF 1 or 2), so that the font's own glyph
    order does not matter."""
    data = gzip.open(path).read() if path.suffix == ".gz" else path.read_bytes()
    if data[:2] == b"\x36\x04":
        mode, height = data[2], data[3]
        count, width_bytes, start = (512 if mode & 1 else 256), 1, 4
        glyphs = [data[start + i * height:start + (i + 1) * height] for i in range(count)]
        table = data[start + count * height:] if mode & 2 else b""
        unicode_map = _psf1_table(table, count)
    elif data[:4] == b"\x72\xb5\x4a\x86":
        _, header, flags, count, size, height, width = struct.unpack("<7I", data[4:32])
        if width != 8:
            raise ValueError(f"{path}: glyphs {width} wide, 8 needed")
        glyphs = [data[header + i * size:header + (i + 1) * size] for i in range(count)]
        table = data[header + count * size:] if flags & 1 else b""
        unicode_map = _psf2_table(table, count)
    else:
        raise ValueError(f"{path} is not a PSF font")
    if height != CELL_HEIGHT:
        raise ValueError(f"{path}: glyphs {height} high, 16 needed")
    by_code_point = {}
    for index, points in unicode_map.items():
        for cp in points:
            by_code_point.setdefault(cp, index)
    font = []
    missing = []
    for code in range(256):
        cp = ord(cp437.glyph(code)) if code else 0x20
        index = by_code_point.get(cp)
        if index is None:
            missing.append(code)
            index = by_code_point.get(0xFFFD, by_code_point.get(ord("?")))
        font.append(glyphs[index])
    if missing:
        print(f"note: the font has no glyph for {', '.join('%02X' % m for m in missing)}", file=sys.stderr)
    return font


def _psf1_table(table: bytes, count: int) -> dict[int, list[int]]:
    out, index, points, in_sequence = {}, 0, [], False
    for (v,) in struct.iter_unpack("<H", table[:len(table) // 2 * 2]):
        if v == 0xFFFF:
            out[index] = points
            index, points, in_sequence = index + 1, [], False
        elif v == 0xFFFE:
            in_sequence = True  # combining sequences: not single characters
        elif not in_sequence:
            points.append(v)
    if not out:  # no table: the glyphs stand in code page 437 order
        out = {i: [ord(cp437.glyph(i)) if i else 0x20] for i in range(min(count, 256))}
    return out


def _psf2_table(table: bytes, count: int) -> dict[int, list[int]]:
    out, index, i = {}, 0, 0
    points, in_sequence = [], False
    while i < len(table) and index < count:
        b = table[i]
        if b == 0xFF:
            out[index] = points
            index, points, in_sequence, i = index + 1, [], False, i + 1
            continue
        if b == 0xFE:
            in_sequence, i = True, i + 1
            continue
        length = 1 if b < 0x80 else 2 if b < 0xE0 else 3 if b < 0xF0 else 4
        ch = table[i:i + length].decode("utf-8", "replace")
        if not in_sequence:
            points.append(ord(ch[0]))
        i += length
    if not out:
        out = {i: [ord(cp437.glyph(i)) if i else 0x20] for i in range(min(count, 256))}
    return out


# --- drawing ---------------------------------------------------------------------------------

def draw(screen: screens.Screen, font: list[bytes], cursor: bool = True) -> list[bytearray]:
    """Rows of palette indices, 720 x 400."""
    width = 80 * CELL_WIDTH
    pixels = [bytearray(width) for _ in range(25 * CELL_HEIGHT)]
    for row in range(25):
        for column in range(80):
            code = screen.char(column + 1, row + 1)
            attr = screen.attr(column + 1, row + 1)
            fg, bg = attr & 0x0F, (attr >> 4) & 0x07  # bit 7 blinks: shown steady
            glyph = font[code]
            line_drawing = 0xC0 <= code <= 0xDF
            for y in range(CELL_HEIGHT):
                bits = glyph[y]
                out = pixels[row * CELL_HEIGHT + y]
                x0 = column * CELL_WIDTH
                for x in range(8):
                    out[x0 + x] = fg if bits & (0x80 >> x) else bg
                out[x0 + 8] = fg if line_drawing and bits & 1 else bg
    if cursor:
        column, row = screen.cursor
        if 1 <= column <= 80 and 1 <= row <= 25:
            fg = screen.attr(column, row) & 0x0F
            for y in (14, 15):
                line = pixels[(row - 1) * CELL_HEIGHT + y]
                for x in range(8):
                    line[(column - 1) * CELL_WIDTH + x] = fg
    return pixels


def write_png(path: Path, pixels: list[bytearray]) -> None:
    """An 8-bit palette PNG."""
    height, width = len(pixels), len(pixels[0])

    def chunk(kind: bytes, body: bytes) -> bytes:
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(line) for line in pixels)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0))
    png += chunk(b"PLTE", b"".join(bytes(c) for c in PALETTE))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    path.write_bytes(png)


# --- which screens -------------------------------------------------------------------------

def first(screens, *texts, absent=()):
    for s in screens:
        t = s.text()
        if all(x in t for x in texts) and not any(x in t for x in absent):
            return s
    raise LookupError(f"no screen shows {texts}")


def random_place(screens):
    """A countdown step of the later minutes: one short text on a black screen."""
    for s in screens:
        lines = [line.strip() for line in s.text().split("\n") if line.strip()]
        if len(lines) == 1 and lines[0].count(":") == 1 and lines[0].replace(":", "").isdigit() \
                and s.cursor[1] > 3 and s.cursor[0] > 10:
            return s
    raise LookupError("no countdown step at a random place")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--dos-dir", default=str(REPO / "build" / "dos"))
    parser.add_argument("--host-bin", default=str(REPO / "build" / "host" / "bin"))
    parser.add_argument("--out", default=str(REPO / "docs" / "pictures"))
    parser.add_argument("--font", default=str(FONT))
    parser.add_argument("--real-time", action="store_true", help="run the lockouts at real speed")
    args = parser.parse_args()
    dos_dir, host_bin, out = Path(args.dos_dir).resolve(), Path(args.host_bin).resolve(), Path(args.out)
    font = load_font(Path(args.font))

    runs = {
        "granted": scenario_definition.load(REPO / "tests" / "scenarios" / "granted_first_attempt.json"),
        "review": scenario_definition.load(REPO / "tests" / "scenarios" / "review_always_entries.json"),
        "interrupted": scenario_definition.load(REPO / "tests" / "scenarios" / "interrupted_lockout_at_start.json"),
        "denial": scenario_definition.load(Path(__file__).resolve().parent / "lockout_two_minutes.json"),
    }
    installations = {}
    for name, scenario in runs.items():
        scratch = Path(tempfile.mkdtemp(prefix="vestrik-pictures-"))
        try:
            installations[name] = scenario_definition.prepare_installation(scenario, host_bin, scratch)
        finally:
            shutil.rmtree(scratch, ignore_errors=True)
    if not args.real_time:
        # DOSBox paces its emulated timer by the monotonic clock: faked ten
        # times as fast, the lockouts' minutes pass in six seconds. The
        # harness starts DOSBox with our environment when no clock is given.
        library = sorted(glob.glob("/usr/lib/*/faketime/libfaketime.so.1"))
        if not library:
            print("faketime is not installed (Debian package faketime)", file=sys.stderr)
            return 1
        os.environ["LD_PRELOAD"] = library[0]
        os.environ["FAKETIME"] = "@1996-06-05 08:05:00 x10"
        for scenario in runs.values():
            scenario.clock = None
    with ThreadPoolExecutor(max_workers=len(runs)) as pool:
        outcomes = dict(zip(runs, pool.map(lambda n: scenario_runs.run_on_dos(runs[n], installations[n], dos_dir), runs)))
    for name, o in outcomes.items():
        if o.skipped or not o.sequence:
            print(f"{name}: no screens ({o.skipped or o.ending})", file=sys.stderr)
            return 1

    granted, review = outcomes["granted"], outcomes["review"]
    denial, interrupted = outcomes["denial"].sequence, outcomes["interrupted"].sequence
    pictures = {
        "banner_prompt": granted.key_screens[6],
        "review_entries": review.key_screens[max(review.key_screens)],
        "denial": first(denial, "» ZUGRIFF VERWEIGERT «"),
        "lockout_box": first(denial, "Verbleibende Zeit 1:42"),
        "lockout_random_place": random_place(denial),
        "restart_notice": first(denial, "Der Computer wird in 5 Sekunden neu gestartet."),
        "interrupted_lockout": first(interrupted, "ausgeschaltet", "Verbleibende Zeit 0:45"),
    }
    out.mkdir(parents=True, exist_ok=True)
    for name, screen in pictures.items():
        path = out / f"{name}.png"
        write_png(path, draw(screen, font))
        print(path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
