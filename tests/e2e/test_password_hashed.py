"""A hashed installation made by either setup tool, and the lock on every
target: vestrik-setup and the lock in a pseudo-terminal, VSETUP.COM and
VESTRIK.COM in DOSBox, and both on the FreeDOS PC. Vestrik.001 is checked
by its fields and by the hash Python's hashlib derives from its own salt
and count (the tools have no way to fix the salt); it holds neither the
password nor its codes, and two installations of one password differ.
"""

from __future__ import annotations

import hashlib
import subprocess
import tempfile
from pathlib import Path

from harness import freedos, pty_host
from harness.checks import Checks
from harness.dosbox import run_dos
from harness.arguments import parse_arguments
from harness.records import hashed_fields as fields

NAMES = ("VESTRIK.001", "VESTRIK.002", "VESTRIK.003")
HOST_DEFAULT_COUNT = 474  # vestrik-setup's default: about a second of a 386


def check_hashed(c: Checks, what: str, data: bytes | None, keys: bytes, count: int | None) -> tuple | None:
    """The record's fields, the hash of the keys' codes from its own salt,
    and neither the password nor its codes in the file."""
    f = fields(data)
    if not c.check(f"{what}: Vestrik.001 is one hashed record", f is not None, repr(data[:120] if data else data)):
        return None
    rounds, salt, digest = f
    if count is not None:
        c.check(f"{what}: {count} rounds", rounds == count, str(rounds))
    code = pty_host.password_code(keys)
    c.check(f"{what}: the hash is PBKDF2-HMAC-SHA-256 of the codes from the record's salt",
            hashlib.pbkdf2_hmac("sha256", code, salt, rounds, 32) == digest)
    # The text is nothing but the fields (the pattern matched it whole), the
    # rest of the record zeros; the codes (9 digits or more here) are not in
    # it. The password itself may turn up in the hexadecimal by chance
    # ("abc" does in about one salt and hash of 40), so it is not looked for.
    c.check(f"{what}: the file holds nothing but the fields, not the codes",
            data[1 + data[0]:] == bytes(255 - data[0]) and len(code) >= 9 and code not in data)
    return f


def host_setup(host_bin: Path, directory: Path, args: list[str], line: bytes) -> subprocess.CompletedProcess:
    return subprocess.run([str(host_bin / "vestrik-setup"), "--dir", str(directory), "--password-stdin"] + args,
                          input=line, capture_output=True, timeout=60)


def test_host(c: Checks, host_bin: Path) -> dict[str, bytes]:
    d = pty_host.scratch_directory()
    done = host_setup(host_bin, d, ["--store", "hashed", "--review", "never", "--echo", "asterisk"], b"abc\n")
    c.check("host: vestrik-setup --store hashed ends 0", done.returncode == 0, done.stderr.decode())
    first = check_hashed(c, "host", (d / "Vestrik.001").read_bytes(), b"abc", HOST_DEFAULT_COUNT)
    files = {p.name.upper(): p.read_bytes() for p in d.iterdir()}
    shown = subprocess.run([str(host_bin / "vestrik-setup"), "--dir", str(d), "--show"], capture_output=True,
                           timeout=30).stdout.decode()
    c.check("host: --show names the hashed form", f"Paßwort:                      Hash, {HOST_DEFAULT_COUNT} Durchläufe (--store hashed)\n"
            in shown, shown)

    run = pty_host.HostRun(host_bin / "vestrik", d)
    run.wait_for_text("Paßwort:", 12)
    run.type("abd\r")
    run.wait_for_text("Paßwort:", 13)
    c.check("host lock: a wrong password is refused", run.alive())
    run.type("abc\r")
    result = run.finish()
    c.check("host lock: the right one is granted", result.status == 0, f"{result.status} {result.stderr}")

    again = pty_host.scratch_directory()
    host_setup(host_bin, again, ["--store", "hashed"], b"abc\n")
    second = fields((again / "Vestrik.001").read_bytes())
    c.check("host: two installations of one password differ in salt and hash",
            first is not None and second is not None and first[1] != second[1] and first[2] != second[2])
    return files


def test_dosbox(c: Checks, dos_dir: Path, host_files: dict[str, bytes]) -> None:
    vsetup, vestrik = dos_dir / "VSETUP.COM", dos_dir / "VESTRIK.COM"
    # 176 and 177 share a code: either opens.
    r = run_dos(vsetup, keys=b"x\xb0y\r\n",
                args="--password-stdin --store hashed --iterations 40 --attempts 2 --review never --lockout 0")
    c.check("DOS: VSETUP --store hashed ends 0", r.errorlevel == 0, r.describe())
    installed = {n: r.file(n) for n in NAMES}
    f = check_hashed(c, "DOS", installed["VESTRIK.001"], b"x\xb0y", 40)
    if f is None:
        return
    granted = run_dos(vestrik, files=installed, keys=b"x\xb2y\rx\xb1y\r")
    c.check("DOS lock: a wrong entry refused, then the character that shares the code granted",
            granted.errorlevel == 0, granted.describe())
    journal = granted.file("VESTRIK.004") or b""
    c.check("DOS lock: one failed attempt in the journal", journal.count(b"\r\n") == 1, repr(journal))
    denied = run_dos(vestrik, files=installed, keys=b"x\xb2y\rxy\r", timeout=120)
    c.check("DOS lock: two wrong entries: the denial", denied.restarted, denied.describe())

    # The same options on the host: the same settings and lockout files, and
    # a hashed record of the same count whose hash matches its own salt.
    with tempfile.TemporaryDirectory() as scratch:
        host_setup(Path(HOST_BIN), Path(scratch), ["--store", "hashed", "--iterations", "40", "--attempts", "2",
                                                   "--review", "never", "--lockout", "0"], "x░y\n".encode())
        host = {p.name.upper(): p.read_bytes() for p in Path(scratch).iterdir()}
    c.check("DOS and host: Vestrik.002 and Vestrik.003 byte for byte",
            all(host.get(n) == installed[n] for n in NAMES[1:]), str(host.keys()))
    check_hashed(c, "host beside DOS", host.get("VESTRIK.001"), b"x\xb0y", 40)

    # VSETUP's own count (measured on the emulated PC) opens too, and a
    # second installation of the same password gets another salt.
    r = run_dos(vsetup, keys=b"abc\r\n", args="--password-stdin --store hashed --review never")
    own = check_hashed(c, "DOS, the count VSETUP measured", r.file("VESTRIK.001"), b"abc", None)
    again = run_dos(vsetup, keys=b"abc\r\n", args="--password-stdin --store hashed --iterations 40 --review never")
    other = fields(again.file("VESTRIK.001"))
    c.check("DOS: two installations of one password differ in salt",
            other is not None and other[1] not in (f[1], own[1] if own else b""), str(other))
    if own is not None:
        granted = run_dos(vestrik, files={n: r.file(n) for n in NAMES}, keys=b"abc\r", timeout=120)
        c.check(f"DOS lock: granted with VSETUP's count ({own[0]})", granted.errorlevel == 0, granted.describe())

    # --keep-password: codes converted, a hash kept, and refused back to codes.
    codes = dict(host_files)
    codes["VESTRIK.001"] = bytes([11]) + pty_host.password_code(b"abc") + bytes(244)
    r = run_dos(vsetup, files=codes, keys=b"", args="--keep-password --store hashed --iterations 3")
    c.check("DOS: --keep-password --store hashed converts the codes", r.errorlevel == 0, r.describe())
    converted = r.file("VESTRIK.001")
    check_hashed(c, "DOS, converted", converted, b"abc", 3)
    kept = {n: r.file(n) for n in NAMES}
    r = run_dos(vsetup, files=kept, keys=b"", args="--keep-password --attempts 1")
    c.check("DOS: --keep-password keeps the hash byte for byte", r.errorlevel == 0 and r.file("VESTRIK.001") == converted,
            r.describe())
    r = run_dos(vsetup, files=kept, keys=None, args="--keep-password --store codes")
    shown = " ".join(r.screen.text().split()) if r.screen else ""
    c.check("DOS: --store codes --keep-password on a hash: refused, nothing written",
            r.errorlevel == 2 and r.file("VESTRIK.001") == converted and "zurückgewinnen" in shown, shown)
    r = run_dos(vsetup, files=kept, keys=None, args="--show")
    shown = " ".join(r.screen.text().split()) if r.screen else ""
    c.check("DOS: --show names the hashed form", "Paßwort: Hash, 3 Durchläufe (--store hashed)" in shown, shown)


def wrong_then_right(c: Checks, disk: freedos.Floppy, what: str) -> None:
    """Boots the floppy: "abd" is refused (the prompt comes again on the
    next row), "abc" lets the boot go on."""
    with freedos.PC(disk) as pc:
        pc.wait_for_text("Paßwort:", row=12, timeout=60)
        pc.type("abd<Enter>")
        pc.wait_for_text("Paßwort:", row=13)
        pc.type("abc<Enter>")
        screen = pc.wait_for_text("Der Start geht weiter.")
        c.check(f"{what}: wrong refused, right granted", freedos.shows(screen, "Der Start geht weiter."))
        pc.power_off()


def test_freedos(c: Checks, dos_dir: Path, host_files: dict[str, bytes]) -> None:
    scratch = Path(tempfile.mkdtemp(prefix="vestrik-fdhash-"))
    after = ["ECHO weiter> A:\\WEITER.TXT", "ECHO Der Start geht weiter."]
    files = {"Vestrik.001": host_files["VESTRIK.001"], "Vestrik.002": host_files["VESTRIK.002"],
             "Vestrik.003": host_files["VESTRIK.003"]}
    disk = freedos.lock_floppy(scratch / "host.img", dos_dir, files, after=after)
    wrong_then_right(c, disk, "FreeDOS: the host's hashed installation")

    # VSETUP on the FreeDOS PC itself, then the lock from the same start-up.
    autoexec = (b"@ECHO OFF\r\nA:\r\nCD \\VESTRIK\r\n"
                b"VSETUP --password-stdin --store hashed --review never < A:\\PW.TXT > A:\\SETUP.TXT\r\n"
                + freedos.guide_autoexec("A:", after).split(b"\r\n", 1)[1])
    disk = freedos.lock_floppy(scratch / "vsetup.img", dos_dir, {"VSETUP.COM": (dos_dir / "VSETUP.COM").read_bytes()},
                               autoexec=autoexec)
    disk.put({"PW.TXT": b"abc\r\n"})
    wrong_then_right(c, disk, "FreeDOS: VSETUP's hashed installation")
    check_hashed(c, "FreeDOS, VSETUP", disk.read("VESTRIK/VESTRIK.001"), b"abc", None)


def main() -> None:
    global HOST_BIN
    args = parse_arguments()
    HOST_BIN = args.host_bin
    c = Checks()
    host_files = test_host(c, HOST_BIN)
    if c.need("DOSBox", "dosbox"):
        test_dosbox(c, args.dos_dir, host_files)
    if c.need("the FreeDOS PC", "freedos"):
        test_freedos(c, args.dos_dir, host_files)
    c.finish()


HOST_BIN = Path("build/host/bin")

if __name__ == "__main__":
    main()
