#!/usr/bin/env python3
"""A soak of power cuts during VSETUP on the FreeDOS PC: the start-up file
rewrites the installation with VSETUP back and forth between two sets of
settings, in a loop, and QEMU is killed at a random instant; the floppy is
then booted into a VSETUP run that stops at a refused password, after it
has repaired what the cut left. Every cut must leave, once repaired, the
three files of one set or of the other (0 lost, 0 mixed) and no work
files. Prints how many cuts met a change under way (work files on the
floppy right after the cut) and which set each repair left.

    PYTHONPATH=tests/e2e python3 bench/freedos_setup_power_cuts.py [--cuts 100] [--jobs 8] [--seed N]
"""

from __future__ import annotations

import random
import shutil
import subprocess
import sys
import tempfile
import time
from collections import Counter
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

from harness import freedos
from harness.arguments import argument_parser
from harness.checks import require

NAMES = ("VESTRIK.001", "VESTRIK.002", "VESTRIK.003")
SETS = (["--attempts", "3", "--lockout", "3"], ["--attempts", "2", "--lockout", "7"])
LOOPING = "Die Einrichtung läuft im Kreis."
REPAIRED = "Die Reparatur ist fertig."


def batch(lines: list[str]) -> bytes:
    return ("\r\n".join(["@ECHO OFF", "A:", "CD \\VESTRIK"] + lines) + "\r\n").encode("cp437")


LOOP = batch([f"ECHO {LOOPING}", ":LOOP"] + [f"VSETUP --keep-password {' '.join(s)} > NUL" for s in SETS]
             + ["GOTO LOOP"])
REPAIR = batch(["VSETUP --password-stdin < BS.TXT > NUL", f"ECHO {REPAIRED}"])


def references(host_bin: Path) -> list[dict[str, bytes]]:
    """The files of each set, as the host's tool writes them (the same bytes
    as VSETUP's)."""
    scratch = Path(tempfile.mkdtemp(prefix="vestrik-fd-sets-"))
    try:
        tool = str(host_bin / "vestrik-setup")
        subprocess.run([tool, "--password-stdin", "--review", "never", "--dir", str(scratch)] + SETS[0],
                       input=b"geheim\n", capture_output=True, check=True, timeout=30)
        refs = []
        for options in SETS:
            subprocess.run([tool, "--keep-password", "--dir", str(scratch)] + options, capture_output=True,
                           check=True, timeout=30)
            refs.append({n: (scratch / n.capitalize().replace("VESTRIK", "Vestrik")).read_bytes() for n in NAMES})
        return refs
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def cut_once(n: int, rng: random.Random, dos_dir: Path, refs: list[dict[str, bytes]], scratch: Path):
    disk = freedos.lock_floppy(scratch / f"cut{n}.img", dos_dir, dict(refs[0], **{
        "VSETUP.COM": (dos_dir / "VSETUP.COM").read_bytes(), "BS.TXT": b"\x08\r\n"}), autoexec=LOOP)
    with freedos.PC(disk) as pc:
        pc.wait_for_text(LOOPING, timeout=60)
        time.sleep(rng.uniform(0.0, 3.0))
        pc.power_off()
    after_cut = disk.files("VESTRIK")
    under_way = any(name.startswith(("VESTRIK.N", "VESTRIK.O", "VESTRIK.M")) for name in after_cut)
    disk.put({"AUTOEXEC.BAT": REPAIR})
    with freedos.PC(disk) as pc:
        pc.wait_for_text(REPAIRED, timeout=60)
        pc.power_off()
    now = disk.files("VESTRIK")
    disk.path.unlink(missing_ok=True)
    installed = {k: now.get(k) for k in NAMES}
    left = sorted(k for k in now if k.startswith(("VESTRIK.N", "VESTRIK.O", "VESTRIK.M")))
    if any(v is None for v in installed.values()):
        return "lost", under_way, f"cut {n}: files lost: {[k for k, v in installed.items() if v is None]}"
    which = [i for i, ref in enumerate(refs) if ref == installed]
    if not which:
        return "mixed", under_way, f"cut {n}: a mixed installation"
    if left:
        return "left", under_way, f"cut {n}: work files left: {left}"
    return f"set {which[0] + 1}", under_way, ""


def main() -> int:
    parser = argument_parser(cuts=100, jobs=8, seed=None)
    args = parser.parse_args()
    require("FreeDOS setup power-cut soak", "freedos")
    seed = args.seed if args.seed is not None else int(time.time())
    rng = random.Random(seed)
    dos_dir = args.dos_dir
    refs = references(args.host_bin)
    scratch = Path(tempfile.mkdtemp(prefix="vestrik-fd-cuts-"))
    plan = [(n, random.Random(rng.random())) for n in range(1, args.cuts + 1)]
    started = time.monotonic()

    def one(item):
        n, r = item
        try:
            return cut_once(n, r, dos_dir, refs, scratch)
        except Exception as e:  # noqa: BLE001 - a harness failure is counted apart
            return "harness", False, f"cut {n}: harness error {type(e).__name__}: {e}"

    try:
        with ThreadPoolExecutor(max_workers=args.jobs) as pool:
            results = list(pool.map(one, plan))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    outcomes = Counter(outcome for outcome, _, _ in results)
    under_way = sum(1 for _, u, _ in results if u)
    for _, _, what in results:
        if what:
            print("FAIL " + what)
    print(f"{args.cuts} power cuts during VSETUP in {time.monotonic() - started:.0f} s (seed {seed}): "
          f"{under_way} met a change under way; after the repair "
          + ", ".join(f"{k} {v}" for k, v in sorted(outcomes.items()))
          + f"; {outcomes.get('lost', 0)} lost, {outcomes.get('mixed', 0)} mixed")
    return 0 if all(not what for _, _, what in results) else 1


if __name__ == "__main__":
    sys.exit(main())
