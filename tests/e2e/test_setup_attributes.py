"""The setup tool on DOS beside hidden, system and read-only files, and the
password read from a file by one rule on both targets.

- DOSBox, the installation on a FAT image (C:): a hidden VESTRIK.001 and a
  system VESTRIK.002 are replaced; a read-only VESTRIK.003 stops the change
  before anything is touched, with a message that names the file and the
  attribute.
- A password file read by VSETUP (DOSBox) and by vestrik-setup gives the
  same password file for every byte rule: Ctrl-Z inside the line is a key,
  at the very end of the input the end-of-file mark; a byte 0 and the byte
  after it are an extended key.
- FreeDOS in QEMU (when the boot floppy is there): a hidden VESTRIK.001 and
  a system VESTRIK.002 are replaced and keep their attributes; with a hidden
  VESTRIK.001 and a read-only VESTRIK.003, VSETUP refuses, VESTRIK.001 is
  kept, hidden.
"""

from __future__ import annotations

import subprocess
import tempfile
from pathlib import Path

from harness import freedos
from harness.dosbox import run_dos
from harness.arguments import parse_arguments
from harness.checks import Checks

NAMES = ("VESTRIK.001", "VESTRIK.002", "VESTRIK.003")
WORK = ("VESTRIK.N00", "VESTRIK.N01", "VESTRIK.N02", "VESTRIK.N03", "VESTRIK.O00", "VESTRIK.O01", "VESTRIK.O02",
        "VESTRIK.O03", "VESTRIK.M00")


def on_dosbox(c: Checks, dos_dir: Path, host_bin: Path, scratch: Path) -> None:
    vsetup = dos_dir / "VSETUP.COM"
    old = freedos.installation(host_bin, "geheim", review="never")
    old = {k.upper(): v for k, v in old.items()}

    # Hidden and system files are replaced and keep their attributes.
    disk = freedos.Floppy.blank(scratch / "attrs.img")
    disk.put(old)
    disk.attributes("VESTRIK.001", "+h")
    disk.attributes("VESTRIK.002", "+s")
    r = run_dos(vsetup, keys=b"abc\r\n", args="--password-stdin --attempts 2", c_image=disk.path)
    c.check("DOSBox, hidden and system: the change is done", r.errorlevel == 0, r.describe())
    new_password = disk.read("VESTRIK.001")
    c.check("DOSBox, hidden and system: the new password file", new_password is not None
            and new_password != old["VESTRIK.001"], repr(new_password[:12] if new_password else None))
    # (DOSBox's own FAT code keeps no attribute through a rename and takes
    # none that is set: the attributes are checked on FreeDOS.)
    c.check("DOSBox, hidden and system: no work files", not [w for w in WORK if disk.read(w) is not None])

    # A read-only file stops the change before anything is touched.
    disk = freedos.Floppy.blank(scratch / "readonly.img")
    disk.put(old)
    disk.attributes("VESTRIK.001", "+h")
    disk.attributes("VESTRIK.003", "+r")
    r = run_dos(vsetup, keys=b"abc\r\n", args="--password-stdin --attempts 2", c_image=disk.path)
    shown = " ".join(r.screen.text().split()) if r.screen else ""
    c.check("DOSBox, read-only: refused with errorlevel 1", r.errorlevel == 1, r.describe())
    c.check("DOSBox, read-only: the message names the file and the attribute",
            "Vestrik.003 ist schreibgeschützt (Attribut R)" in shown and "ATTRIB -R Vestrik.003" in shown, shown)
    c.check("DOSBox, read-only: every file as it was", all(disk.read(n) == old[n] for n in NAMES))
    c.check("DOSBox, read-only: VESTRIK.001 still hidden", "H" in disk.attributes_of("VESTRIK.001"))
    c.check("DOSBox, read-only: no work files", not [w for w in WORK if disk.read(w) is not None])


def on_both(c: Checks, dos_dir: Path, host_bin: Path, scratch: Path) -> None:
    inputs = [
        (b"ab\x1acd\r\n", "Ctrl-Z inside the line"),
        (b"ab\x1acd", "Ctrl-Z inside the line, no line end"),
        (b"ab\x1a", "Ctrl-Z ending the input"),
        (b"ab\x1a\r\n", "Ctrl-Z before the line end"),
        (b"x\x1a\x1a", "two Ctrl-Z at the end"),
        (b"\x00\x3bq\r\n", "F1 as 0 and its scan code"),
    ]
    results = {}
    for data, what in inputs:
        d = Path(tempfile.mkdtemp(dir=scratch))
        host = subprocess.run([str(host_bin / "vestrik-setup"), "--password-stdin", "--dir", str(d)], input=data,
                              capture_output=True, timeout=60)
        host_file = (d / "Vestrik.001").read_bytes() if host.returncode == 0 else None
        r = run_dos(dos_dir / "VSETUP.COM", keys=data, args="--password-stdin")
        dos_file = r.file("VESTRIK.001") if r.errorlevel == 0 else None
        c.check(f"input rule, {what}: both take it", host_file is not None and dos_file is not None,
                f"host {host.returncode} {host.stderr.decode('utf-8', 'replace')}; DOS {r.describe()}")
        c.check(f"input rule, {what}: the same password file on both", host_file == dos_file,
                f"{host_file[:24] if host_file else None} / {dos_file[:24] if dos_file else None}")
        results[what] = host_file
    c.check("input rule: Ctrl-Z inside the line is a key (ab^Zcd is not abcd, nor ab)",
            results["Ctrl-Z inside the line"] not in (results["Ctrl-Z ending the input"], None)
            and results["Ctrl-Z inside the line"] == results["Ctrl-Z inside the line, no line end"])
    c.check("input rule: Ctrl-Z at the end of the input is no key",
            results["Ctrl-Z ending the input"] != results["Ctrl-Z before the line end"])


def on_freedos(c: Checks, dos_dir: Path, host_bin: Path, scratch: Path) -> None:
    if not c.need("VSETUP beside hidden, system and read-only files on FreeDOS", "freedos"):
        return
    files = freedos.installation(host_bin, "geheim", review="never")
    old = {k.upper(): v for k, v in files.items()}
    done = "VSETUP ist fertig."
    autoexec = ("@ECHO OFF\r\nA:\r\nCD \\VESTRIK\r\n"
                "VSETUP --password-stdin --attempts 2 < PWB.TXT\r\n"
                "IF ERRORLEVEL 1 ECHO Fehlerstufe 1\r\n"
                f"ECHO {done}\r\n").encode("cp437")
    for what, attributes, refused in (("hidden and system", {"VESTRIK.001": "+h", "VESTRIK.002": "+s"}, False),
                                      ("read-only", {"VESTRIK.001": "+h", "VESTRIK.003": "+r"}, True)):
        where = f"FreeDOS, {what}"
        disk = freedos.lock_floppy(scratch / "fd-attrs.img", dos_dir, dict(files, **{
            "VSETUP.COM": (dos_dir / "VSETUP.COM").read_bytes(), "PWB.TXT": b"abc\r\n"}), autoexec=autoexec)
        for name, flag in attributes.items():
            disk.attributes("VESTRIK/" + name, flag)
        with freedos.PC(disk) as pc:
            try:
                text = " ".join(pc.wait_for_text(done, timeout=60).text().split())
                c.check(f"{where}: errorlevel {1 if refused else 0}", ("Fehlerstufe 1" in text) == refused, text)
                if refused:
                    c.check(f"{where}: the message names the file and the attribute",
                            "Vestrik.003 ist schreibgeschützt (Attribut R)" in text and "ATTRIB -R" in text, text)
            except TimeoutError as e:
                c.check(f"{where}: VSETUP ran to its end", False, str(e))
            pc.power_off()
        now = {n: disk.read("VESTRIK/" + n) for n in NAMES}
        if refused:
            c.check(f"{where}: every file as it was", all(now[n] == old[n] for n in NAMES))
        else:
            c.check(f"{where}: the new password file", now["VESTRIK.001"] not in (None, old["VESTRIK.001"]))
        for name, flag in attributes.items():
            letter = flag[1].upper()
            shown = disk.attributes_of("VESTRIK/" + name)
            c.check(f"{where}: {name} keeps its attribute {letter}", letter in shown, shown)
        left = [w for w in WORK if disk.read("VESTRIK/" + w) is not None]
        c.check(f"{where}: no work files", not left, str(left))


def main() -> None:
    args = parse_arguments()
    c = Checks()
    dos_dir, host_bin = args.dos_dir, args.host_bin
    with tempfile.TemporaryDirectory(prefix="vestrik-setup-attrs-") as scratch:
        if c.need("the setup tool in DOSBox", "dosbox"):
            on_dosbox(c, dos_dir, host_bin, Path(scratch))
            on_both(c, dos_dir, host_bin, Path(scratch))
        on_freedos(c, dos_dir, host_bin, Path(scratch))
    c.finish()


if __name__ == "__main__":
    main()
