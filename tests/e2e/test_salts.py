"""The salts of hashed installations: no two installations share one.

- FreeDOS in QEMU, its clocks following its instructions (PC's
  instructions_clocked): a floppy booted at one clock time runs the same
  way every time, so a difference between two salts comes from a
  difference between the two floppies, never from the host. VSETUP runs
  from the start-up file (`VSETUP --password-stdin --store hashed`, no key
  typed), and the salt is read from VESTRIK.001 afterwards.
  - the control: copies of one floppy give one salt;
  - floppies that differ only in their volume serial number give as many
    salts as there are floppies;
  - one floppy booted again and again, each time as it was before but with
    the seed file VESTRIK.RND that the boot before left: a salt of its own
    each time;
  - a read-only VESTRIK.RND that cannot be renewed: VSETUP ends with 1 and
    the installation stays as it was.
- DOSBox: a hashed run leaves a whole VESTRIK.RND that does not hold the
  salt and no work file; --show, a password in the codes form, a kept hash
  and a refused entry leave VESTRIK.RND byte for byte; a damaged one and a
  new one left by a renewal cut off are renewed.
- Linux: pairs of vestrik-setup runs started at once into two directories
  never share a salt, and vestrik-setup neither writes a seed file nor
  touches one.
"""

from __future__ import annotations

import struct
import subprocess
import tempfile
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

from harness import freedos
from harness.arguments import parse_arguments
from harness.checks import Checks
from harness.dosbox import run_dos
from harness.records import hashed_fields

NAMES = ("VESTRIK.001", "VESTRIK.002", "VESTRIK.003")
SEED, NEW_SEED = "VESTRIK.RND", "VESTRIK.NRD"
SEED_BYTES = 32

# --- FreeDOS, its clocks following its instructions ------------------------------------------

SHIFT = 4  # 16 ns an instruction, about the pace of a 486
DONE = "VSETUP ist fertig."
AUTOEXEC = ("@ECHO OFF\r\nA:\r\nCD \\VESTRIK\r\n"
            "VSETUP --password-stdin --store hashed < A:\\PW.TXT > A:\\SETUP.TXT\r\n"
            "IF ERRORLEVEL 1 ECHO Fehlerstufe 1\r\n"
            f"ECHO {DONE}\r\n").encode("cp437")
SERIAL_OFFSET = 0x27  # the volume serial number in the boot sector of a FAT12 floppy
FLOPPIES = 4


def base_floppy(path: Path, dos_dir: Path, seed: bytes = bytes(SEED_BYTES)) -> freedos.Floppy:
    """The FreeDOS floppy with VSETUP.COM and a seed file in A:\\VESTRIK,
    the password in A:\\PW.TXT and the start-up file that runs VSETUP. Every
    floppy of a case starts with a seed file of the same size, so that they
    differ in nothing but the bytes each case changes."""
    disk = freedos.Floppy.from_image(path)
    disk.put({"VESTRIK/VSETUP.COM": (dos_dir / "VSETUP.COM").read_bytes(), "VESTRIK/" + SEED: seed,
              "PW.TXT": b"abc\r\n", "AUTOEXEC.BAT": AUTOEXEC})
    return disk


def set_serial(disk: freedos.Floppy, serial: int) -> None:
    image = bytearray(disk.path.read_bytes())
    image[SERIAL_OFFSET:SERIAL_OFFSET + 4] = struct.pack("<I", serial)
    disk.path.write_bytes(bytes(image))


def boot(disk: freedos.Floppy) -> str:
    """Boots the floppy until VSETUP is done; the screen's text."""
    with freedos.PC(disk, instructions_clocked=SHIFT) as pc:
        text = " ".join(pc.wait_for_text(DONE, timeout=120).text().split())
        pc.power_off()
    return text


def salt_of(disk: freedos.Floppy) -> bytes | None:
    f = hashed_fields(disk.read("VESTRIK/VESTRIK.001"))
    return f[1] if f else None


def boot_for_salt(disk: freedos.Floppy) -> bytes | None:
    boot(disk)
    return salt_of(disk)


def count_salts(c: Checks, what: str, salts: list[bytes | None], expected: int) -> None:
    """One check: every boot wrote a hashed record, and the salts are
    `expected` distinct ones."""
    distinct = len(set(salts))
    print(f"     {what}: {distinct} distinct salts of {len(salts)}", flush=True)
    c.check(f"FreeDOS, {what}: {expected} distinct salts of {len(salts)}",
            None not in salts and distinct == expected, [s.hex() if s else None for s in salts])


def on_freedos(c: Checks, dos_dir: Path, scratch: Path) -> None:
    original = base_floppy(scratch / "original.img", dos_dir)
    copies, serials = [], []
    for n in range(FLOPPIES):
        copy = freedos.Floppy(scratch / f"copy{n}.img")
        copy.path.write_bytes(original.path.read_bytes())
        copies.append(copy)
        other = freedos.Floppy(scratch / f"serial{n}.img")
        other.path.write_bytes(original.path.read_bytes())
        set_serial(other, 0x1996_0605 + n)
        serials.append(other)
    with ThreadPoolExecutor(max_workers=2 * FLOPPIES) as pool:
        salts = list(pool.map(boot_for_salt, copies + serials))
    count_salts(c, "copies of one floppy (the control)", salts[:FLOPPIES], 1)
    count_salts(c, "floppies that differ only in their serial number", salts[FLOPPIES:], FLOPPIES)

    # One floppy booted again and again: each boot from the floppy as it
    # was, with the seed file the boot before left.
    seed = bytes(SEED_BYTES)
    salts, seeds = [], []
    for n in range(FLOPPIES):
        disk = base_floppy(scratch / f"again{n}.img", dos_dir, seed)
        salts.append(boot_for_salt(disk))
        seed = disk.read(f"VESTRIK/{SEED}") or b""
        seeds.append(seed)
    count_salts(c, "one floppy booted again with the seed file it left", salts, FLOPPIES)
    c.check("FreeDOS: each boot renewed the seed file, whole",
            all(len(s) == SEED_BYTES for s in seeds) and len(set(seeds)) == FLOPPIES, [s.hex() for s in seeds])

    # A seed file that cannot be renewed: nothing of the installation changes.
    disk = base_floppy(scratch / "readonly.img", dos_dir, b"r" * SEED_BYTES)
    files = {n.upper(): data for n, data in freedos.installation(HOST_BIN, "geheim", review="never").items()}
    disk.put({f"VESTRIK/{n}": data for n, data in files.items()})
    disk.attributes(f"VESTRIK/{SEED}", "+r")
    text = boot(disk)
    c.check("FreeDOS, a read-only VESTRIK.RND: errorlevel 1, the file named",
            "Fehlerstufe 1" in text and 'Verzeichnis "A:\\VESTRIK": Fehler 5 (Zugriff verweigert) beim Erneuern von '
            "Vestrik.rnd." in text and "Nichts geändert: die bisherigen Dateien gelten weiter." in text, text)
    c.check("FreeDOS, a read-only VESTRIK.RND: the installation and the seed as they were",
            all(disk.read(f"VESTRIK/{n}") == files[n] for n in NAMES)
            and disk.read(f"VESTRIK/{SEED}") == b"r" * SEED_BYTES and disk.read(f"VESTRIK/{NEW_SEED}") is None)


# --- DOSBox ------------------------------------------------------------------------------------

HASHED = "--password-stdin --store hashed --iterations 3 --review never"


def on_dosbox(c: Checks, dos_dir: Path) -> None:
    vsetup = dos_dir / "VSETUP.COM"
    r = run_dos(vsetup, keys=b"abc\r\n", args=HASHED)
    seed, f = r.file(SEED), hashed_fields(r.file("VESTRIK.001"))
    c.check("DOSBox: a hashed installation ends 0 with its seed file beside it",
            r.errorlevel == 0 and f is not None and seed is not None and len(seed) == SEED_BYTES, r.describe())
    c.check("DOSBox: the seed file does not hold the salt, and no work file is left",
            f is not None and seed is not None and f[1] not in seed and r.file(NEW_SEED) is None)
    if f is None or seed is None:
        return
    installed = {n: r.file(n) for n in NAMES}
    installed[SEED] = seed

    # Runs that draw no salt leave the seed file alone.
    for what, args, keys, status in (("--show", "--show", None, 0),
                                     ("a password in the codes form", "--password-stdin --store codes", b"abc\r\n", 0),
                                     ("a kept hash", "--keep-password --attempts 2", b"", 0),
                                     ("an entry refused", "--password-stdin --store hashed", b"", 2)):
        r = run_dos(vsetup, files=installed, keys=keys, args=args)
        c.check(f"DOSBox, {what}: errorlevel {status}, VESTRIK.RND byte for byte, no work file",
                r.errorlevel == status and r.file(SEED) == seed and r.file(NEW_SEED) is None, r.describe())

    # A damaged seed file, and a new seed left by a renewal cut off, renewed.
    for what, given in (("a short VESTRIK.RND", {SEED: b"12345"}),
                        ("a new seed left by a renewal cut off", {SEED: seed, NEW_SEED: b"n" * SEED_BYTES})):
        r = run_dos(vsetup, files=dict(installed, **given), keys=b"abc\r\n", args=HASHED)
        renewed = r.file(SEED)
        c.check(f"DOSBox, {what}: renewed whole, no work file", r.errorlevel == 0 and renewed is not None
                and len(renewed) == SEED_BYTES and renewed not in given.values() and r.file(NEW_SEED) is None,
                r.describe())


# --- Linux -------------------------------------------------------------------------------------

PAIRS = 8


def on_host(c: Checks, host_bin: Path, scratch: Path) -> None:
    salts, listings = [], set()
    for n in range(PAIRS):
        directories = [scratch / f"host{n}a", scratch / f"host{n}b"]
        runs = []
        for d in directories:
            d.mkdir()
            runs.append(subprocess.Popen([str(host_bin / "vestrik-setup"), "--dir", str(d), "--password-stdin",
                                          "--store", "hashed"], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                         stderr=subprocess.PIPE))
        for run in runs:
            run.communicate(b"abc\n", timeout=60)
        for d in directories:
            f = hashed_fields((d / "Vestrik.001").read_bytes() if (d / "Vestrik.001").exists() else None)
            salts.append(f[1] if f else None)
            listings.add(" ".join(sorted(p.name for p in d.iterdir())))
    c.check(f"Linux: {2 * PAIRS} installations made two at a time, {2 * PAIRS} distinct salts",
            None not in salts and len(set(salts)) == 2 * PAIRS, [s.hex() if s else None for s in salts])
    c.check("Linux: each directory holds the three files and no seed file",
            listings == {"Vestrik.001 Vestrik.002 Vestrik.003"}, str(listings))

    d = scratch / "host-seed"
    d.mkdir()
    (d / "Vestrik.rnd").write_bytes(b"s" * SEED_BYTES)
    done = subprocess.run([str(host_bin / "vestrik-setup"), "--dir", str(d), "--password-stdin", "--store", "hashed"],
                          input=b"abc\n", capture_output=True, timeout=60)
    c.check("Linux: a seed file in the directory stays as it was",
            done.returncode == 0 and (d / "Vestrik.rnd").read_bytes() == b"s" * SEED_BYTES
            and not (d / "Vestrik.nrd").exists(), done.stderr.decode("utf-8", "replace"))


def main() -> None:
    global HOST_BIN
    args = parse_arguments()
    HOST_BIN = args.host_bin
    c = Checks()
    with tempfile.TemporaryDirectory(prefix="vestrik-salts-") as scratch:
        on_host(c, args.host_bin, Path(scratch))
        if c.need("the setup tool in DOSBox", "dosbox"):
            on_dosbox(c, args.dos_dir)
        if c.need("the salts on the FreeDOS PC", "freedos"):
            on_freedos(c, args.dos_dir, Path(scratch))
    c.finish()


HOST_BIN = Path("build/host/bin")

if __name__ == "__main__":
    main()
