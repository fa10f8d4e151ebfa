"""README.md and docs/architecture.md true to the tree. Each name the two
documents place in a file or a folder is found there, as a pair and not
just somewhere:

- the README's layout: every row's folder exists, each file, folder or
  function `name()` its text names is in that folder, and every folder of
  src/ and tools/ has its row;
- architecture.md's layers: every folder and file of a row exists, each
  file and name a row holds is in that row's folders, and every folder of
  src/ and tools/ with C++ in it is in a row; who includes whom is what
  the #include lines give, folder by folder;
- a name beside a file in parentheses (`file` (`name`), `name` (`file`),
  (`name`, `file`)) is in that file, and so is a name that opens a line of
  the run's picture before its file; a file a platform's column names
  defines a function its port header declares;
- every path either document names (src/, tools/, tests/, docs/, bench/,
  cmake/, .ci/) exists.

A name is found in a C++ file outside its comments. The same checks run
first over small planted documents with a name in the wrong file, a row
missing, a wrong include and a folder that is not there, and must find
each.
"""

from __future__ import annotations

import re
import shutil
import tempfile
from pathlib import Path

from harness.arguments import parse_arguments
from harness.checks import Checks

ROOT = Path(__file__).resolve().parent.parent.parent
TOPS = ("src/", "tools/", "tests/", "docs/", "bench/", "cmake/", ".ci/")
# A source file's name, as architecture.md writes them; the README's
# layout also places the release's and the programs' files (VSTART.COM).
SOURCE_FILE = re.compile(r"^[\w*+-]+(\.[\w-]+)*\.(cpp|h|S|ld|py|sh|json|md|cmake|txt|1)$")
ANY_FILE = re.compile(r"(?<![\w/.-])((?:[\w.-]+/)*[\w+-]+\.(?:cpp|h|S|ld|py|sh|json|md|cmake|txt|1|COM|BAT|SYS|TXT|LSM|ZIP))\b")
IDENTIFIER = re.compile(r'^([A-Za-z_][\w:]*)(?:\(\)|\("[^"]*"\))?$')
CODE = re.compile(r"`([^`]+)`")
C_FAMILY = {".cpp", ".h", ".S", ".ld"}


# --- what a file holds ------------------------------------------------------------------

def code_of(path: Path) -> str:
    """A file's text; of C++, without its comments."""
    text = path.read_text(encoding="utf-8", errors="replace")
    if path.suffix in C_FAMILY:
        text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
        text = re.sub(r"//[^\n]*", " ", text)
    return text


def holds(path: Path, name: str) -> bool:
    """The file, or a file below the folder, has the name outside comments
    (a qualified one, `Type::member`, each of its parts)."""
    files = [path] if path.is_file() else sorted(p for p in path.rglob("*") if p.is_file()) if path.is_dir() else []
    patterns = [re.compile(r"(?<![\w])" + re.escape(part) + r"(?![\w])") for part in name.split("::")]
    return any(all(p.search(code_of(f)) for p in patterns) for f in files if "__pycache__" not in f.parts)


def below(folder: Path, name: str) -> list[Path]:
    """The files or folders called `name` (a name or a pattern) in folder or below it."""
    if not folder.is_dir():
        return [folder] if folder.name == name and folder.exists() else []
    return [folder / name] if (folder / name).exists() else sorted(folder.rglob(name))


# --- resolving the documents' names ------------------------------------------------------------

class Resolver:
    """Paths as the documents write them: from the root, from src/ or
    src/platform/, or after the folder of the path before them in a list
    (`src/config/`, `crypto/`)."""

    def __init__(self, root: Path):
        self.root = root

    def full(self, text: str, before: Path | None = None) -> Path | None:
        text = text.rstrip("/")
        candidates = []
        if text.startswith(TOPS) or text.startswith("src"):
            candidates.append(self.root / text)
        else:
            if before is not None:
                candidates.append(before / text)
            candidates += [self.root / "src" / text, self.root / "src/platform" / text, self.root / text]
        for candidate in candidates:
            if "*" in candidate.name and list(candidate.parent.glob(candidate.name)):
                return candidate
            if candidate.exists():
                return candidate
        return None


def is_path(text: str) -> bool:
    """A path of the tree (build outputs, the release and ../shared are none)."""
    return text.startswith(TOPS) and " " not in text


def code_spans(text: str) -> list[tuple[int, int, str]]:
    return [(m.start(), m.end(), m.group(1)) for m in CODE.finditer(text)]


def groups(text: str) -> list[tuple[int, int]]:
    """Each parenthesised part (start of '(', end after ')'), innermost
    ones too; the parentheses inside code spans do not count."""
    masked = CODE.sub(lambda m: "x" * len(m.group(0)), text)
    found, stack = [], []
    for i, ch in enumerate(masked):
        if ch == "(":
            stack.append(i)
        elif ch == ")" and stack:
            found.append((stack.pop(), i + 1))
    return found


def pairs_in(text: str) -> list[tuple[str, list[str]]]:
    """(name, files) pairs the parentheses of a text make: `file` (`name`),
    `name` (`file`), and (`name`, `file`): the name is in one of the files."""
    spans = code_spans(text)
    made = []
    all_groups = groups(text)
    for start, end in all_groups:
        inner = [s for s in spans if start < s[0] and s[1] < end
                 and not any(start < g0 < s[0] and s[1] < g1 < end for g0, g1 in all_groups)]
        names = [IDENTIFIER.match(s[2]).group(1) for s in inner if IDENTIFIER.match(s[2])]
        files = [s[2] for s in inner if SOURCE_FILE.match(s[2].split("/")[-1])]
        before = [s for s in spans if s[1] <= start and text[s[1]:start].strip() == ""]
        prev = before[-1][2] if before else None
        if prev and SOURCE_FILE.match(prev.split("/")[-1]) and names:
            made += [(n, [prev]) for n in names]
        elif prev and IDENTIFIER.match(prev) and files:
            made.append((IDENTIFIER.match(prev).group(1), files))
        elif names and files:
            made += [(n, files) for n in names]
    return made


# --- the checks -----------------------------------------------------------------------------------

class Findings:
    """What a document gets wrong, one line each."""

    def __init__(self):
        self.wrong: list[str] = []

    def add(self, line: str) -> None:
        self.wrong.append(line)


def check_pair(f: Findings, r: Resolver, where: str, name: str, files: list[str], context: list[Path]) -> None:
    places = []
    for file in files:
        found = r.full(file) if "/" in file else None
        places += [found] if found else [p for folder in context for p in below(folder, file)]
    if not places:
        f.add(f"{where}: {', '.join(files)} (said to hold {name}) is not there")
    elif not any(holds(p, name) for p in places):
        f.add(f"{where}: {name} is not in {', '.join(str(p.relative_to(r.root)) for p in places)}")


def check_text(f: Findings, r: Resolver, where: str, text: str, context: list[Path]) -> None:
    """The paths of a paragraph exist, its bare file names are in its
    folders, its pairs hold."""
    folders = list(context)
    for _, _, span in code_spans(text):
        if is_path(span):
            found = r.full(span)
            if found is None:
                f.add(f"{where}: {span} is not there")
            else:
                folders.append(found if found.is_dir() else found.parent)
    for _, _, span in code_spans(text):
        if not is_path(span) and SOURCE_FILE.match(span) and folders:
            if not any(below(folder, span) for folder in folders):
                f.add(f"{where}: {span} is not in {', '.join(str(p.relative_to(r.root)) for p in folders)}")
    for name, files in pairs_in(text):
        check_pair(f, r, where, name, files, folders)


def source_folders(root: Path, cpp_only: bool) -> set[Path]:
    """The folders of src/ and tools/ (tools/ itself, which holds scripts,
    too) that hold files; with cpp_only, C++ files."""
    found = set()
    for top in ("src", "tools"):
        for folder in [root / top, *sorted(p for p in (root / top).rglob("*") if p.is_dir())]:
            files = [p for p in folder.iterdir() if p.is_file()]
            if "__pycache__" not in folder.parts and files and (
                    not cpp_only or any(p.suffix in (".cpp", ".h", ".S") for p in files)):
                found.add(folder)
    return found


def check_readme(root: Path) -> list[str]:
    f, r = Findings(), Resolver(root)
    text = (root / "README.md").read_text(encoding="utf-8")
    layout = re.search(r"^## Layout\n+```\n(.*?)```", text, re.S | re.M)
    rows: list[tuple[Path, str]] = []  # folder, its text
    if not layout:
        f.add("README.md: no layout block under '## Layout'")
    else:
        parent = None
        for line in layout.group(1).splitlines():
            row = re.match(r"^( {0,3})(\S+/)\s+(.*)$", line)
            if row:
                folder = (parent / row.group(2) if row.group(1) and parent else root / row.group(2)).resolve()
                if not row.group(1):
                    parent = folder
                rows.append((folder, row.group(3)))
            elif rows and line.strip():
                folder, words = rows[-1]
                rows[-1] = (folder, words + " " + line.strip())
        for folder, words in rows:
            where = f"README.md layout, {folder.relative_to(root) if folder.is_relative_to(root) else folder}/"
            if not folder.is_dir():
                f.add(f"{where}: no such folder")
                continue
            for name in ANY_FILE.findall(words):
                if not (r.full(name) if "/" in name else below(folder, name)):
                    f.add(f"{where}: {name} is not there")
            for name in re.findall(r"(?<![\w/.-])([\w-]+)/(?=[\s,;)]|$)", words):
                if not [p for p in below(folder, name) if p.is_dir()]:
                    f.add(f"{where}: the folder {name}/ is not there")
            for name in re.findall(r"\b(\w+)\(\)", words):
                if not holds(folder, name):
                    f.add(f"{where}: {name}() is not there")
        rowed = {folder for folder, _ in rows}
        for folder in sorted(source_folders(root, cpp_only=False) - rowed):
            f.add(f"README.md layout: {folder.relative_to(root)}/ has no row")
    for paragraph in re.split(r"\n\s*\n", re.sub(r"```.*?```", "", text, flags=re.S)):
        check_text(f, r, "README.md", paragraph, [])
    return f.wrong


def include_unit(path: str) -> str:
    """What an include names, as the includes table does: a folder of src/
    (`control`), platform/dos, host, sim or common, a header of src/platform
    by its name, tools/setup."""
    parts = path.split("/")
    if parts[0] == "tools":
        return "/".join(parts[:2])
    if len(parts) > 2 and parts[1] == "platform":
        return parts[2] if "." in parts[2] else "platform/" + parts[2]
    return parts[1]


def unit_matches(unit: str, listed: str) -> bool:
    return unit == listed or ("*" in listed and re.fullmatch(listed.replace("*", r"[\w]*"), unit) is not None)


def check_includes(f: Findings, root: Path, rows: list[list[str]]) -> None:
    """Who includes whom, row by row: what the row's files include from
    outside their own folder or set, and nothing else."""
    include = re.compile(r'^\s*#\s*include\s+"((?:src|tools)/[^"]+)"', re.M)
    for cells in rows:
        members = [include_unit(p if p.startswith(("src/", "tools/")) else "src/" + p)
                   if "/" in p else p for p in (s.rstrip("/") for s in CODE.findall(cells[1]))]
        listed_text = re.sub(r"\([^)]*\)", "", cells[2])
        listed = CODE.findall(listed_text)
        files = [p for p in sorted((root / "src").rglob("*")) + sorted((root / "tools").rglob("*"))
                 if p.is_file() and p.suffix in (".cpp", ".h", ".S")
                 and any(unit_matches(include_unit(p.relative_to(root).as_posix()), m) for m in members)]
        where = f"architecture.md includes, {cells[1].strip()}"
        if not files:
            f.add(f"{where}: no such files")
            continue
        actual = set()
        for file in files:
            for target in include.findall(file.read_text(encoding="utf-8", errors="replace")):
                unit = include_unit(target)
                if not any(unit_matches(unit, m) for m in members):
                    actual.add(unit)
        for unit in sorted(actual):
            if not any(unit_matches(unit, name.rstrip("/")) for name in listed):
                f.add(f"{where}: includes {unit}, which the row does not name")
        for name in listed:
            if not any(unit_matches(unit, name.rstrip("/")) for unit in actual):
                f.add(f"{where}: names {name}, which none of its files includes")


def table_rows(text: str, heading: str) -> list[list[str]]:
    """The body rows of the first table after a line that starts with
    `heading`, as cells."""
    at = text.find(heading)
    lines = text[at:].splitlines() if at >= 0 else []
    rows, inside = [], False
    for line in lines:
        if line.startswith("|"):
            inside = True
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if not all(set(c) <= set("-: ") for c in cells):
                rows.append(cells)
        elif inside:
            break
    return rows[1:]


def check_architecture(root: Path) -> list[str]:
    f, r = Findings(), Resolver(root)
    text = (root / "docs/architecture.md").read_text(encoding="utf-8")

    # The layers: each row's folders, and what they hold.
    layered: set[Path] = set()
    layers = table_rows(text, "| layer | folders |")
    if not layers:
        f.add("architecture.md: no table of the layers")
    for cells in layers:
        where = f"architecture.md layer {cells[0]}"
        folders, before = [], None
        for span in CODE.findall(cells[1]):
            found = r.full(span, before)
            if found is None:
                f.add(f"{where}: {span} is not there")
                continue
            folders.append(found)
            before = found.parent  # `src/config/`, `crypto/`: the next beside this one
            layered.add(found if found.is_dir() else found.parent)
        for start, end, span in code_spans(cells[2]):
            if is_path(span):
                if r.full(span) is None:
                    f.add(f"{where}: {span} is not there")
            elif SOURCE_FILE.match(span):
                if not any(below(folder, span) for folder in folders):
                    f.add(f"{where}: {span} is not in the row's folders")
        paired = {name for name, _ in pairs_in(cells[2])}
        for name, files in pairs_in(cells[2]):
            check_pair(f, r, where, name, files, folders)
        for span in CODE.findall(cells[2]):
            named = IDENTIFIER.match(span)
            if named and named.group(1) not in paired and not any(holds(folder, named.group(1)) for folder in folders):
                f.add(f"{where}: {named.group(1)} is not in the row's folders")
    for folder in sorted(source_folders(root, cpp_only=True) - layered):
        f.add(f"architecture.md layers: {folder.relative_to(root)}/ has no row")

    # Who includes whom.
    check_includes(f, root, table_rows(text, "| layer | folder | includes from |"))

    # Where a platform plugs in: each platform's files in its folder,
    # defining a function of the port header.
    columns = {2: "src/platform/dos", 3: "src/platform/host", 4: "src/platform/sim"}
    for cells in table_rows(text, "| port header |"):
        header = r.full(CODE.findall(cells[0])[0]) if CODE.findall(cells[0]) else None
        if header is None:
            f.add(f"architecture.md ports: {cells[0]} is not there")
            continue
        declared = set(re.findall(r"^[\w:<>*&\[\] ]*?\b(\w+)\s*\([^;{}]*\)\s*(?:const\s*)?;", code_of(header),
                                  re.M))
        for column, folder in columns.items():
            outside = re.sub(r"\([^)]*\)", "", cells[column])
            for span in CODE.findall(cells[column]):
                place = root / folder / span
                if not SOURCE_FILE.match(span):
                    continue
                if not place.is_file():
                    f.add(f"architecture.md ports, {header.name}: {span} is not in {folder}")
                elif f"`{span}`" in outside and not any(holds(place, name) for name in declared):
                    f.add(f"architecture.md ports, {header.name}: {span} defines none of {sorted(declared)}")
            for name, files in pairs_in(cells[column]):
                check_pair(f, r, f"architecture.md ports, {header.name}", name, files, [root / folder])

    # The run's picture: a line's names before its file are in that file.
    for block in re.findall(r"```\n(.*?)```", text, re.S):
        before = None
        for line in block.splitlines():
            opened = re.match(r"^\s*(?:or |each failure:\s*)?([A-Za-z_]\w*(?:\(\))?(?:, [A-Za-z_]\w*)*)\s+"
                              r"([\w/.-]+\.(?:cpp|h))\b", line)
            if opened:
                file = opened.group(2)
                found = r.full(file, before)
                if found is None:
                    f.add(f"architecture.md run: {file} is not there")
                    continue
                before = found.parent
                for name in opened.group(1).replace("()", "").split(", "):
                    if not holds(found, name):
                        f.add(f"architecture.md run: {name} is not in {found.relative_to(root)}")
            for name, path in re.findall(r"\b([A-Za-z_]\w+) \(((?:src|tools)/[\w/.]+\.(?:cpp|h))\)", line):
                if r.full(path) is None or not holds(r.full(path), name):
                    f.add(f"architecture.md run: {name} is not in {path}")

    # The prose: paths, bare file names and pairs, paragraph by paragraph.
    prose = re.sub(r"```.*?```", "", text, flags=re.S)
    for paragraph in re.split(r"\n\s*\n|\n(?=- )", prose):
        if not paragraph.lstrip().startswith("|"):
            check_text(f, r, "architecture.md", paragraph, [])
    return f.wrong


# --- the planted tree: each kind of fault must be found ---------------------------------------------

PLANTED_FILES = {
    "src/base/types.h": "struct TextView {};\n#define TEXT(s) s\n",
    "src/base/utf8.h": "// TEXT is mentioned here only\nint decode();\n",
    "src/core/run.cpp": '#include "src/base/types.h"\n#include "src/extra/more.h"\nvoid runAll() {}\n',
    "src/extra/more.h": "int more();\n",
    "src/platform/console_port.h": "void portShow();\n",
    "src/platform/dos/console_dos.cpp": "void portShow() {}\n",
    "src/platform/dos/other_dos.cpp": "void helper() {}\n",
    "tools/thing.sh": "echo\n",
    "tools/helper/help.cpp": "int helpMe();\n",
}
PLANTED_README = """# Planted

```sh
make test
```

See `src/base/missing.h`.

## Layout

```
src/base/       types (types.h), utf8.h and gone.h
src/core/       the run; entry/ main()
src/extra/      more.h
src/gone/       nothing
src/platform/   the ports
  dos/            DOS
tools/          thing.sh
```
"""
PLANTED_ARCHITECTURE = """# Planted

| layer | folders | what it holds |
|---|---|---|
| 1 base | `src/base/` | `TextView`, `TEXT("...")` (literals, `utf8.h`) |
| 2 core | `src/core/`, `extra/` | `run.cpp` (`runAll`, `runNone`) |
| 3 ports | `src/platform/`, `src/platform/dos/` | `console_port.h` |

| layer | folder | includes from |
|---|---|---|
| core | `src/core/` | `base` |
| base | `src/base/` | nothing |

| port header | what | DOS | Linux | sim |
|---|---|---|---|---|
| `console_port.h` | the screen | `console_dos.cpp`, `other_dos.cpp` | `terminal.cpp` | the Linux one |

```
runAll      src/core/run.cpp: the whole run
runNone     src/core/run.cpp: not there
```

Then `src/extra/` holds `more.h` (`moreOfIt`); see `src/nowhere/`.
"""
# What the checks must say of the planted tree: a part of each line.
PLANTED_FAULTS = (
    "README.md: src/base/missing.h is not there",
    "README.md layout, src/gone/: no such folder",
    "src/base/: gone.h is not there",
    "src/core/: the folder entry/ is not there",
    "src/core/: main() is not there",
    "README.md layout: tools/helper/ has no row",
    "TEXT is not in src/base/utf8.h",
    "layer 2 core: runNone is not in src/core/run.cpp",
    "architecture.md layers: tools/helper/ has no row",
    "includes extra, which the row does not name",
    "other_dos.cpp defines none of",
    "terminal.cpp is not in src/platform/host",
    "architecture.md run: runNone is not in src/core/run.cpp",
    "moreOfIt is not in",
    "src/nowhere/ is not there",
)


def check_planted(c: Checks) -> None:
    scratch = Path(tempfile.mkdtemp(prefix="vestrik-docs-"))
    try:
        for name, data in PLANTED_FILES.items():
            (scratch / name).parent.mkdir(parents=True, exist_ok=True)
            (scratch / name).write_text(data)
        (scratch / "docs").mkdir()
        (scratch / "README.md").write_text(PLANTED_README)
        (scratch / "docs/architecture.md").write_text(PLANTED_ARCHITECTURE)
        said = check_readme(scratch) + check_architecture(scratch)
        for fault in PLANTED_FAULTS:
            c.check(f"the planted documents: finds '{fault}'", any(fault in line for line in said),
                    "\n     ".join(said))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def main() -> None:
    parse_arguments()
    c = Checks()
    check_planted(c)
    for name, check in (("README.md", check_readme), ("docs/architecture.md", check_architecture)):
        wrong = check(ROOT)
        c.check(f"{name}: every name it places is there, every folder has its row", not wrong,
                "\n     ".join(wrong))
    c.finish()


if __name__ == "__main__":
    main()
