"""make install (tools/install.sh): into a DESTDIR, with PREFIX and without
(/usr/local), the two host programs as built (executable) and the manual
pages vestrik(1) and vestrik-setup(1), nothing else; the installed
programs run; `man -l` renders each page without a warning, with the
exit statuses, the files and every option the setup tool's help names.
"""

from __future__ import annotations

import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from harness.dosbox import parse_arguments  # noqa: E402
from harness.checks import Checks  # noqa: E402

ROOT = Path(__file__).resolve().parent.parent.parent
EXPECTED = {"bin/vestrik": 0o755, "bin/vestrik-setup": 0o755,
            "share/man/man1/vestrik.1": 0o644, "share/man/man1/vestrik-setup.1": 0o644}
# What each page must tell: exit statuses, the files, and the sections.
PAGE_TOPICS = {
    "vestrik.1": ("BEZEICHNUNG", "EXIT-STATUS", "DATEIEN", "EINSTELLUNGEN", " 250", "Vestrik.001", "Vestrik.004",
                  "Logbuch.log", "--version", "PATH", "vestrik-setup(1)",
                  "» ZUGRIFF VERWEIGERT «"),
    "vestrik-setup.1": ("BEZEICHNUNG", "EXIT-STATUS", "DATEIEN", "EINSTELLUNGEN", "Vestrik.001", "Vestrik.003",
                        "Voreinstellung: 3", "Voreinstellung: 5", "vestrik(1)"),
}


def install(destdir: Path, host_bin: Path, prefix: str | None) -> subprocess.CompletedProcess:
    env = dict(os.environ, DESTDIR=str(destdir))
    env.pop("PREFIX", None)
    if prefix is not None:
        env["PREFIX"] = prefix
    return subprocess.run(["sh", str(ROOT / "tools/install.sh"), str(host_bin)], env=env,
                          capture_output=True, text=True, timeout=60)


def installed(root: Path) -> dict[str, int]:
    return {p.relative_to(root).as_posix(): stat.S_IMODE(p.stat().st_mode)
            for p in root.rglob("*") if p.is_file()}


def render(page: Path) -> subprocess.CompletedProcess:
    env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8", MAN_KEEP_FORMATTING="")
    return subprocess.run(["man", "--warnings=all", "-l", str(page)], env=env, capture_output=True,
                          timeout=60, stdin=subprocess.DEVNULL)


def main() -> None:
    args = parse_arguments()
    host_bin = Path(args.host_bin).resolve()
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
        for program in ("vestrik", "vestrik-setup"):
            c.check(f"bin/{program} is the program built",
                    (root / "bin" / program).read_bytes() == (host_bin / program).read_bytes())
        said = subprocess.run([str(root / "bin/vestrik"), "--version"], capture_output=True, text=True,
                              timeout=10, stdin=subprocess.DEVNULL)
        c.check("the installed vestrik runs", said.returncode == 0 and said.stdout.startswith("Vestrik ")
                and "Lizenz: MIT" in said.stdout,
                said.stdout + said.stderr)
        version = said.stdout.splitlines()[0].split()[-1]

        if shutil.which("man") is None:
            print("skipped: rendering the manual pages: man is not installed (Debian package man-db)")
        else:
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
                c.check(f"man -l {page}: no placeholder left", "@" not in text)
            setup_page = re.sub(r"\s+", " ", render(root / "share/man/man1/vestrik-setup.1").stdout
                                .decode("utf-8", "replace"))
            absent = sorted(o for o in options if o not in setup_page)
            c.check("vestrik-setup(1) describes every option of the tool's help", not absent, str(absent))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    c.finish()


if __name__ == "__main__":
    main()
