"""Who may include whom: the C++ of src/ and tools/ is built in layers, each
including only its own layer and those below it:

    base < ports < services < steps < control < programs

A file's layer comes from its path (LAYERS, the longest prefix wins). Every
`#include "src/..."` or `"tools/..."` that reaches a higher layer fails the
test. The steps and the control reach a machine through the services
alone: an include of the ports from them fails, but for the one port
header each may include (PORTS_ALLOWED: the hash's compression, which
src/crypto takes from the platform). A file under no layer, an include of a
file that does not exist, and a circle of includes fail as well. Within
the ports, the three platforms (src/platform/dos, host, sim) never include
each other, and outside src/platform/ and src/programs/ only the files of
PLATFORM_USERS, each named with its reason, include a platform; every
quoted include names its file from the top of the tree (a relative one,
"../x.h", is refused). The same scan first runs over a small planted tree
with one fault of each kind, and must find each.
"""

from __future__ import annotations

import re
import tempfile
from pathlib import Path

from harness.checks import Checks
from harness.arguments import parse_arguments

ROOT = Path(__file__).resolve().parent.parent.parent

LAYER_ORDER = ["base", "ports", "services", "steps", "control", "programs"]

# Path prefix -> layer; the longest prefix that matches a file wins.
LAYERS = {
    "src/base/": "base",
    # The narrow headers each platform supplies, and the platforms.
    "src/platform/": "ports",
    # What the steps may ask of a machine, and that written once over the
    # ports.
    "src/platform/console.h": "services",
    "src/platform/system.h": "services",
    "src/platform/common/": "services",
    "src/crypto/": "steps",
    "src/config/": "steps",
    "src/entry/": "steps",
    "src/lockout/": "steps",
    "src/records/": "steps",
    "src/screen/": "steps",
    "src/control/": "control",
    "src/programs/": "programs",
    # The setup tools: their mains, their core and their ports, over the
    # whole of the lock's code.
    "tools/setup/": "programs",
    # The installer: its rules of the start-up files, its run and its ports.
    "tools/install/": "programs",
}

# The three implementations of the ports.
PLATFORMS = ("src/platform/dos/", "src/platform/host/", "src/platform/sim/")

# Files outside src/platform/ and src/programs/ that include a platform,
# and why they must.
PLATFORM_USERS = {
    "tools/setup/port_dos.cpp": "the setup tool's port to DOS: its keys and screen through the BIOS",
    "tools/setup/port_host.cpp": "the setup tool's port to Linux: the lock's terminal module",
    "tools/setup/password_dos.cpp": "the DOS salt's sources: the timer, the real-time clock",
    "tools/install/port_dos.cpp": "the installer's port to DOS: the kernel, the boot drive, the disks by DOS calls",
}

# The layers that may include no port header, and the port headers each
# folder of them may include all the same.
ABOVE_THE_SERVICES = {"steps", "control"}
PORTS_ALLOWED = {
    "src/crypto/": {"src/platform/sha256_port.h"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"((?:src|tools)/[^"]+)"', re.MULTILINE)
QUOTED_INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
SOURCE_SUFFIXES = {".cpp", ".h", ".S"}


def layer_of(path: str) -> str | None:
    best = None
    for prefix, layer in LAYERS.items():
        if path.startswith(prefix) and (best is None or len(prefix) > len(best[0])):
            best = (prefix, layer)
    return best[1] if best else None


def sources(root: Path) -> dict[str, str]:
    """Each C++ file of src/ and tools/ (path from the top) -> its text."""
    texts = {}
    for top in ("src", "tools"):
        for file in sorted((root / top).rglob("*")):
            if file.is_file() and file.suffix in SOURCE_SUFFIXES:
                texts[file.relative_to(root).as_posix()] = file.read_text(encoding="utf-8", errors="replace")
    return texts


def include_graph(texts: dict[str, str]) -> dict[str, list[str]]:
    """Each file of sources() -> its includes."""
    return {file: INCLUDE.findall(text) for file, text in texts.items()}


def relative_includes(texts: dict[str, str]) -> list[tuple[str, str]]:
    """Quoted includes that do not name their file from the top of the tree."""
    return [(file, included) for file, text in texts.items() for included in QUOTED_INCLUDE.findall(text)
            if not included.startswith(("src/", "tools/"))]


def platform_of(path: str) -> str | None:
    return next((p for p in PLATFORMS if path.startswith(p)), None)


def platform_crossings(graph: dict[str, list[str]]) -> list[tuple[str, str]]:
    """Includes of a platform from another platform, or from a file outside
    src/platform/ and src/programs/ that PLATFORM_USERS does not name."""
    found = []
    for file, includes in graph.items():
        own = platform_of(file)
        for included in includes:
            target = platform_of(included)
            if target is None or target == own:
                continue
            if own is not None or not (file.startswith(("src/platform/", "src/programs/")) or file in PLATFORM_USERS):
                found.append((file, included))
    return found


def upward_includes(graph: dict[str, list[str]]) -> list[tuple[str, str]]:
    rank = {layer: i for i, layer in enumerate(LAYER_ORDER)}
    found = []
    for file, includes in graph.items():
        for included in includes:
            low, high = layer_of(file), layer_of(included)
            if low is not None and high is not None and rank[high] > rank[low]:
                found.append((file, included))
    return found


def port_includes(graph: dict[str, list[str]]) -> list[tuple[str, str]]:
    """(file, port header) for each include of the ports from the steps or
    the control that PORTS_ALLOWED does not allow."""
    found = []
    for file, includes in graph.items():
        if layer_of(file) not in ABOVE_THE_SERVICES:
            continue
        allowed = set().union(*(v for k, v in PORTS_ALLOWED.items() if file.startswith(k)))
        found += [(file, i) for i in includes if layer_of(i) == "ports" and i not in allowed]
    return found


def find_circle(graph: dict[str, list[str]]) -> list[str] | None:
    """One circle of includes (its files, the first repeated at the end), or None."""
    state: dict[str, int] = {}  # 1 on the current path, 2 done
    path: list[str] = []

    def visit(file: str) -> list[str] | None:
        state[file] = 1
        path.append(file)
        for included in graph.get(file, []):
            if state.get(included) == 1:
                return path[path.index(included):] + [included]
            if included not in state:
                circle = visit(included)
                if circle:
                    return circle
        path.pop()
        state[file] = 2
        return None

    for file in graph:
        if file not in state:
            circle = visit(file)
            if circle:
                return circle
    return None


# A tree in which a base header includes a control header that includes it
# back (one upward include and one circle); a step that includes a port
# header beside the one its folder may include; the DOS platform includes
# the Linux terminal, a step includes the DOS platform, a base file includes
# a control header by a relative path.
PLANTED = {
    "src/base/planted.h": '#pragma once\n#include "src/control/planted.h"\n',
    "src/control/planted.h": '#pragma once\n#include "src/base/planted.h"\n',
    "tools/setup/planted.cpp": '#include "src/control/planted.h"\n',
    "src/platform/host/terminal.h": '#pragma once\n',
    "src/platform/dos/dos.h": '#pragma once\n',
    "src/platform/dos/machine.cpp": '#include "src/platform/dos/dos.h"\n#include "src/platform/host/terminal.h"\n',
    "src/records/journal.cpp": '#include "src/platform/dos/dos.h"\n',
    "src/programs/planted_dos.cpp": '#include "src/platform/dos/dos.h"\n',
    "src/base/decimal.cpp": '#include "../control/main_flow.h"\n',
    "src/platform/file_port.h": '#pragma once\n',
    "src/platform/sha256_port.h": '#pragma once\n',
    "src/crypto/planted.cpp": '#include "src/platform/sha256_port.h"\n#include "src/platform/file_port.h"\n',
}


def check_planted_tree(c: Checks) -> None:
    with tempfile.TemporaryDirectory(prefix="vestrik-layers-") as scratch:
        for name, text in PLANTED.items():
            (Path(scratch) / name).parent.mkdir(parents=True, exist_ok=True)
            (Path(scratch) / name).write_text(text)
        texts = sources(Path(scratch))
    graph, relative = include_graph(texts), relative_includes(texts)
    c.check("planted tree: the upward include is found, and only it",
            upward_includes(graph) == [("src/base/planted.h", "src/control/planted.h")], str(upward_includes(graph)))
    c.check("planted tree: the steps' includes of a port are found, and only they",
            sorted(port_includes(graph)) == [("src/crypto/planted.cpp", "src/platform/file_port.h"),
                                             ("src/records/journal.cpp", "src/platform/dos/dos.h")],
            str(port_includes(graph)))
    c.check("planted tree: the circle is found", find_circle(graph) is not None)
    c.check("planted tree: the platform crossings are found, and only they",
            sorted(platform_crossings(graph)) == [("src/platform/dos/machine.cpp", "src/platform/host/terminal.h"),
                                                   ("src/records/journal.cpp", "src/platform/dos/dos.h")],
            str(platform_crossings(graph)))
    c.check("planted tree: the relative include is found, and only it",
            relative == [("src/base/decimal.cpp", "../control/main_flow.h")], str(relative))


def main() -> None:
    parse_arguments()
    c = Checks()
    check_planted_tree(c)
    texts = sources(ROOT)
    graph = include_graph(texts)
    includes = sum(len(v) for v in graph.values())
    c.check(f"the scan found the includes of src/ and tools/ ({len(graph)} files, {includes} includes)",
            len(graph) > 50 and includes > 100)

    unplaced = sorted(f for f in graph if layer_of(f) is None)
    c.check("every C++ file of src/ and tools/ has a layer", not unplaced, f"no layer for: {unplaced}")

    missing = sorted({(f, i) for f, incs in graph.items() for i in incs if i not in graph})
    c.check("every include names a file of src/ or tools/", not missing, f"no such file: {missing}")

    upward = sorted(upward_includes(graph))
    c.check("no include reaches a higher layer", not upward,
            "\n".join(f"{f} ({layer_of(f)}) includes {i} ({layer_of(i)})" for f, i in upward))

    ports = sorted(port_includes(graph))
    c.check("the steps and the control include no port header but the ones allowed", not ports,
            "\n".join(f"{f} ({layer_of(f)}) includes {i}" for f, i in ports))

    circle = find_circle(graph)
    c.check("no circle of includes", circle is None, " -> ".join(circle or []))

    crossings = sorted(platform_crossings(graph))
    c.check("no platform included by another, or by the system code outside the named port files",
            not crossings, "\n".join(f"{f} includes {i}" for f, i in crossings))
    relative = relative_includes(texts)
    c.check("every quoted include names its file from the top of the tree", not relative, str(relative))
    stale = sorted(f for f in PLATFORM_USERS if f not in graph)
    c.check("every file named as a platform user exists", not stale, str(stale))
    c.finish()


if __name__ == "__main__":
    main()
