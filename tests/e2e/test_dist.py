"""The release for DOS users (tools/dist.py, `make dist`): the package
VESTRIK.ZIP is unpacked as FreeDOS would unpack it onto a FAT disk without
long names, and checked as a DOS user would meet it: the FreeDOS package
layout, names a DOS file system takes (8.3, upper case), the programs
byte for byte the ones built, every text in code page 437 with CR LF (the
manual at most 78 columns), the licence, the sources (every tracked file
of the tree, byte for byte), the package description with its fields, a
manual that names every option of the configuration tool, the versioned
archive the same bytes, and the plain folder holding the same files.
Unpacked with unzip on Linux (umask 022), the package, the versioned archive
and the sources inside give folders of mode 755 and files of 644 (755 for
the sources' executables), as stat tells them; run as root, the unpacking
and stat run as the user nobody and the packer's own tree is read as that
user, so that a tree only its packer can read fails.
"""

from __future__ import annotations

import io
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile
from pathlib import Path

from harness.arguments import parse_arguments
from harness.checks import Checks
from harness.dosbox import chown_tree, drop_privileges_kwargs

ROOT = Path(__file__).resolve().parent.parent.parent
PACKAGE = {
    "APPINFO/VESTRIK.LSM",
    "BIN/VESTRIK.COM",
    "BIN/VSETUP.COM",
    "BIN/VSTART.COM",
    "BIN/VINSTALL.COM",
    "BIN/VLOCK.COM",
    "DOC/VESTRIK/LIESMICH.TXT",
    "DOC/VESTRIK/BEISPIEL.SYS",
    "DOC/VESTRIK/BEISPIEL.BAT",
    "DOC/VESTRIK/LICENSE.TXT",
    "SOURCE/VESTRIK/SOURCES.ZIP",
}
# The texts of the package and the widest line each may have.
TEXTS = {"DOC/VESTRIK/LIESMICH.TXT": 78, "DOC/VESTRIK/BEISPIEL.BAT": None, "DOC/VESTRIK/BEISPIEL.SYS": None,
         "DOC/VESTRIK/LICENSE.TXT": None, "APPINFO/VESTRIK.LSM": None}
TEXT_ENDINGS = (".TXT", ".BAT", ".SYS", ".LSM")
# The MIT licence: its title, the holders, and the three sentences that make it.
LICENCE_PARTS = ("MIT License", "Copyright (c) 2026 the Vestrik developers",
                 "Permission is hereby granted, free of charge, to any person obtaining a copy",
                 "The above copyright notice and this permission notice shall be included in all",
                 'THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND')
LSM_FIELDS = ("Title", "Version", "Entered-date", "Description", "Keywords", "Author",
              "Maintained-by", "Platforms", "Copying-policy")
EIGHT_THREE = re.compile(r"^[A-Z0-9_\-]{1,8}(\.[A-Z0-9_\-]{1,3})?$")


def text_faults(data: bytes, columns: int | None) -> list[str]:
    """What keeps bytes from being a DOS text: a line end other than CR LF,
    a control character, a line too wide, a missing last line end."""
    faults = []
    if not data.endswith(b"\r\n"):
        faults.append("no CR LF at the end")
    lines = data.split(b"\r\n")[:-1] if data.endswith(b"\r\n") else data.split(b"\r\n")
    for number, line in enumerate(lines, 1):
        if b"\r" in line or b"\n" in line:
            faults.append(f"line {number}: a lone CR or LF")
        if any(b < 32 for b in line):
            faults.append(f"line {number}: a control character")
        if columns is not None and len(line) > columns:
            faults.append(f"line {number}: {len(line)} columns")
    return faults


def unpack_as_dos(z: zipfile.ZipFile, into: Path) -> list[str]:
    """Unpacks the archive as onto a FAT disk without long names: each part
    of a name 8.3 in upper case, no name twice, no path leaving the folder.
    Returns what such a disk could not take as it is (nothing is written for
    those entries)."""
    faults = []
    seen: set[str] = set()
    for info in z.infolist():
        parts = info.filename.rstrip("/").split("/")
        bad = [part for part in parts if not EIGHT_THREE.match(part)]
        if bad or info.filename.startswith("/"):
            faults.append(f"{info.filename}: not an 8.3 name ({', '.join(bad)})")
            continue
        if info.filename.upper() in seen:
            faults.append(f"{info.filename}: twice")
            continue
        seen.add(info.filename.upper())
        target = into.joinpath(*parts)
        if info.is_dir():
            target.mkdir(parents=True, exist_ok=True)
        else:
            target.parent.mkdir(parents=True, exist_ok=True)
            target.write_bytes(z.read(info))
    return faults


def tracked_files() -> dict[str, bytes]:
    """The sources as the release must carry them: what git tracks."""
    names = subprocess.run(["git", "-C", str(ROOT), "ls-files", "-z"], capture_output=True, check=True,
                           timeout=30).stdout.decode("utf-8").split("\0")
    return {n: (ROOT / n).read_bytes() for n in names if n and (ROOT / n).is_file()}


def check_sources(c: Checks, data: bytes) -> None:
    with zipfile.ZipFile(io.BytesIO(data)) as z:
        c.check("SOURCES.ZIP is sound", z.testzip() is None)
        inside = {info.filename: info for info in z.infolist() if not info.is_dir()}
        tree = tracked_files()
        c.check("SOURCES.ZIP: every file under vestrik/", all(n.startswith("vestrik/") for n in inside),
                str([n for n in inside if not n.startswith("vestrik/")][:5]))
        names = {n.removeprefix("vestrik/") for n in inside}
        c.check("SOURCES.ZIP holds every tracked file of the tree and nothing else", names == set(tree),
                f"missing {sorted(set(tree) - names)[:5]}, extra {sorted(names - set(tree))[:5]}")
        differ = [n for n in sorted(names & set(tree)) if z.read("vestrik/" + n) != tree[n]]
        c.check("SOURCES.ZIP: each file byte for byte as in the tree", not differ, str(differ[:5]))
        for must in ("LICENSE", "Makefile", "CMakeLists.txt", "src/base/version.h", "tools/dist.py"):
            c.check(f"SOURCES.ZIP holds {must}", must in names)
        run = inside.get("vestrik/.ci/run")
        c.check("SOURCES.ZIP keeps the executable bit (.ci/run)",
                run is not None and (run.external_attr >> 16) & 0o111 != 0,
                oct(run.external_attr >> 16) if run else "absent")


def as_user(privileges: dict, command: list[str], output=subprocess.PIPE) -> subprocess.CompletedProcess:
    """The command with umask 022, as the user of `privileges` (none: as we
    are); its standard output to `output`."""
    return subprocess.run(command, stdout=output, stderr=subprocess.PIPE, text=True, timeout=60, umask=0o022,
                          **privileges)


def unpacked_modes(privileges: dict, tree: Path) -> tuple[dict[str, str], str]:
    """stat's mode and kind of everything below tree, as that user sees it
    ('755 directory'), and what stat said on its error output."""
    entries = sorted(p for p in tree.rglob("*"))
    said = as_user(privileges, ["stat", "-c", "%a %F|%n", *map(str, entries)])
    modes = {}
    for line in said.stdout.splitlines():
        mode, name = line.split("|", 1)
        modes[Path(name).relative_to(tree).as_posix()] = re.sub(r"regular (empty )?file", "file", mode)
    return modes, said.stderr


def check_unpacked_modes(c: Checks, archives: list[Path], scratch: Path) -> None:
    """Each archive unpacked with unzip: its folders 755, its files 644, for
    any user to read; as root unpacked by nobody, and unpacked by root and
    read by nobody."""
    if not c.need("unpacking the release with unzip", "unzip"):
        return
    nobody = drop_privileges_kwargs()
    for archive in archives:
        unpackers = [("nobody", nobody), ("root, read by nobody", {})] if nobody else [("its user", {})]
        for who, privileges in unpackers:
            tree = scratch / f"unzip-{archive.stem}-{len(list(scratch.iterdir()))}"
            tree.mkdir()
            if privileges:
                chown_tree(tree, privileges["user"], privileges["group"])
            done = as_user(privileges, ["unzip", "-q", str(archive), "-d", str(tree)])
            what = f"{archive.name} unpacked by {who}"
            c.check(f"{what}: unzip ends with 0", done.returncode == 0, done.stdout + done.stderr)
            sources = tree / "SOURCE/VESTRIK/SOURCES.ZIP"
            if privileges == {} and sources.is_file():
                done = as_user({}, ["unzip", "-q", str(sources), "-d", str(tree / "SOURCE/VESTRIK")])
                c.check(f"{what}: SOURCES.ZIP unpacks", done.returncode == 0, done.stdout + done.stderr)
            modes, errors = unpacked_modes(nobody, tree)
            wrong = {name: mode for name, mode in modes.items()
                     if mode not in ("755 directory", "644 file")
                     and not (name.startswith("SOURCE/VESTRIK/vestrik/") and mode == "755 file")}
            c.check(f"{what}: stat as {'nobody' if nobody else 'its user'} sees every folder 755, every file 644",
                    len(modes) > len(PACKAGE) and not wrong and not errors,
                    f"{len(modes)} entries; {dict(list(wrong.items())[:6])} {errors[:300]}")
            files = [str(p) for p in sorted(tree.rglob("*")) if p.is_file()]
            read = as_user(nobody, ["cat", *files], subprocess.DEVNULL) if files else None
            c.check(f"{what}: {'nobody' if nobody else 'its user'} reads every file",
                    read is not None and read.returncode == 0, read.stderr[:300] if read else "no files")


def lsm_fields(text: str) -> dict[str, str]:
    fields: dict[str, str] = {}
    for line in text.splitlines():
        m = re.match(r"^([A-Za-z-]+):\s*(.*)$", line)
        if m:
            fields[m.group(1)] = m.group(2)
    return fields


def setup_options(host_bin: Path) -> set[str]:
    out = subprocess.run([str(host_bin / "vestrik-setup"), "--help"], capture_output=True,
                         timeout=20).stdout.decode("utf-8")
    return set(re.findall(r"(?<![\w-])--[a-z][a-z-]+", out))


def main() -> None:
    args = parse_arguments()
    dos_dir, host_bin = args.dos_dir, args.host_bin
    c = Checks()
    out = Path(tempfile.mkdtemp(prefix="vestrik-dist-"))
    try:
        made = subprocess.run([sys.executable, str(ROOT / "tools/dist.py"), "--dos-dir", str(dos_dir),
                               "--out", str(out)], capture_output=True, text=True, timeout=60)
        c.check("tools/dist.py ends with 0", made.returncode == 0, made.stderr)
        header = (ROOT / "src/base/version.h").read_text()
        version = re.search(r'VESTRIK_VERSION\s+"([^"]+)"', header).group(1)
        package = out / "VESTRIK.ZIP"
        archive = out / f"vestrik-{version}-dos.zip"
        if not c.check("the package is dist/VESTRIK.ZIP, the archive dist/vestrik-<version>-dos.zip",
                       package.is_file() and archive.is_file(), str(sorted(p.name for p in out.iterdir()))):
            c.finish()
        c.check("the versioned archive is the package, byte for byte", archive.read_bytes() == package.read_bytes())
        unpacking = out / "unzip"
        unpacking.mkdir()
        os.chmod(out, 0o755)  # open to the user nobody, who unpacks below it
        check_unpacked_modes(c, [package, archive], unpacking)

        unpacked = out / "unpacked"
        with zipfile.ZipFile(package) as z:
            c.check("the package is sound", z.testzip() is None)
            names = [n for n in z.namelist() if not n.endswith("/")]
            c.check("the package holds exactly its files", set(names) == PACKAGE, str(sorted(names)))
            faults = unpack_as_dos(z, unpacked)
            c.check("the package unpacks onto a disk without long names: every name 8.3, upper case",
                    not faults, "; ".join(faults))
        on_disk = sorted(p.relative_to(unpacked).as_posix() for p in unpacked.rglob("*") if p.is_file())
        c.check("unpacked, the package's files are there", set(on_disk) == PACKAGE, str(on_disk))
        texts = [n for n in on_disk if n.endswith(TEXT_ENDINGS)]
        c.check("the texts of the package are the ones known", set(texts) == set(TEXTS), str(texts))

        for program in ("VESTRIK.COM", "VSETUP.COM", "VSTART.COM", "VINSTALL.COM", "VLOCK.COM"):
            c.check(f"BIN/{program} is the program built", (unpacked / "BIN" / program).read_bytes()
                    == (dos_dir / program).read_bytes())

        for place, columns in TEXTS.items():
            data = (unpacked / place).read_bytes()
            faults = text_faults(data, columns)
            c.check(f"{place}: CR LF, no control characters" + (f", at most {columns} columns" if columns else ""),
                    not faults, "; ".join(faults[:5]))
            c.check(f"{place}: no placeholder left", re.search(rb"@[A-Z]+@", data) is None)

        licence = (unpacked / "DOC/VESTRIK/LICENSE.TXT").read_bytes()
        c.check("LICENSE.TXT is LICENSE with CR LF",
                licence == (ROOT / "LICENSE").read_bytes().replace(b"\n", b"\r\n"), repr(licence[:80]))
        flat = re.sub(rb"\s+", b" ", licence).decode("ascii", "replace")
        missing = [part for part in LICENCE_PARTS if part not in flat]
        c.check("LICENSE.TXT is the MIT licence of the Vestrik developers", not missing, str(missing))
        check_sources(c, (unpacked / "SOURCE/VESTRIK/SOURCES.ZIP").read_bytes())

        manual = (unpacked / "DOC/VESTRIK/LIESMICH.TXT").read_bytes()
        c.check("LIESMICH.TXT is code page 437 (ß as E1, ä as 84)",
                b"Pa\xe1wort" in manual and b"l\x84uft" in manual and b"\xc3" not in manual)
        c.check("LIESMICH.TXT names the version", f"Vestrik {version}".encode() in manual)
        text = manual.decode("cp437")
        options = setup_options(host_bin)
        c.check("the configuration tool's help names options", len(options) >= 8, str(options))
        missing = sorted(o for o in options if o not in text)
        c.check("LIESMICH.TXT describes every option of the configuration tool", not missing, str(missing))
        for topic in ("AUTOEXEC.BAT", "FDCONFIG.SYS", "FDAUTO.BAT", "INSTALL=", "SWITCHES=/N", "VSTART",
                      "LOGBUCH.LOG", "VESTRIK.004", "ERRORLEVEL", "Grenzen", "MIT-Lizenz", "LICENSE.TXT",
                      "SOURCES.ZIP"):
            c.check(f"LIESMICH.TXT covers {topic}", topic in text)

        batch = (unpacked / "DOC/VESTRIK/BEISPIEL.BAT").read_bytes().decode("cp437").split("\r\n")
        commands = [line.strip().upper() for line in batch if line.strip() and not line.upper().startswith("REM")]
        labels = {line[1:] for line in commands if line.startswith(":")}
        jumps = [line.split()[-1] for line in commands if "GOTO" in line.split()]
        c.check("BEISPIEL.BAT: every GOTO has its label", all(j in labels for j in jumps), str(jumps))
        starts = [i for i, line in enumerate(commands) if line.split()[0].endswith("VSTART.COM")]
        at = starts[0] if len(starts) == 1 else -1
        c.check("BEISPIEL.BAT runs the lock only through VSTART, never VESTRIK itself",
                at >= 0 and not any(line.split()[0].split("\\")[-1] in ("VESTRIK", "VESTRIK.COM")
                                    for line in commands), str(commands))
        c.check("BEISPIEL.BAT stops the boot on any ERRORLEVEL but 0 right after VSTART",
                at >= 0 and re.fullmatch(r"IF ERRORLEVEL 1 GOTO \w+", commands[at + 1]) is not None,
                str(commands))
        c.check("BEISPIEL.BAT stops the boot when VSTART.COM is missing",
                at >= 1 and re.fullmatch(r"IF NOT EXIST \S+VSTART.COM GOTO \w+", commands[at - 1]) is not None,
                str(commands))

        guide = (ROOT / "docs/guide.md").read_text(encoding="utf-8")
        block = re.search(r"```bat\n(.*?)```", guide, re.S).group(1)
        guide_commands = [line.strip().upper() for line in block.splitlines()
                          if line.strip() and not line.strip().upper().startswith("REM")]
        c.check("BEISPIEL.BAT runs the guide's start-up file", commands == guide_commands,
                f"{commands}\n     guide: {guide_commands}")

        configuration = (unpacked / "DOC/VESTRIK/BEISPIEL.SYS").read_bytes().decode("cp437").split("\r\n")
        settings = [line.strip().upper() for line in configuration
                    if line.strip() and not line.strip().upper().startswith("REM")]
        block = re.search(r"```config\n(.*?)```", guide, re.S)
        guide_settings = [line.strip().upper() for line in block.group(1).splitlines() if line.strip()] if block else []
        c.check("BEISPIEL.SYS holds the guide's configuration lines", settings == guide_settings and settings,
                f"{settings}\n     guide: {guide_settings}")
        c.check("LIESMICH.TXT gives the guide's configuration lines",
                bool(guide_settings) and all(line in text.upper() for line in guide_settings), str(guide_settings))
        c.check("BEISPIEL.SYS starts the start program with SWITCHES=/N",
                "SWITCHES=/N" in settings and any(re.fullmatch(r"INSTALL=C:\\VESTRIK\\VSTART\.COM", line)
                                                  for line in settings), str(settings))

        lsm = (unpacked / "APPINFO/VESTRIK.LSM").read_bytes().decode("cp437")
        lines = lsm.split("\r\n")
        c.check("VESTRIK.LSM runs from Begin3 to End", lines[0] == "Begin3" and "End" in lines, str(lines[:1]))
        fields = lsm_fields(lsm)
        absent = [f for f in LSM_FIELDS if not fields.get(f)]
        c.check("VESTRIK.LSM has the usual fields, each filled", not absent, str(absent))
        c.check("VESTRIK.LSM: the version", fields.get("Version") == version, str(fields.get("Version")))
        c.check("VESTRIK.LSM: the copying policy names the MIT licence and its file",
                re.fullmatch(r"MIT\b.*LICENSE\.TXT.*", fields.get("Copying-policy", "")) is not None,
                str(fields.get("Copying-policy")))
        said = subprocess.run([str(host_bin / "vestrik"), "--version"], capture_output=True, timeout=10,
                              stdin=subprocess.DEVNULL).stdout.decode("utf-8", "replace").splitlines()[0]
        c.check("the archive's version is the one the lock gives", said == f"Vestrik {version}", said)
        c.check("VESTRIK.LSM: the date as YYYY-MM-DD",
                re.fullmatch(r"\d{4}-\d\d-\d\d", fields.get("Entered-date", "")) is not None)

        plain = out / "VESTRIK"
        plain_names = sorted(p.name for p in plain.iterdir()) if plain.is_dir() else []
        c.check("the plain folder holds the programs and the texts",
                plain_names == ["BEISPIEL.BAT", "BEISPIEL.SYS", "LICENSE.TXT", "LIESMICH.TXT", "VESTRIK.COM",
                                "VINSTALL.COM", "VLOCK.COM", "VSETUP.COM", "VSTART.COM"], str(plain_names))
        for name in plain_names:
            inside = next(p for p in PACKAGE if p.endswith("/" + name))
            c.check(f"plain folder: {name} as in the archive",
                    (plain / name).read_bytes() == (unpacked / inside).read_bytes())
    finally:
        shutil.rmtree(out, ignore_errors=True)
    c.finish()


if __name__ == "__main__":
    main()
