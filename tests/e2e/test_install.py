"""make install, install-strip and uninstall (tools/install.sh): into a
DESTDIR, with PREFIX and without (/usr/local), the three host programs as
built (executable), the manual pages vestrik(1), vestrik-setup(1) and
vestrik-install(1) and the
licence, nothing else; install-strip the same with programs that carry no
symbols or debugging information and still run; uninstall removes exactly
those files, leaves what else the folders hold, and may run twice. The
installed programs run; `man -l` renders each page without a warning, with
the exit statuses, the files and every option the setup tool's help names.
"""

from __future__ import annotations

import os
import re
import shutil
import stat
import subprocess
import tempfile
from pathlib import Path

from harness.arguments import parse_arguments
from harness.checks import Checks

ROOT = Path(__file__).resolve().parent.parent.parent
EXPECTED = {"bin/vestrik": 0o755, "bin/vestrik-setup": 0o755, "bin/vestrik-install": 0o755,
            "share/man/man1/vestrik.1": 0o644, "share/man/man1/vestrik-setup.1": 0o644,
            "share/man/man1/vestrik-install.1": 0o644,
            "share/doc/vestrik/LICENSE": 0o644}
# Files of other programs in the same folders, which uninstall must leave.
FOREIGN = ("bin/other", "share/man/man1/other.1", "share/doc/other/README")
# What each page must tell: exit statuses, the files, and the sections.
PAGE_TOPICS = {
    "vestrik.1": ("BEZEICHNUNG", "EXIT-STATUS", "DATEIEN", "EINSTELLUNGEN", " 250", "Vestrik.001", "Vestrik.004",
                  "Logbuch.log", "--version", "PATH", "vestrik-setup(1)",
                  "» ZUGRIFF VERWEIGERT «"),
    "vestrik-setup.1": ("BEZEICHNUNG", "EXIT-STATUS", "DATEIEN", "EINSTELLUNGEN", "Vestrik.001", "Vestrik.003",
                        "Voreinstellung: 3", "Voreinstellung: 5", "vestrik(1)"),
    "vestrik-install.1": ("BEZEICHNUNG", "EXIT-STATUS", "DATEIEN", "FDCONFIG.VBK", "SWITCHES=/N", "--check",
                          "--uninstall", "VINSTALL.VMK", "vestrik-setup(1)"),
}


def environment(destdir: Path, prefix: str | None) -> dict[str, str]:
    env = dict(os.environ, DESTDIR=str(destdir))
    env.pop("PREFIX", None)
    if prefix is not None:
        env["PREFIX"] = prefix
    return env


def install(destdir: Path, host_bin: Path, prefix: str | None, *how: str) -> subprocess.CompletedProcess:
    return subprocess.run(["sh", str(ROOT / "tools/install.sh"), *how, str(host_bin)],
                          env=environment(destdir, prefix), capture_output=True, text=True, timeout=60)


def make_uninstall(destdir: Path, prefix: str | None) -> subprocess.CompletedProcess:
    """`make uninstall` itself: it builds nothing, so it runs here for real."""
    env = environment(destdir, prefix)
    env.pop("MAKEFLAGS", None)
    variables = [f"DESTDIR={destdir}"] + ([f"PREFIX={prefix}"] if prefix is not None else [])
    return subprocess.run(["make", "-s", "-C", str(ROOT), "uninstall", *variables], env=env, capture_output=True,
                          text=True, timeout=60)


def sections(program: Path) -> set[str]:
    """The names of an ELF file's sections (readelf, of binutils)."""
    out = subprocess.run(["readelf", "-S", "-W", str(program)], capture_output=True, text=True, check=True,
                         timeout=30).stdout
    return set(re.findall(r"^\s*\[\s*\d+\]\s+(\S+)", out, re.M))


def installed(root: Path) -> dict[str, int]:
    return {p.relative_to(root).as_posix(): stat.S_IMODE(p.stat().st_mode)
            for p in root.rglob("*") if p.is_file()}


def render(page: Path) -> subprocess.CompletedProcess:
    env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8", MAN_KEEP_FORMATTING="")
    return subprocess.run(["man", "--warnings=all", "-l", str(page)], env=env, capture_output=True,
                          timeout=60, stdin=subprocess.DEVNULL)


def error_meanings() -> dict[int, str]:
    """The DOS error numbers and their German meanings as the programs name
    them: error_numbers.h gives the numbers of the names, fileErrorMeaning
    the texts."""
    numbers = dict(re.findall(r"constexpr uint16_t (\w+) = (\d+);",
                              (ROOT / "src/platform/error_numbers.h").read_text()))
    source = (ROOT / "src/platform/common/clock_and_end.cpp").read_text(encoding="utf-8")
    return {int(numbers[name]): text
            for name, text in re.findall(r'case dosError::(\w+): return TEXT\("([^"]+)"\)', source)}


def main() -> None:
    args = parse_arguments()
    host_bin = args.host_bin
    c = Checks()
    scratch = Path(tempfile.mkdtemp(prefix="vestrik-install-"))
    try:
        for prefix, where in (("/usr", "usr"), (None, "usr/local")):
            dest = scratch / ("prefix" if prefix else "default")
            done = install(dest, host_bin, prefix)
            c.check(f"install (PREFIX={prefix or 'default'}): status 0", done.returncode == 0, done.stderr)
            got = installed(dest)
            want = {f"{where}/{name}": mode for name, mode in EXPECTED.items()}
            c.check(f"install (PREFIX={prefix or 'default'}): the programs and pages with their modes, "
                    "nothing else", got == want, f"{got}")
        root = scratch / "prefix" / "usr"
        for program in ("vestrik", "vestrik-setup", "vestrik-install"):
            c.check(f"bin/{program} is the program built",
                    (root / "bin" / program).read_bytes() == (host_bin / program).read_bytes())
        c.check("share/doc/vestrik/LICENSE is the licence",
                (root / "share/doc/vestrik/LICENSE").read_bytes() == (ROOT / "LICENSE").read_bytes())

        # install-strip: the same files, the programs without symbols and debugging information.
        stripped = scratch / "stripped"
        done = install(stripped, host_bin, "/usr", "--strip")
        c.check("install-strip: status 0", done.returncode == 0, done.stderr)
        got = installed(stripped)
        c.check("install-strip: the same files with the same modes as install",
                got == {f"usr/{name}": mode for name, mode in EXPECTED.items()}, str(got))
        for program in ("vestrik", "vestrik-setup"):
            built, small = host_bin / program, stripped / "usr/bin" / program
            c.check(f"the built {program} carries symbols and debugging information (else nothing to strip)",
                    {".symtab", ".debug_info"} <= sections(built), str(sorted(sections(built))))
            left = sections(small) & {".symtab", ".debug_info", ".debug_line", ".debug_str"}
            c.check(f"install-strip: bin/{program} without symbols and debugging information, smaller",
                    small.exists() and not left and small.stat().st_size < built.stat().st_size,
                    f"{sorted(left)}")
        said = subprocess.run([str(stripped / "usr/bin/vestrik"), "--version"], capture_output=True, text=True,
                              timeout=10, stdin=subprocess.DEVNULL)
        c.check("the stripped vestrik runs", said.returncode == 0 and said.stdout.startswith("Vestrik "),
                said.stdout + said.stderr)
        said = subprocess.run([str(stripped / "usr/bin/vestrik-setup"), "--version"], capture_output=True,
                              text=True, timeout=10, stdin=subprocess.DEVNULL)
        c.check("the stripped vestrik-setup runs", said.returncode == 0 and "(Vestrik " in said.stdout,
                said.stdout + said.stderr)
        planned = subprocess.run(["make", "-n", "-C", str(ROOT), "install-strip", "DESTDIR=/staged", "PREFIX=/p"],
                                 capture_output=True, text=True, timeout=60,
                                 env={k: v for k, v in os.environ.items() if k != "MAKEFLAGS"})
        c.check("make install-strip runs tools/install.sh --strip with PREFIX and DESTDIR",
                re.search(r'PREFIX="/p" DESTDIR="/staged" sh tools/install.sh --strip ', planned.stdout) is not None,
                planned.stdout[-400:] + planned.stderr)

        # uninstall: exactly the installed files go, twice over, with PREFIX and without.
        for prefix, where in (("/usr", "usr"), (None, "usr/local")):
            dest = scratch / ("uninstall-prefix" if prefix else "uninstall-default")
            done = install(dest, host_bin, prefix)
            for name in FOREIGN:
                (dest / where / name).parent.mkdir(parents=True, exist_ok=True)
                (dest / where / name).write_bytes(b"another program's\n")
            for turn in ("first", "second"):
                gone = make_uninstall(dest, prefix)
                c.check(f"make uninstall (PREFIX={prefix or 'default'}), {turn} time: status 0",
                        done.returncode == 0 and gone.returncode == 0, gone.stdout + gone.stderr)
                left = sorted(installed(dest))
                c.check(f"make uninstall (PREFIX={prefix or 'default'}), {turn} time: only the other programs' "
                        "files left", left == sorted(f"{where}/{name}" for name in FOREIGN), str(left))
            c.check(f"make uninstall (PREFIX={prefix or 'default'}): share/doc/vestrik removed, the shared "
                    "folders kept", not (dest / where / "share/doc/vestrik").exists()
                    and (dest / where / "bin").is_dir() and (dest / where / "share/man/man1").is_dir())
        said = subprocess.run([str(root / "bin/vestrik"), "--version"], capture_output=True, text=True,
                              timeout=10, stdin=subprocess.DEVNULL)
        c.check("the installed vestrik runs", said.returncode == 0 and said.stdout.startswith("Vestrik ")
                and "Lizenz: MIT" in said.stdout,
                said.stdout + said.stderr)
        version = said.stdout.splitlines()[0].split()[-1]

        if c.need("rendering the manual pages", "man"):
            help_text = subprocess.run([str(host_bin / "vestrik-setup"), "--help"], capture_output=True,
                                       timeout=10).stdout.decode("utf-8")
            options = set(re.findall(r"(?<![\w-])--[a-z][a-z-]+", help_text))
            for page, topics in PAGE_TOPICS.items():
                shown = render(root / "share/man/man1" / page)
                text = shown.stdout.decode("utf-8", "replace")
                c.check(f"man -l {page}: renders without a warning",
                        shown.returncode == 0 and shown.stderr == b"" and len(text.splitlines()) > 40,
                        shown.stderr.decode("utf-8", "replace"))
                flat = re.sub(r"\s+", " ", text.replace("\u2010", "-"))
                missing = [t for t in topics if t not in flat]
                c.check(f"man -l {page}: tells {', '.join(topics)}", not missing, str(missing))
                c.check(f"man -l {page}: the version in its header line", f"Vestrik {version}" in text,
                        text.splitlines()[-1] if text else "")
                c.check(f"man -l {page}: no placeholder left", re.search(r"@[A-Z]+@", text) is None)
            setup_page = re.sub(r"\s+", " ", render(root / "share/man/man1/vestrik-setup.1").stdout
                                .decode("utf-8", "replace"))
            absent = sorted(o for o in options if o not in setup_page)
            c.check("vestrik-setup(1) describes every option of the tool's help", not absent, str(absent))
            install_help = subprocess.run([str(host_bin / "vestrik-install"), "--help"], capture_output=True,
                                          timeout=10).stdout.decode("utf-8")
            install_page = re.sub(r"\s+", " ", render(root / "share/man/man1/vestrik-install.1").stdout
                                  .decode("utf-8", "replace").replace("\u2010", "-"))
            absent = sorted(o for o in set(re.findall(r"(?<![\w-])--[a-z][a-z-]+", install_help))
                            if o not in install_page)
            c.check("vestrik-install(1) describes every option of the installer's help", not absent, str(absent))
            lock_page = re.sub(r"\s+", " ", render(root / "share/man/man1/vestrik.1").stdout
                               .decode("utf-8", "replace"))
            listed = re.search(r"Zählung von DOS \(([^)]*)\)", lock_page)
            named = dict((int(n), m.strip()) for n, m in re.findall(r"(\d+) ([^,]+)", listed.group(1))) \
                if listed else {}
            meanings = error_meanings()
            wrong = {n: m for n, m in named.items() if meanings.get(n) != m}
            c.check("vestrik(1) names DOS errors in the programs' own words",
                    len(named) >= 3 and not wrong, f"listed {named}; the programs say {meanings}")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    c.finish()


if __name__ == "__main__":
    main()
