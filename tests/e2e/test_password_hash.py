"""The password hash on both builds: SHA-256, HMAC-SHA-256 and
PBKDF2-HMAC-SHA-256 against the published vectors of
tests/fixtures/crypto_vectors.txt and against Python's hashlib and hmac on
random inputs, through cryptvec-host on Linux and CRYPTVEC.COM in DOSBox
(at cycles=max: the vectors include 80,000 rounds and a million bytes).
The two builds run the same file of vectors and must give the same lines.
"""

from __future__ import annotations

import hashlib
import hmac
import random
import subprocess
import tempfile
from pathlib import Path

from harness.dosbox import run_dos
from harness.arguments import parse_arguments
from harness.checks import Checks, require

ROOT = Path(__file__).resolve().parent.parent.parent
FIXTURE = ROOT / "tests/fixtures/crypto_vectors.txt"


def hex_or_dash(data: bytes) -> str:
    return data.hex() if data else "-"


def published() -> list[tuple[str, str]]:
    """(the line without its expected value, the expected value)."""
    vectors = []
    for line in FIXTURE.read_text().splitlines():
        if not line or line.startswith("#"):
            continue
        fields = line.split()
        vectors.append((" ".join(fields[:-1]), fields[-1]))
    return vectors


def random_vectors(seed: int) -> list[tuple[str, str]]:
    """Random inputs with the results of Python's own implementations:
    lengths around the block size and the padding boundary, keys longer
    than a block, several output blocks of PBKDF2."""
    rng = random.Random(seed)
    vectors = []
    for length in (0, 1, 55, 56, 63, 64, 65, 119, 120, 200):
        message = rng.randbytes(length)
        vectors.append((f"sha256 {hex_or_dash(message)} 1", hashlib.sha256(message).hexdigest()))
    for key_length, message_length in ((0, 10), (1, 0), (32, 64), (64, 100), (65, 20), (130, 150)):
        key, message = rng.randbytes(key_length), rng.randbytes(message_length)
        vectors.append((f"hmac {hex_or_dash(key)} {hex_or_dash(message)}",
                        hmac.new(key, message, hashlib.sha256).hexdigest()))
    for _ in range(8):
        password = rng.randbytes(rng.choice((0, 3, 11, 84, 100)))
        salt = rng.randbytes(rng.choice((0, 8, 16, 40)))
        rounds = rng.choice((1, 2, 7, 100, 1000))
        length = rng.choice((1, 16, 32, 33, 64, 100))
        vectors.append((f"pbkdf2 {hex_or_dash(password)} {hex_or_dash(salt)} {rounds} {length}",
                        hashlib.pbkdf2_hmac("sha256", password, salt, rounds, length).hex()))
    return vectors


def compare(c: Checks, build: str, vectors: list[tuple[str, str]], lines: list[str]) -> None:
    c.check(f"{build}: one result per vector", len(lines) == len(vectors), f"{len(lines)} for {len(vectors)}")
    for (line, expected), got in zip(vectors, lines):
        # A truncated MAC (RFC 4231 case 5) is the start of the whole one.
        c.check(f"{build}: {line[:60]}", got[:len(expected)] == expected and len(got) >= len(expected),
                f"got {got}, expected {expected}")


def main() -> None:
    args = parse_arguments()
    require("the password hash's vectors", args.host_bin / "cryptvec-host")
    c = Checks(show_passes=False)
    vectors = published() + random_vectors(20)
    c.check("the fixture holds the twelve published vectors", len(published()) == 12, str(len(published())))
    request = ("\r\n".join(line for line, _ in vectors) + "\r\n").encode()

    with tempfile.TemporaryDirectory() as scratch:
        (Path(scratch) / "CRYPTO.IN").write_bytes(request)
        subprocess.run([str(args.host_bin / "cryptvec-host"), scratch], check=True, timeout=120)
        host = (Path(scratch) / "CRYPTO.OUT").read_bytes().decode().split("\r\n")[:-1]
    compare(c, "host", vectors, host)

    if c.need("the DOS build's vectors", "dosbox", args.dos_dir / "CRYPTVEC.COM"):
        r = run_dos(args.dos_dir / "CRYPTVEC.COM", files={"CRYPTO.IN": request}, timeout=600)
        c.check("CRYPTVEC.COM ends with ERRORLEVEL 0", r.errorlevel == 0, r.describe())
        out = r.file("CRYPTO.OUT") or b""
        dos = out.decode("ascii", "replace").split("\r\n")[:-1]
        compare(c, "DOS", vectors, dos)
        c.check("DOS and host give the same lines", dos == host)
    c.finish()


if __name__ == "__main__":
    main()
