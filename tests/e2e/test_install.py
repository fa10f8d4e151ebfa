"""make install, install-strip and uninstall (tools/install.sh) as a GNU
user calls them, into a DESTDIR: the installation directories prefix
(default /usr/local, PREFIX the same on the command line or in the
environment), bindir and mandir, and docdir after prefix; the two host
programs as built (executable), their German manual pages in
share/man/de/man1, their English ones in share/man/man1, the licence,
nothing else, and a closing message that names each file where it went;
install-strip the same with programs that carry no symbols or debugging
information and still run; uninstall with the same variables removes
exactly those files, leaves what else the folders hold, names what it
removed, and over a tree without them says that nothing was there. `make
install` itself runs (its build left out with `make -o programs`).

The installed programs run; `man -l` renders each page without a warning,
with the exit statuses, the files and every option the setup tool's help
names; each English page has the German one's sections, options and file
names and says that the lock's screens and files stay German; `man` finds
the English page, `man -L de` the German one. Both languages' pages list
every DOS error number of the code (error_numbers.h), the German ones in
the programs' own words (fileErrorMeaning), and `vestrik </dev/null` ends
with one of them.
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
from harness.records import installation_files

ROOT = Path(__file__).resolve().parent.parent.parent
PROGRAMS = ("vestrik", "vestrik-setup", "vestrik-install")
# make's variables -> where bin, man and doc go (from the root of the
# staging folder), and what else the environment holds.
LAYOUTS = [
    ({}, {}, ("usr/local/bin", "usr/local/share/man", "usr/local/share/doc/vestrik")),
    ({"prefix": "/usr"}, {}, ("usr/bin", "usr/share/man", "usr/share/doc/vestrik")),
    ({"PREFIX": "/usr"}, {}, ("usr/bin", "usr/share/man", "usr/share/doc/vestrik")),
    ({}, {"PREFIX": "/opt/v"}, ("opt/v/bin", "opt/v/share/man", "opt/v/share/doc/vestrik")),
    ({"prefix": "/opt/vestrik", "bindir": "/usr/games", "mandir": "/usr/share/man"}, {},
     ("usr/games", "usr/share/man", "opt/vestrik/share/doc/vestrik")),
]
# Files of other programs in the same folders, which uninstall must leave:
# (the layout's folder: 0 bin, 1 man, 2 doc; the name there).
FOREIGN = ((0, "other"), (1, "man1/other.1"), (1, "de/man1/other.1"), (2, "../other/README"))
# What each page must tell: exit statuses, the files, and the sections.
PAGE_TOPICS = {
    "de/vestrik.1": ("BEZEICHNUNG", "EXIT-STATUS", "DATEIEN", "EINSTELLUNGEN", " 250", " 254", "Vestrik.001",
                     "Vestrik.004", "Logbuch.log", "--version", "PATH", "vestrik-setup(1)",
                     "» ZUGRIFF VERWEIGERT «",
                     "die Linux-Fassung der Zugangssperre Vestrik, zum Ausprobieren und Testen",
                     "Es sperrt weder die Konsole noch ein Benutzerkonto"),
    "de/vestrik-setup.1": ("BEZEICHNUNG", "EXIT-STATUS", "DATEIEN", "EINSTELLUNGEN", "Vestrik.001",
                           "Vestrik.003", "Voreinstellung: 3", "Voreinstellung: 5", "vestrik(1)"),
    "vestrik.1": ("NAME", "EXIT STATUS", "FILES", "SETTINGS", " 250", " 254", "Vestrik.001", "Vestrik.004",
                  "Logbuch.log", "--version", "PATH", "vestrik-setup(1)", "» ZUGRIFF VERWEIGERT «",
                  "the Linux build of the Vestrik access lock, for trying and testing it",
                  "It locks neither the console nor an account",
                  "its screens, its messages, its help and the files it reads and writes (in code page 437) "
                  "stay German", "man -L de vestrik"),
    "de/vestrik-install.1": ("BEZEICHNUNG", "EXIT-STATUS", "DATEIEN", "FDCONFIG.VBK", "SWITCHES=/N", "--check",
                             "--uninstall", "VINSTALL.VMK", "vestrik-setup(1)"),
    "vestrik-install.1": ("NAME", "EXIT STATUS", "FILES", "FDCONFIG.VBK", "SWITCHES=/N", "--check", "--uninstall",
                          "VINSTALL.VMK", "vestrik-setup(1)", "man -L de vestrik-install"),
    "vestrik-setup.1": ("NAME", "EXIT STATUS", "FILES", "SETTINGS", "Vestrik.001", "Vestrik.003", "Default: 3",
                        "Default: 5", "vestrik(1)", "the files it writes (in code page 437) stay German",
                        "man -L de vestrik-setup"),
}
# The pages that list the error numbers, and the section the list is in.
ERROR_LISTS = (("docs/man/vestrik.1", "EXIT-STATUS"), ("docs/man/vestrik-setup.1", "EXIT-STATUS"),
               ("docs/man/en/vestrik.1", "EXIT STATUS"), ("docs/man/en/vestrik-setup.1", "EXIT STATUS"))


def expected(layout: tuple[str, str, str]) -> dict[str, int]:
    """Each file make install puts into the staging folder, with its mode."""
    bindir, mandir, docdir = layout
    files = {f"{bindir}/{p}": 0o755 for p in PROGRAMS}
    files.update({f"{mandir}/{where}/{p}.1": 0o644 for p in PROGRAMS for where in ("man1", "de/man1")})
    files[f"{docdir}/LICENSE"] = 0o644
    return files


def make(target: str, destdir: Path, host_bin: Path, variables: dict[str, str],
         environment: dict[str, str] | None = None) -> subprocess.CompletedProcess:
    """make TARGET with DESTDIR and the variables on the command line, the
    host build named, the build of the programs left out (-o programs)."""
    env = {k: v for k, v in os.environ.items() if k not in ("MAKEFLAGS", "MFLAGS", "PREFIX", "prefix")}
    env.update(environment or {})
    command = ["make", "-s", "-C", str(ROOT), "-o", "programs", target, f"DESTDIR={destdir}",
               f"HOST_BUILD={host_bin.parent}", *(f"{k}={v}" for k, v in variables.items())]
    return subprocess.run(command, env=env, capture_output=True, text=True, timeout=60, stdin=subprocess.DEVNULL)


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


def flat(text: str) -> str:
    return re.sub(r"\s+", " ", text.replace("\u2010", "-"))


def error_meanings() -> dict[int, str]:
    """The DOS error numbers and their German meanings as the programs name
    them: error_numbers.h gives the numbers of the names, fileErrorMeaning
    the texts."""
    numbers = dict(re.findall(r"constexpr uint16_t (\w+) = (\d+);",
                              (ROOT / "src/platform/error_numbers.h").read_text()))
    source = (ROOT / "src/platform/common/error_meaning.cpp").read_text(encoding="utf-8")
    return {int(numbers[name]): text
            for name, text in re.findall(r'case dosError::(\w+): return TEXT\("([^"]+)"\)', source)}


def listed_error_numbers(page: Path, section: str) -> dict[int, str]:
    """The error numbers a page lists in its exit status section: each
    `.B N` item between .RS and .RE, with the first line of its text."""
    source = page.read_text(encoding="utf-8")
    found = re.search(rf"^\.SH {section}\n(.*?)(?=^\.SH |\Z)", source, re.S | re.M)
    listed: dict[int, str] = {}
    for block in re.findall(r"^\.RS\n(.*?)^\.RE$", found.group(1) if found else "", re.S | re.M):
        listed.update((int(n), text) for n, text in re.findall(r"^\.B (\d+)\n([^\n]*)", block, re.M))
    return listed


def check_error_lists(c: Checks, host_bin: Path, scratch: Path) -> None:
    """Every DOS error number of the code, listed in every manual page with
    the programs' own words; the lock's end on an input that ends among them."""
    meanings = error_meanings()
    numbers = {int(n) for n in re.findall(r"constexpr uint16_t \w+ = (\d+);",
                                           (ROOT / "src/platform/error_numbers.h").read_text())}
    c.check("error_numbers.h's every number has its meaning in fileErrorMeaning", set(meanings) == numbers
            and len(numbers) >= 8, f"numbers {sorted(numbers)}, meanings {sorted(meanings)}")
    for page, section in ERROR_LISTS:
        listed = listed_error_numbers(ROOT / page, section)
        c.check(f"{page}: lists every error number of the code, and no other",
                set(listed) == numbers, f"listed {sorted(listed)}, the code {sorted(numbers)}")
        if "/en/" not in page:
            wrong = {n: t for n, t in listed.items() if n in meanings and not (
                t == meanings[n] or t.startswith(meanings[n]) and t[len(meanings[n])] in ";:( ")}
            c.check(f"{page}: each number in the programs' own words", not wrong,
                    f"{wrong}; the programs say {meanings}")
    d = scratch / "input-ends"
    d.mkdir()
    for name, data in installation_files().items():
        (d / name).write_bytes(data)
    ended = subprocess.run([str(host_bin / "vestrik")], cwd=d, stdin=subprocess.DEVNULL, capture_output=True,
                           timeout=30, env={"PATH": "/usr/bin:/bin"})
    report = ended.stderr.decode("utf-8", "replace").strip()
    lock_list = listed_error_numbers(ROOT / "docs/man/vestrik.1", "EXIT-STATUS")
    c.check("vestrik </dev/null ends with a run-time error vestrik(1) lists, in its words",
            ended.returncode in lock_list
            and report == f"Laufzeitfehler {ended.returncode}: {meanings.get(ended.returncode)}."
            and lock_list[ended.returncode].startswith(meanings.get(ended.returncode, "?")),
            f"status {ended.returncode}, {report!r}; listed {lock_list}")


def check_layouts(c: Checks, host_bin: Path, scratch: Path) -> None:
    """make install and make uninstall with each layout's variables."""
    for n, (variables, environment, layout) in enumerate(LAYOUTS):
        what = " ".join(f"{k}={v}" for k, v in variables.items()) or "no variables"
        if environment:
            what += " (" + " ".join(f"{k}={v}" for k, v in environment.items()) + " in the environment)"
        dest = scratch / f"layout{n}"
        done = make("install", dest, host_bin, variables, environment)
        c.check(f"make install, {what}: status 0", done.returncode == 0, done.stdout + done.stderr)
        want = expected(layout)
        got = installed(dest)
        c.check(f"make install, {what}: the programs, both languages' pages and the licence where GNU puts "
                "them, with their modes, nothing else", got == want, f"{got}\n     expected {want}")
        said = [line.strip() for line in done.stdout.splitlines()[1:]]
        c.check(f"make install, {what}: says where each file went",
                sorted(said) == sorted(f"{dest}/{name}" for name in want), done.stdout)
        bindir, mandir, docdir = layout
        for folder, name in FOREIGN:
            place = dest / layout[folder] / name
            place.parent.mkdir(parents=True, exist_ok=True)
            place.write_bytes(b"another program's\n")
        others = installed(dest).keys() - want.keys()
        gone = make("uninstall", dest, host_bin, variables, environment)
        removed = [line.strip() for line in gone.stdout.splitlines()[1:]]
        c.check(f"make uninstall, {what}: status 0, says what it removed",
                gone.returncode == 0 and gone.stdout.startswith("Removed:")
                and sorted(removed) == sorted(f"{dest}/{name}" for name in want), gone.stdout + gone.stderr)
        c.check(f"make uninstall, {what}: only the other programs' files left",
                set(installed(dest)) == others and len(others) == len(FOREIGN), str(sorted(installed(dest))))
        c.check(f"make uninstall, {what}: {docdir} removed, the shared folders kept",
                not (dest / docdir).exists() and (dest / bindir).is_dir() and (dest / mandir / "de/man1").is_dir())
        again = make("uninstall", dest, host_bin, variables, environment)
        c.check(f"make uninstall again, {what}: status 0, nothing was there, no claim of a removal",
                again.returncode == 0 and again.stdout.startswith("Nothing of Vestrik is installed there")
                and "Removed" not in again.stdout and str(dest / bindir) in again.stdout, again.stdout + again.stderr)
    empty = scratch / "never-installed"
    gone = make("uninstall", empty, host_bin, {"prefix": "/usr"})
    c.check("make uninstall over a tree where nothing is installed: says so, status 0, nothing made",
            gone.returncode == 0 and gone.stdout.startswith("Nothing of Vestrik is installed there")
            and "Removed" not in gone.stdout and not empty.exists(), gone.stdout + gone.stderr)


def check_pages(c: Checks, host_bin: Path, mandir: Path, version: str) -> None:
    help_text = subprocess.run([str(host_bin / "vestrik-setup"), "--help"], capture_output=True,
                               timeout=10).stdout.decode("utf-8")
    options = set(re.findall(r"(?<![\w-])--[a-z][a-z-]+", help_text))
    shown: dict[str, str] = {}
    for page, topics in PAGE_TOPICS.items():
        done = render(mandir / (page.replace("de/", "de/man1/") if page.startswith("de/") else "man1/" + page))
        text = done.stdout.decode("utf-8", "replace")
        shown[page] = flat(text)
        c.check(f"man -l {page}: renders without a warning",
                done.returncode == 0 and done.stderr == b"" and len(text.splitlines()) > 40,
                done.stderr.decode("utf-8", "replace"))
        missing = [t for t in topics if t not in shown[page]]
        c.check(f"man -l {page}: tells {', '.join(topics)}", not missing, str(missing))
        c.check(f"man -l {page}: the version in its header line", f"Vestrik {version}" in text,
                text.splitlines()[-1] if text else "")
        c.check(f"man -l {page}: no placeholder left", re.search(r"@[A-Z]+@", text) is None)
    for page in ("de/vestrik-setup.1", "vestrik-setup.1"):
        absent = sorted(o for o in options if o not in shown[page])
        c.check(f"{page} describes every option of the tool's help", not absent, str(absent))
    install_help = subprocess.run([str(host_bin / "vestrik-install"), "--help"], capture_output=True,
                                  timeout=10).stdout.decode("utf-8")
    for page in ("de/vestrik-install.1", "vestrik-install.1"):
        absent = sorted(o for o in set(re.findall(r"(?<![\w-])--[a-z][a-z-]+", install_help)) if o not in shown[page])
        c.check(f"{page} describes every option of the installer's help", not absent, str(absent))
    for program in PROGRAMS:
        german, english = shown[f"de/{program}.1"], shown[f"{program}.1"]
        for what, pattern in (("options", r"(?<![\w-])--[a-z][a-z-]+"), ("file names", r"Vestrik\.\w+|Logbuch\.log"),
                              ("manual pages named", r"[\w-]+\(\d\)")):
            de, en = set(re.findall(pattern, german)), set(re.findall(pattern, english))
            c.check(f"{program}(1): the English page names the German one's {what}", de == en,
                    f"German only {sorted(de - en)}, English only {sorted(en - de)}")
        count = [len(re.findall(r"^\.SH ", (ROOT / "docs/man" / sub / f"{program}.1").read_text(), re.M))
                 for sub in ("", "en")]
        c.check(f"{program}(1): the English page has the German one's sections", count[0] == count[1], str(count))
    # man finds each language's page where a user looks.
    env = {k: v for k, v in os.environ.items() if not k.startswith(("LC_", "LANG"))}
    env.update(MANPATH=str(mandir), MANWIDTH="80", LC_ALL="C.UTF-8")
    for program in PROGRAMS:
        for how, language, title in ((["man"], "English", "NAME"), (["man", "-L", "de"], "German", "BEZEICHNUNG")):
            done = subprocess.run([*how, program], env=env, capture_output=True, timeout=60,
                                  stdin=subprocess.DEVNULL)
            text = done.stdout.decode("utf-8", "replace")
            c.check(f"{' '.join(how)} {program}: the {language} page", done.returncode == 0
                    and title in text.splitlines()[2:3], text[:200] + done.stderr.decode("utf-8", "replace"))


def main() -> None:
    args = parse_arguments()
    host_bin = args.host_bin
    c = Checks()
    scratch = Path(tempfile.mkdtemp(prefix="vestrik-install-"))
    try:
        check_layouts(c, host_bin, scratch)
        root = scratch / "layout1" / "usr"
        make("install", scratch / "layout1", host_bin, {"prefix": "/usr"})
        for program in PROGRAMS:
            c.check(f"bin/{program} is the program built", (root / "bin" / program).is_file()
                    and (root / "bin" / program).read_bytes() == (host_bin / program).read_bytes())
        c.check("share/doc/vestrik/LICENSE is the licence", (root / "share/doc/vestrik/LICENSE").is_file()
                and (root / "share/doc/vestrik/LICENSE").read_bytes() == (ROOT / "LICENSE").read_bytes())

        # install-strip: the same files, the programs without symbols and debugging information.
        stripped = scratch / "stripped"
        done = make("install-strip", stripped, host_bin, {"prefix": "/usr"})
        c.check("make install-strip: status 0", done.returncode == 0, done.stdout + done.stderr)
        got = installed(stripped)
        c.check("make install-strip: the same files with the same modes as install",
                got == expected(LAYOUTS[1][2]), str(got))
        for program in PROGRAMS:
            built, small = host_bin / program, stripped / "usr/bin" / program
            c.check(f"the built {program} carries symbols and debugging information (else nothing to strip)",
                    {".symtab", ".debug_info"} <= sections(built), str(sorted(sections(built))))
            left = sections(small) & {".symtab", ".debug_info", ".debug_line", ".debug_str"} if small.exists() else set()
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

        said = subprocess.run([str(root / "bin/vestrik"), "--version"], capture_output=True, text=True,
                              timeout=10, stdin=subprocess.DEVNULL)
        c.check("the installed vestrik runs", said.returncode == 0 and said.stdout.startswith("Vestrik ")
                and "Lizenz: MIT" in said.stdout,
                said.stdout + said.stderr)
        version = said.stdout.splitlines()[0].split()[-1] if said.stdout else "?"
        check_error_lists(c, host_bin, scratch)
        if c.need("rendering the manual pages", "man"):
            check_pages(c, host_bin, root / "share/man", version)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    c.finish()


if __name__ == "__main__":
    main()
