"""The setup tool on Linux as the end-to-end tests and the soak of
bench/setup_kill_soak.py drive it: its runs and the lock's on a pipe, the
files of an installation, rewrites killed at random instants and runs at
the same time in one directory."""

from __future__ import annotations

import shutil
import signal
import subprocess
import tempfile
import time
from pathlib import Path

from harness import pty_host

WORK_FILES = ("Vestrik.n01", "Vestrik.n02", "Vestrik.n03", "Vestrik.o01", "Vestrik.o02", "Vestrik.o03", "Vestrik.m00")


class Tool:
    def __init__(self, host_bin: Path) -> None:
        self.setup = host_bin / "vestrik-setup"
        self.lock = host_bin / "vestrik"

    def run(self, args: list[str], directory: Path, stdin: bytes | None = b"", timeout: float = pty_host.HANG_SECONDS,
            user: int | None = None):
        """Exit status, standard output and standard error (UTF-8); with
        `user`, run as that user and group (which a root caller can)."""
        as_user = {} if user is None else {"user": user, "group": user, "extra_groups": []}
        p = subprocess.run([str(self.setup)] + args, cwd=directory, input=stdin,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout, **as_user)
        return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace")

    def unlock(self, directory: Path, keys: bytes, timeout: float = 60) -> int:
        """The lock's exit status with `keys` on a pipe (0 granted, 250 the
        restart after a denial)."""
        env = {"PATH": "", "TERM": "dumb"}
        p = subprocess.run([str(self.lock)], cwd=directory, input=keys, env=env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=timeout)
        return p.returncode


def files_of(directory: Path) -> dict[str, bytes]:
    return {p.name: p.read_bytes() for p in directory.iterdir() if p.is_file()}


def names_in(directory: Path) -> list[str]:
    return sorted(p.name for p in directory.iterdir())



# --- a rewrite killed at any instant ---------------------------------------------------------

WORK_AND_MARKS = WORK_FILES + ("Vestrik.n00", "Vestrik.o00")


def kill_rounds(tool: Tool, scratch: Path, rounds: int, seed: int = 1) -> tuple[int, list[str]]:
    """Rewrites an installation back and forth between two sets of settings,
    killing each run with SIGKILL at a random instant of it; then the next
    run of the tool (--show) or of the lock must leave the three files all
    of one set or all of the other and no work files. Returns the number of
    runs that were really cut off and the faults found."""
    import random
    rng = random.Random(seed)
    d = Path(tempfile.mkdtemp(dir=scratch))
    sets = (["--attempts", "3", "--lockout", "3", "--echo", "asterisk", "--review", "never"],
            ["--attempts", "2", "--lockout", "7", "--echo", "none", "--review", "never"])
    states = []
    for options in sets:
        rc, _, err = tool.run(["--keep-password"] + options if states else ["--password-stdin"] + options,
                              d, b"abc\n")
        if rc != 0:
            return 0, [f"setting up: {rc} {err}"]
        states.append(files_of(d))
    current = 1
    # How long a run takes here, so that the kills spread over all of it.
    durations = []
    for _ in range(5):
        start = time.monotonic()
        tool.run(["--keep-password"] + sets[1], d, b"")
        durations.append(time.monotonic() - start)
    span = sorted(durations)[2] * 1.2
    cut, faults = 0, []
    for n in range(rounds):
        target = 1 - current
        p = subprocess.Popen([str(tool.setup), "--keep-password"] + sets[target], cwd=d,
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(rng.uniform(0, span))
        p.kill()
        rc = p.wait()
        if rc == -signal.SIGKILL:
            cut += 1
        by_lock = n % 4 == 3
        if by_lock:
            # The lock's notice waits for Enter; a line of its own is a failed
            # attempt when there is none, and "abc" then opens it either way.
            got = tool.unlock(d, b"\rabc\r")
            if got != 0:
                faults.append(f"round {n}: the lock ended with {got}")
        else:
            # --show reports what was left and changes nothing; a run that
            # stops at an empty password (after the repair, before writing)
            # finishes it.
            before = {w.name: w.read_bytes() for w in d.iterdir()}
            rc2, out, err = tool.run(["--show"], d, b"")
            if {w.name: w.read_bytes() for w in d.iterdir()} != before:
                faults.append(f"round {n}: --show changed the files")
            rc2, out, err = tool.run(["--password-stdin"], d, b"")
            if rc2 != 2 or "Kein Paßwort" not in err:
                faults.append(f"round {n}: the repair by the tool ended with {rc2}: {err}")
        now = {k: v for k, v in files_of(d).items() if k.startswith("Vestrik.00") and k != "Vestrik.004"}
        left = [w for w in WORK_AND_MARKS if (d / w).exists()]
        if left:
            faults.append(f"round {n}: work files left: {left}")
        matches = [i for i, st in enumerate(states) if all(now.get(k) == v for k, v in st.items())]
        if not matches:
            faults.append(f"round {n} ({'lock' if by_lock else 'tool'}): a mixed installation: "
                          + ", ".join(f"{k} {v[:8].hex()}" for k, v in sorted(now.items())))
            # Start again from a whole one.
            tool.run(["--keep-password"] + sets[current], d, b"")
            continue
        current = matches[0]
    return cut, faults


# --- runs at the same time ------------------------------------------------------------------

BUSY = "werden gerade geändert"


def concurrent_rounds(tool: Tool, scratch: Path, rounds: int, seed: int = 1) -> tuple[dict[str, int], list[str]]:
    """Two setup runs started together in one directory (even rounds), or a
    setup run and the lock (odd rounds), each pair a few milliseconds apart
    at random. Afterwards the installation must be whole: the files of the
    run that said it wrote them (of the later one, when both did), or the
    old ones when none did; a run that did not write must say that another
    one was changing the files. Returns counts of the outcomes and the
    faults found."""
    import random
    rng = random.Random(seed)
    sets = {"old": ["--attempts", "3", "--lockout", "33", "--echo", "none", "--review", "never"],
            "a": ["--attempts", "1", "--lockout", "11", "--echo", "asterisk", "--review", "never"],
            "b": ["--attempts", "2", "--lockout", "22", "--echo", "character", "--review", "never"]}
    installed = ("Vestrik.001", "Vestrik.002", "Vestrik.003")
    refs = {}
    for name, options in sets.items():
        d = Path(tempfile.mkdtemp(dir=scratch))
        rc, _, err = tool.run(["--password-stdin"] + options, d, b"abc\n")
        if rc != 0:
            return {}, [f"setting up {name}: {rc} {err}"]
        refs[name] = {k: (d / k).read_bytes() for k in installed}
    counts = {"both wrote": 0, "one refused": 0, "lock and tool": 0, "tool refused beside the lock": 0}
    faults: list[str] = []

    def start(command: list[str], d: Path, keys: bytes, env: dict | None = None) -> subprocess.Popen:
        p = subprocess.Popen(command, cwd=d, env=env, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE)
        try:
            p.stdin.write(keys)
            p.stdin.close()
        except BrokenPipeError:  # it ended before reading (the installation was busy)
            pass
        return p

    def start_tool(d: Path, name: str) -> subprocess.Popen:
        return start([str(tool.setup), "--password-stdin"] + sets[name], d, b"abc\n")

    def start_lock(d: Path) -> subprocess.Popen:
        return start([str(tool.lock)], d, b"abc\r", {"PATH": "", "TERM": "dumb"})

    def ended(p: subprocess.Popen) -> tuple[int, str]:
        p.wait(timeout=pty_host.HANG_SECONDS)
        err = p.stderr.read().decode("utf-8", "replace") if p.stderr else ""
        if p.stderr:
            p.stderr.close()
        return p.returncode, err

    for n in range(rounds):
        d = Path(tempfile.mkdtemp(dir=scratch))
        tool.run(["--password-stdin"] + sets["old"], d, b"abc\n")
        with_lock = n % 2 == 1
        lock_first = with_lock and rng.random() < 0.5
        pause = rng.uniform(0, 0.004)
        if with_lock:
            if lock_first:
                lock = start_lock(d)
                time.sleep(pause)
                run_a = start_tool(d, "a")
            else:
                run_a = start_tool(d, "a")
                time.sleep(pause)
                lock = start_lock(d)
            results = {"a": ended(run_a)}
            lock_rc, _ = ended(lock)
            if lock_rc != 0:
                faults.append(f"round {n}: the lock ended with {lock_rc}")
        else:
            run_a = start_tool(d, "a")
            time.sleep(pause)
            run_b = start_tool(d, "b")
            results = {"a": ended(run_a), "b": ended(run_b)}
        wrote = [name for name, (rc, _) in results.items() if rc == 0]
        for name, (rc, err) in results.items():
            if rc != 0 and (rc != 1 or BUSY not in err):
                faults.append(f"round {n}: run {name} ended with {rc}: {err.strip()}")
        now = {k: (d / k).read_bytes() if (d / k).exists() else None for k in installed}
        allowed = [refs[w] for w in wrote] if wrote else [refs["old"]]
        if now not in allowed:
            whose = [name for name, ref in refs.items() if ref == now]
            faults.append(f"round {n} ({'lock' if with_lock else 'two runs'}): wrote {wrote}, installed "
                          + (whose[0] if whose else "mixed or lost: " + ", ".join(
                              f"{k} {v[:8].hex() if v else None}" for k, v in sorted(now.items()))))
        left = [w for w in WORK_AND_MARKS if (d / w).exists()]
        if left:
            faults.append(f"round {n}: work files left: {left}")
        if with_lock:
            counts["lock and tool" if wrote else "tool refused beside the lock"] += 1
        else:
            counts["both wrote" if len(wrote) == 2 else "one refused"] += 1
        shutil.rmtree(d, ignore_errors=True)
    return counts, faults

