"""Who may include whom: the C++ of src/ and tools/ is built in layers, each
including only its own layer and those below it:

    base < ports < services < steps < control < programs

A file's layer comes from its path (LAYERS, the longest prefix wins). Every
`#include "src/..."` or `"tools/..."` that reaches a higher layer fails the
test. A file under no layer, an include of a file that does not exist, and
a circle of includes fail as well. The same scan first runs over a small
planted tree with an upward include and a circle, and must find both.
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

INCLUDE = re.compile(r'^\s*#\s*include\s+"((?:src|tools)/[^"]+)"', re.MULTILINE)
SOURCE_SUFFIXES = {".cpp", ".h", ".S"}


def layer_of(path: str) -> str | None:
    best = None
    for prefix, layer in LAYERS.items():
        if path.startswith(prefix) and (best is None or len(prefix) > len(best[0])):
            best = (prefix, layer)
    return best[1] if best else None


def include_graph(root: Path) -> dict[str, list[str]]:
    """Each C++ file of src/ and tools/ (path from the top) -> its includes."""
    graph = {}
    for top in ("src", "tools"):
        for file in sorted((root / top).rglob("*")):
            if file.is_file() and file.suffix in SOURCE_SUFFIXES:
                text = file.read_text(encoding="utf-8", errors="replace")
                graph[file.relative_to(root).as_posix()] = INCLUDE.findall(text)
    return graph


def upward_includes(graph: dict[str, list[str]]) -> list[tuple[str, str]]:
    rank = {layer: i for i, layer in enumerate(LAYER_ORDER)}
    found = []
    for file, includes in graph.items():
        for included in includes:
            low, high = layer_of(file), layer_of(included)
            if low is not None and high is not None and rank[high] > rank[low]:
                found.append((file, included))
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
# back: one upward include and one circle.
PLANTED = {
    "src/base/planted.h": '#pragma once\n#include "src/control/planted.h"\n',
    "src/control/planted.h": '#pragma once\n#include "src/base/planted.h"\n',
    "tools/setup/planted.cpp": '#include "src/control/planted.h"\n',
}


def check_planted_tree(c: Checks) -> None:
    with tempfile.TemporaryDirectory(prefix="vestrik-layers-") as scratch:
        for name, text in PLANTED.items():
            (Path(scratch) / name).parent.mkdir(parents=True, exist_ok=True)
            (Path(scratch) / name).write_text(text)
        graph = include_graph(Path(scratch))
    c.check("planted tree: the upward include is found, and only it",
            upward_includes(graph) == [("src/base/planted.h", "src/control/planted.h")], str(upward_includes(graph)))
    c.check("planted tree: the circle is found", find_circle(graph) is not None)


def main() -> None:
    parse_arguments()
    c = Checks()
    check_planted_tree(c)
    graph = include_graph(ROOT)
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

    circle = find_circle(graph)
    c.check("no circle of includes", circle is None, " -> ".join(circle or []))
    c.finish()


if __name__ == "__main__":
    main()
