"""The runs of one scenario compared target by target.

What must agree: the ending (exit status, restart), the files left in the
directory (every one, byte for byte, names without regard to case; but
for the seed of the hashed password's salt, EXEMPT_FILES), the
screen at each key read (host: at the first byte of each typed key) and at
the end, the order of distinct screens of DOS and sim, and every stable host
screen must be one of those, in order. Character 0 counts as a blank where
the host is compared (a terminal shows both alike).
"""

from __future__ import annotations

import shutil
import tempfile
from pathlib import Path

from harness import cp437
from harness.scenario_definition import Scenario, file_bytes, prepare_installation
from harness.scenario_runs import Outcome, run_on_dos, run_on_freedos, run_on_host, run_sim
from harness.screens import Screen, differing_cells, screen_diff

# --- comparing -----------------------------------------------------------------------------

# Files a target may leave that another does not, or with other bytes: the
# seed of the hashed password's salt, which only the DOS configuration tool
# writes and which it renews with every salt it draws.
EXEMPT_FILES = frozenset({"VESTRIK.RND"})


def _blank_row(row: bytes) -> bytes:
    return bytes(0x20 if i % 2 == 0 and b == 0 else b for i, b in enumerate(row))


def _row_text(row: bytes) -> str:
    return "".join(cp437.glyph(row[i]) for i in range(0, len(row), 2)).rstrip()


def compare(scenario: Scenario, outcomes: list[Outcome]) -> list[str]:
    """Every disagreement between the targets, and every expectation of the
    scenario that a target does not meet, as readable text."""
    problems: list[str] = []
    ran = [o for o in outcomes if o.skipped is None]
    by = {o.target: o for o in ran}

    # Endings.
    endings = {o.target: o.ending for o in ran}
    if len(set(endings.values())) > 1:
        problems.append("endings differ: " + ", ".join(f"{t} {e}" for t, e in endings.items()))
    wanted = scenario.expect.get("end")
    if wanted is not None:
        for o in ran:
            if o.ending != wanted:
                problems.append(f"{o.target}: ended with {o.ending}, expected {wanted}")

    # Files, byte for byte.
    names = sorted({n for o in ran for n in o.files} - EXEMPT_FILES)
    for n in names:
        contents = {o.target: (o.files[n][1] if n in o.files else None) for o in ran}
        if len(set(contents.values())) > 1:
            problems.append(f"file {n} differs:\n" + _file_diff(contents))
    for name, definition in scenario.expect.get("files", {}).items():
        want = None if definition is None else file_bytes(definition)
        for o in ran:
            have = o.files.get(name.upper())
            have = None if have is None else have[1]
            if have != want:
                problems.append(f"{o.target}: file {name} is "
                                f"{'missing' if have is None else repr(have[:120])}, expected "
                                f"{'it missing' if want is None else repr(want[:120])}")

    if scenario.screens == "message-row":
        rows = {o.target: o.message_row for o in ran}
        texts = {t: (_row_text(r) if r else None) for t, r in rows.items()}
        if len(set(_blank_row(r) if r else None for r in rows.values())) > 1:
            problems.append("the message rows differ:\n" + "\n".join(f"  {t:>4}: |{x}|" for t, x in texts.items()))
        message = scenario.expect.get("message")
        if message is not None:
            for t, x in texts.items():
                if x is None or x.strip() != message:
                    problems.append(f"{t}: the message row is |{x}|, expected |{message}|")
    else:
        problems += _compare_screens(scenario, by)

    for check in scenario.expect.get("text", []):
        for o in ran:
            screen = _screen_at(o, check["at"], scenario)
            if screen is None:
                if o.target == "host" and check["at"].startswith("key"):
                    continue  # the second byte of a key: no picture on a terminal
                problems.append(f"{o.target}: no screen {check['at']}")
                continue
            text = screen.row_glyphs(check["row"])
            if check["text"] not in text:
                problems.append(f"{o.target}: screen {check['at']} row {check['row']} is |{text}|, "
                                f"expected it to hold {check['text']!r}")
    for o in ran:
        for note in o.notes:
            if note.startswith("terminal modes"):
                problems.append(f"{o.target}: {note}")
    return problems


def _screen_at(o: Outcome, at: str, scenario: Scenario) -> Screen | None:
    if at == "end":
        return o.end_screen
    if at.startswith("key "):
        index = int(at.split()[1])
        if index < 0:
            index += len(scenario.pc_keys)
        return o.key_screens.get(index)
    raise ValueError(f"screen {at!r}: 'end' or 'key N'")


def _compare_screens(scenario: Scenario, by: dict[str, Outcome]) -> list[str]:
    problems = []
    dos, sim, host, pc = by.get("dos"), by.get("sim"), by.get("host"), by.get("freedos")
    exact = [o for o in (dos, sim, pc) if o is not None]
    # Key reads: DOS, sim and the FreeDOS PC exactly, the host at the first
    # byte of each key.
    for b in exact[1:]:
        a = exact[0]
        if len(a.key_screens) != len(b.key_screens):
            problems.append(f"key reads: {a.target} {len(a.key_screens)}, {b.target} {len(b.key_screens)}")
        for i in sorted(set(a.key_screens) & set(b.key_screens)):
            d = screen_diff(a.key_screens[i], b.key_screens[i], (a.target, b.target))
            if d:
                problems.append(f"screen at key read {i} ({_key_name(scenario, i)}) differs:\n{d}")
                break
    if host is not None and exact:
        ref = exact[0]
        for i, screen in sorted(host.key_screens.items()):
            want = ref.key_screens.get(i)
            if want is None:
                problems.append(f"host waited for key read {i}, {ref.target} did not")
                break
            d = screen_diff(want.blanked(), screen, (ref.target, "host"))
            if d:
                problems.append(f"screen at key read {i} ({_key_name(scenario, i)}) differs:\n{d}")
                break
    # The end.
    ends = [o for o in (dos, sim, host, pc) if o is not None and o.end_screen is not None]
    for o in ends[1:]:
        a, b = ends[0], o
        blank = "host" in (a.target, b.target)
        sa = a.end_screen.blanked() if blank else a.end_screen
        sb = b.end_screen.blanked() if blank else b.end_screen
        # After a restart there is no cursor to speak of.
        d = screen_diff(sa, sb, (a.target, b.target), cursor=a.ending != "restart")
        if d:
            problems.append(f"screen at the end differs:\n{d}")
    # Every screen in order: DOS, the FreeDOS PC and sim alike.
    for recorded in (dos, pc):
        if recorded is None or sim is None or recorded.sequence is None or sim.sequence is None:
            continue
        name = recorded.target
        sd, ss = recorded.sequence, sim.sequence
        for i in range(min(len(sd), len(ss))):
            d = screen_diff(sd[i], ss[i], (name, "sim"), cursor=False)
            if d:
                problems.append(f"screen {i + 1} of {len(sd)} ({name}) / {len(ss)} (sim) differs:\n{d}")
                break
        else:
            if len(sd) != len(ss):
                longer, other = (sd, name) if len(sd) > len(ss) else (ss, "sim")
                problems.append(f"{other} shows {abs(len(sd) - len(ss))} more screens "
                                f"({len(sd)} on {name}, {len(ss)} on sim); the first of them:\n"
                                + longer[min(len(sd), len(ss))].glyphs())
    # Stable host screens: each one of the sequence, in order.
    if host is not None and host.stable is not None:
        reference = dos if dos is not None and dos.sequence else sim
        if reference is not None and reference.sequence:
            seq = [s.blanked() for s in reference.sequence]
            position = 0
            for n, s in enumerate(host.stable):
                found = next((j for j in range(position, len(seq)) if seq[j].cells == s.cells), None)
                if found is None:
                    nearest = min(seq[position:] or seq, key=lambda r: differing_cells(r, s))
                    problems.append(f"host screen {n + 1} of {len(host.stable)} (held still) is not among "
                                    f"the {reference.target} screens that follow; nearest:\n"
                                    + screen_diff(nearest, s, (reference.target, "host"), cursor=False))
                    break
                position = found
    return problems


def _key_name(scenario: Scenario, index: int) -> str:
    for start, key in zip(scenario.key_starts(), scenario.keys):
        if start <= index < start + len(key.pc):
            return f"before {key.name}" + ("" if start == index else " (its second byte)")
    return "after the last key"


def _file_diff(contents: dict[str, bytes | None]) -> str:
    present = {t: c for t, c in contents.items() if c is not None}
    lines = []
    for t, c in contents.items():
        lines.append(f"  {t:>4}: " + ("missing" if c is None else f"{len(c)} bytes"))
    if len(present) >= 2:
        items = list(present.items())
        base_t, base = items[0]
        for t, c in items[1:]:
            if c == base:
                continue
            i = next((k for k in range(min(len(c), len(base))) if c[k] != base[k]), min(len(c), len(base)))
            lines.append(f"  first difference at byte {i}:")
            lines.append(f"    {base_t:>4}: {base[max(0, i - 20):i + 40]!r}")
            lines.append(f"    {t:>4}: {c[max(0, i - 20):i + 40]!r}")
    return "\n".join(lines)


# --- a whole scenario ------------------------------------------------------------------------

def run_scenario(scenario: Scenario, host_bin: Path, dos_dir: Path, targets=("sim", "host", "dos", "freedos"),
                 pool=None) -> tuple[list[Outcome], list[str]]:
    """Runs the scenario on the targets (in parallel when a thread pool is
    given) and compares them."""
    scratch = Path(tempfile.mkdtemp(prefix="vestrik-scn-install-"))
    try:
        installation = prepare_installation(scenario, host_bin, scratch)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    runners = {"sim": lambda: run_sim(scenario, installation, host_bin),
               "host": lambda: run_on_host(scenario, installation, host_bin),
               "dos": lambda: run_on_dos(scenario, installation, dos_dir),
               "freedos": lambda: run_on_freedos(scenario, installation, dos_dir)}
    if pool is not None:
        futures = [pool.submit(runners[t]) for t in targets]
        outcomes = [f.result() for f in futures]
    else:
        outcomes = [runners[t]() for t in targets]
    return outcomes, compare(scenario, outcomes)
