#!/usr/bin/env python3
"""The release for DOS users: the FreeDOS package dist/VESTRIK.ZIP, the
same archive as dist/vestrik-<version>-dos.zip for download pages, and the
same programs and texts as a plain folder dist/VESTRIK/ to copy onto a
floppy or into C:\\VESTRIK.

    python3 tools/dist.py [--dos-dir build/dos] [--out dist]

The package holds, every name 8.3 as a DOS file system takes it,

    APPINFO/VESTRIK.LSM         the package description
    BIN/VESTRIK.COM             the lock
    BIN/VSETUP.COM              the configuration tool
    BIN/VSTART.COM              the start program of the boot (INSTALL=)
    BIN/VLOCK.COM               the lock of the running PC (resident)
    BIN/VINSTALL.COM            the installer: wires, checks and takes out the start
    DOC/VESTRIK/LIESMICH.TXT    the German manual
    DOC/VESTRIK/BEISPIEL.SYS    the lines for CONFIG.SYS / FDCONFIG.SYS
    DOC/VESTRIK/BEISPIEL.BAT    the older way: an example AUTOEXEC.BAT
    DOC/VESTRIK/LICENSE.TXT     the licence (LICENSE)
    SOURCE/VESTRIK/SOURCES.ZIP  the sources: every file git tracks, as it
                                is in the working tree, under its own name

The texts live in docs/dos/ as UTF-8 with LF line ends; here they become
code page 437 with CR LF, with @VERSION@ and @DATE@ filled in. A text with a
character that code page 437 lacks, or a manual line over 78 columns,
stops the build. The version comes from src/base/version.h, the date from
the last commit (so that the same tree gives the same archive). Outside a
git checkout the sources are the files under the root but build/, dist/
and caches.

Folders are stored with the Unix mode 755 and the DOS directory attribute,
files with 644, so that the tree unzip makes on Linux or macOS is readable
for every user, not only for the one who packed it, and DOS gets plain
files.
"""

from __future__ import annotations

import argparse
import io
import re
import shutil
import stat
import subprocess
import sys
import time
import zipfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
MANUAL_COLUMNS = 78

# Where each file goes in the package; the plain folder takes the same
# files without the package's folders (the description stays in the package).
PROGRAMS = ("VESTRIK.COM", "VSETUP.COM", "VSTART.COM", "VINSTALL.COM", "VLOCK.COM")
TEXTS = {  # source in docs/dos -> place in the package
    "LIESMICH.TXT": "DOC/VESTRIK/LIESMICH.TXT",
    "BEISPIEL.SYS": "DOC/VESTRIK/BEISPIEL.SYS",
    "BEISPIEL.BAT": "DOC/VESTRIK/BEISPIEL.BAT",
    "VESTRIK.LSM": "APPINFO/VESTRIK.LSM",
}
LICENCE = "DOC/VESTRIK/LICENSE.TXT"  # from LICENSE at the root
SOURCES = "SOURCE/VESTRIK/SOURCES.ZIP"
PACKAGE_NAME = "VESTRIK.ZIP"
PLAIN_FOLDER = "VESTRIK"
NOT_SOURCES = {"build", "dist", ".git", "__pycache__"}  # outside a checkout


def version() -> str:
    header = (ROOT / "src/base/version.h").read_text(encoding="utf-8")
    found = re.search(r'#define\s+VESTRIK_VERSION\s+"([^"]+)"', header)
    if not found:
        sys.exit("tools/dist.py: no VESTRIK_VERSION in src/base/version.h")
    return found.group(1)


def release_time() -> time.struct_time:
    """The last commit's time, or now outside a git checkout."""
    try:
        out = subprocess.run(["git", "-C", str(ROOT), "log", "-1", "--format=%ct"],
                             capture_output=True, text=True, check=True).stdout.strip()
        return time.gmtime(int(out))
    except (OSError, subprocess.CalledProcessError, ValueError):
        return time.gmtime()


def dos_text(name: str, text: str, columns: int | None) -> bytes:
    """UTF-8 text as code page 437 with CR LF; stops at what DOS cannot show."""
    lines = text.rstrip("\n").split("\n")
    for number, line in enumerate(lines, 1):
        if columns is not None and len(line) > columns:
            sys.exit(f"{name}:{number}: {len(line)} columns, at most {columns}")
        try:
            line.encode("cp437")
        except UnicodeEncodeError as e:
            sys.exit(f"{name}:{number}: {line[e.start]!r} has no code page 437 form")
    return "".join(line + "\r\n" for line in lines).encode("cp437")


def source_names() -> list[str]:
    """The files of the sources, relative to the root: what git tracks and
    is still there, or outside a checkout every file but the build's."""
    try:
        out = subprocess.run(["git", "-C", str(ROOT), "ls-files", "-z"], capture_output=True,
                             check=True).stdout.decode("utf-8")
        names = [n for n in out.split("\0") if n]
    except (OSError, subprocess.CalledProcessError):
        names = [p.relative_to(ROOT).as_posix() for p in ROOT.rglob("*")
                 if p.is_file() and not NOT_SOURCES.intersection(p.relative_to(ROOT).parts)]
    return sorted(n for n in names if (ROOT / n).is_file())


def sources_zip(when: time.struct_time) -> bytes:
    """The sources as one archive, each file's bytes and executable bit
    as in the tree, all dated at the release."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as z:
        for name in source_names():
            path = ROOT / name
            info = zipfile.ZipInfo("vestrik/" + name, tuple(when[:6]))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 3  # the mode below is a Unix one
            executable = path.stat().st_mode & 0o111
            info.external_attr = (stat.S_IFREG | (0o755 if executable else 0o644)) << 16
            z.writestr(info, path.read_bytes())
    return buffer.getvalue()


def package_files(dos_dir: Path, when: time.struct_time) -> dict[str, bytes]:
    """Place in the package -> bytes."""
    files: dict[str, bytes] = {}
    for program in PROGRAMS:
        path = dos_dir / program
        if not path.is_file():
            sys.exit(f"tools/dist.py: {path} is missing (make dos builds it)")
        files["BIN/" + program] = path.read_bytes()
    for source, place in TEXTS.items():
        text = (ROOT / "docs/dos" / source).read_text(encoding="utf-8")
        text = text.replace("@VERSION@", version()).replace("@DATE@", time.strftime("%Y-%m-%d", when))
        files[place] = dos_text("docs/dos/" + source, text, MANUAL_COLUMNS if source == "LIESMICH.TXT" else None)
    files[LICENCE] = dos_text("LICENSE", (ROOT / "LICENSE").read_text(encoding="utf-8"), None)
    files[SOURCES] = sources_zip(when)
    return files


def write_zip(path: Path, files: dict[str, bytes], when: time.struct_time) -> None:
    stamp = tuple(when[:6])
    folders = sorted({"/".join(place.split("/")[:depth]) + "/"
                      for place in files for depth in range(1, place.count("/") + 1)})
    tmp = path.with_suffix(".tmp")
    with zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED) as z:
        for folder in folders:
            info = zipfile.ZipInfo(folder, stamp)
            info.create_system = 3  # the modes are Unix ones, the low byte DOS's attributes
            info.external_attr = (stat.S_IFDIR | 0o755) << 16 | 0x10  # 0x10: the DOS directory attribute
            z.writestr(info, b"")
        for place in sorted(files):
            info = zipfile.ZipInfo(place, stamp)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 3
            info.external_attr = (stat.S_IFREG | 0o644) << 16  # no DOS attribute: a plain file
            z.writestr(info, files[place])
    tmp.replace(path)


def write_folder(folder: Path, files: dict[str, bytes]) -> None:
    if folder.exists():
        shutil.rmtree(folder)
    folder.mkdir(parents=True)
    for place, data in files.items():
        if place.startswith(("APPINFO/", "SOURCE/")):
            continue
        (folder / place.rsplit("/", 1)[-1]).write_bytes(data)


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--dos-dir", default=str(ROOT / "build/dos"))
    parser.add_argument("--out", default=str(ROOT / "dist"))
    args = parser.parse_args()
    when = release_time()
    files = package_files(Path(args.dos_dir), when)
    out = Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    package = out / PACKAGE_NAME
    write_zip(package, files, when)
    archive = out / f"vestrik-{version()}-dos.zip"
    shutil.copyfile(package, archive)
    write_folder(out / PLAIN_FOLDER, files)
    print(f"{package} (the FreeDOS package)")
    print(f"{archive} (the same, for download pages)")
    print(f"{out / PLAIN_FOLDER}/ (the programs and texts without the description and the sources, to copy)")


if __name__ == "__main__":
    main()
