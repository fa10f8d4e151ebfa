"""Power cuts while VINSTALL changes the start-up of a FreeDOS PC that boots
its hard disk C: (harness/freedos_install.py): the install and the
uninstall run once with the disk's writes logged in the order the disk
took them (QEMU's blklogwrites); then, for every step of that sequence,
the disk as a cut right after that write (or flush) leaves it boots: it
must read a whole start-up file and reach the gate or the old start-up
(FDAUTO.BAT), never a kernel message about its configuration; and the next
VINSTALL (the same command again) finishes the change: the installed
FDCONFIG.SYS, or the one from before the install byte for byte, and no
work file left. Then cuts at random moments: the power switched off at a
random instant of a run (100 by default, half of them during uninstalls;
half at any moment of the run, half once its change is under way). And the
state such a cut once left, made on purpose: a CONFIG.SYS whose directory
entry reached the disk before the FAT did.

    PYTHONPATH=tests/e2e python3 tests/e2e/test_freedos_install_cuts.py --dos-dir build/dos --host-bin build/host/bin [--random N] [NAME ...]
"""

from __future__ import annotations

import hashlib
import random
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

from harness import freedos
from harness import freedos_install as fi
from harness.checks import Checks

WORK_FILES = ("FDCONFIG.VNW", "CONFIG.VNW", "CONFIG.VSV", "CONFIG.SYS", "VINSTALL.VMK", "VINSTALL.VM$",
              "FDCONFIG.VOL")
INSTALL = "VINSTALL C:\\VESTRIK"
UNINSTALL = "VINSTALL --uninstall C:\\VESTRIK"
RANDOM_CUTS = 100
PARALLEL = 5


class Context(freedos.Cases):
    def __init__(self, dos_dir: Path, host_bin: Path):
        super().__init__(dos_dir, host_bin, "vestrik-fdcuts-")
        self.base = fi.prepared_disk(self.scratch / "base.img", dos_dir, host_bin)
        self.before = self.base.path.read_bytes()
        self._logged: dict[str, tuple] = {}
        self._installed_config = b""  # FDCONFIG.SYS as the logged install left it
        self._lock_logged = threading.RLock()

    def start(self, what: str) -> bytes:
        """The disk before a run of `what`: the prepared one, or the one the
        uncut install left."""
        return self.before if what == "install" else self.logged("install")[3]

    def logged(self, what: str) -> tuple[bytes, list, int, bytes]:
        """The run `what` ("install" or "uninstall") made once with its
        writes logged: the disk before it was switched on, the entries, the
        number of them before the command was typed, the disk after it."""
        with self._lock_logged:
            if what not in self._logged:
                start = self.start(what)
                disk = freedos.HardDisk(self.path("logged"))
                disk.path.write_bytes(start)
                log = self.path("log")
                with freedos.PC(disk, log_writes=log) as pc:
                    if fi.booted(pc) == "gate":
                        fi.through_the_gate(pc)
                    fi.settle(pc)
                    first = len(freedos.written_entries(log))
                    status, said = command(pc, what)
                    if status != 0:
                        raise RuntimeError(f"the logged {what} ended with {status}:\n{said}")
                    fi.settle(pc)
                    pc.power_off()
                self._logged[what] = (start, freedos.written_entries(log), first, disk.path.read_bytes())
                if what == "install":
                    self._installed_config = disk.read("FDCONFIG.SYS") or b""
            return self._logged[what]

    def expected(self, what: str) -> bytes:
        """FDCONFIG.SYS as a finished `what` leaves it: as the uncut install
        wrote it, or the one from before the install."""
        if what != "install":
            return fi.CONFIG
        self.logged("install")
        return self._installed_config


def command(pc: freedos.PC, what: str) -> tuple[int, str]:
    """The command of `what` at the prompt, the password given to the
    install: its exit status and what it said."""
    return fi.command(pc, INSTALL, fi.PASSWORD) if what == "install" else fi.command(pc, UNINSTALL)


def boot_and_finish(c: Context, image: bytes, what: str) -> str:
    """Boots the disk a cut left, checks what it reads, runs the command of
    `what` again and checks what that leaves; "" or what was wrong."""
    disk = freedos.HardDisk(c.path("cut"))
    disk.path.write_bytes(image)
    try:
        return finish_on(c, disk, what)
    finally:
        disk.path.unlink(missing_ok=True)


def finish_on(c: Context, disk: freedos.HardDisk, what: str) -> str:
    try:
        with freedos.PC(disk) as pc:
            how = fi.booted(pc)
            screen = pc.screen().text()
            if fi.KERNEL_COMPLAINS.search(screen):
                return f"the kernel complained about its start-up file:\n{screen}"
            if how == "shell":
                return f"a boot without the gate and without FDAUTO.BAT:\n{screen}"
            if how == "gate":
                fi.through_the_gate(pc)
            status, said = command(pc, what)
            if status != 0:
                return f"the next VINSTALL ended with {status}:\n{said}"
            fi.settle(pc)
            pc.power_off()
    except (TimeoutError, freedos.QmpError) as e:
        return f"{e}"
    config = disk.read("FDCONFIG.SYS")
    if config != c.expected(what):
        return f"FDCONFIG.SYS afterwards:\n{(config or b'(none)').decode('cp437', 'replace')}"
    left = [name for name in WORK_FILES if disk.read(name) is not None]
    if left:
        return f"work files left: {left}"
    if what == "uninstall" and disk.read("FDCONFIG.VBK") is not None:
        return "FDCONFIG.VBK left after the uninstall"
    return ""


def visible(c: Context, image: bytes) -> str:
    """What DOS finds on a disk: the files of its root and of C:\\VESTRIK
    with their bytes (a cut after a write that no file shows yet, a data
    sector beyond a file's size, leaves the same disk as the one before)."""
    disk = freedos.HardDisk(c.path("look"))
    disk.path.write_bytes(image)
    seen = hashlib.sha256()
    for folder in ("", "VESTRIK"):
        for name, data in sorted(disk.files(folder).items()):
            seen.update(f"{folder}/{name}:{len(data)}:".encode() + data)
    disk.path.unlink()
    return seen.hexdigest()


def cut_every_step(t: Checks, c: Context, what: str) -> None:
    start, entries, first, after = c.logged(what)
    steps = list(range(first, len(entries) + 1))
    writes = sum(1 for _, data, flush in entries[first:] if data)
    flushes = sum(1 for _, data, flush in entries[first:] if flush)
    t.check(f"{what}: the run's steps were logged ({writes} writes, {flushes} flushes)", writes >= 6,
            f"{len(entries)} entries, {first} before the command")

    # Each disk DOS can tell apart is booted once; the steps that leave the
    # same one share its verdict.
    states: dict[str, list[int]] = {}
    for k in steps:
        states.setdefault(visible(c, freedos.disk_after(start, entries, k)), []).append(k)

    def one(ks: list[int]) -> tuple[list[int], str]:
        return ks, boot_and_finish(c, freedos.disk_after(start, entries, ks[0]), what)

    t.check(f"{what}: {len(states)} disks DOS tells apart among the {len(steps)} steps", len(states) >= 4)
    with ThreadPoolExecutor(max_workers=PARALLEL) as pool:
        for ks, wrong in pool.map(one, list(states.values())):
            for k in ks:
                t.check(f"{what}, cut after step {k - first} of {len(steps) - 1}: a whole start-up file, then "
                        "finished", wrong == "", wrong)


def test_cut_install_at_every_step(t: Checks, c: Context) -> None:
    cut_every_step(t, c, "install")


def test_cut_uninstall_at_every_step(t: Checks, c: Context) -> None:
    cut_every_step(t, c, "uninstall")


def root_directory(image: Path) -> bytes:
    """The root directory of the hard disk's FAT partition, as the disk
    holds it now (read while the PC runs)."""
    return root_directory_of(image.read_bytes())


def with_torn_stand_in(image: bytes) -> bytes:
    """The disk with a CONFIG.SYS as a cut can leave it while it is made:
    the kernel wrote its directory entry (its size and first cluster) but
    not the FAT that gives it that cluster, which stays free."""
    disk = bytearray(image)
    fat, fat_bytes, root, entries = fat_layout(image)
    free = next(n for n in range(2, fat_bytes // 2) if disk[fat + 2 * n:fat + 2 * n + 2] == b"\0\0")
    slot = next(root + 32 * i for i in range(entries) if disk[root + 32 * i] in (0, 0xE5))
    entry = bytearray(32)
    entry[0:11] = b"CONFIG  SYS"
    entry[11] = 0x20
    entry[26:28] = free.to_bytes(2, "little")
    entry[28:32] = (358).to_bytes(4, "little")
    disk[slot:slot + 32] = entry
    return bytes(disk)


def torn_stand_in(t: Checks, c: Context, what: str) -> None:
    start, entries, first, _ = c.logged(what)
    marked = None
    for k in range(first, len(entries) + 1):
        image = freedos.disk_after(start, entries, k)
        root = root_directory_of(image)
        if b"VINSTALLVMK" in root and b"CONFIG  SYS" not in root:
            marked = image
            break
    if not t.check(f"{what}: a step after the mark and before the stand-in", marked is not None):
        return
    wrong = boot_and_finish(c, with_torn_stand_in(marked), what)
    t.check(f"{what}, cut while CONFIG.SYS was being made (its entry written, its FAT cluster not): "
            "the next VINSTALL finishes the change", wrong == "", wrong)


def test_torn_stand_in(t: Checks, c: Context) -> None:
    torn_stand_in(t, c, "install")
    torn_stand_in(t, c, "uninstall")


def fat_layout(image: bytes) -> tuple[int, int, int, int]:
    """Where the FAT16 partition's first FAT begins, its bytes, where its
    root directory begins and how many entries it has (from its boot
    sector)."""
    at = freedos.HardDisk.offset
    boot = image[at:at + 512]
    sector = int.from_bytes(boot[11:13], "little")
    reserved = int.from_bytes(boot[14:16], "little")
    fats, entries = boot[16], int.from_bytes(boot[17:19], "little")
    per_fat = int.from_bytes(boot[22:24], "little") * sector
    fat = at + reserved * sector
    return fat, per_fat, fat + fats * per_fat, entries


def root_directory_of(image: bytes) -> bytes:
    _, _, root, entries = fat_layout(image)
    return image[root:root + entries * 32]


def cut_at_random(c: Context, what: str, seed: int) -> tuple[bool, str]:
    """A run of `what` switched off at a random instant, then booted and
    finished: whether the cut met a change under way (its work files on the
    disk), and "" or what was wrong."""
    rng = random.Random(seed)
    disk = freedos.HardDisk(c.path("random"))
    disk.path.write_bytes(c.start(what))
    try:
        with freedos.PC(disk) as pc:
            if fi.booted(pc) == "gate":
                fi.through_the_gate(pc)
            pc.type("CLS<Enter>")
            time.sleep(0.3)
            pc.type((INSTALL if what == "install" else UNINSTALL) + "<Enter>")
            if what == "install":
                pc.wait_for_text(fi.PROMPT, timeout=60)
                pc.type(fi.PASSWORD)
                pc.press("ret")
            if seed % 4 < 2:
                # Half the cuts at a moment of the whole run (its writes take
                # a few tenths of a second of the guest) ...
                time.sleep(rng.uniform(0.0, 0.8))
            else:
                # ... half while its change is under way: once the first
                # work name reaches the disk's root directory.
                deadline = time.monotonic() + 20
                while not any(name in root_directory(disk.path) for name in (b"FDCONFIGVNW", b"VINSTALLVM$")):
                    if time.monotonic() > deadline:
                        break
                    time.sleep(0.005)
                time.sleep(rng.uniform(0.0, 0.04))
            pc.power_off()
    except (TimeoutError, freedos.QmpError) as e:
        disk.path.unlink(missing_ok=True)
        return False, f"before the cut: {e}"
    midway = any(disk.read(name) is not None for name in WORK_FILES if name != "CONFIG.SYS")
    left = {name: len(data) for name, data in disk.files("").items() if not name.endswith((".COM", "KERNEL.SYS"))}
    try:
        wrong = finish_on(c, disk, what)
        return midway, wrong and f"{wrong}\n     the cut left in C:\\ {left}"
    finally:
        disk.path.unlink(missing_ok=True)


def test_cut_at_random_moments(t: Checks, c: Context) -> None:
    count = RANDOM_CUTS
    cases = [("install" if n % 2 == 0 else "uninstall", n) for n in range(count)]
    c.logged("uninstall")  # made once, before the runs side by side need it

    def one(case: tuple[str, int]) -> tuple[str, int, bool, str]:
        what, n = case
        return (what, n, *cut_at_random(c, what, 4711 + n))

    midway = 0
    with ThreadPoolExecutor(max_workers=PARALLEL) as pool:
        for what, n, during, wrong in pool.map(one, cases):
            midway += during
            t.check(f"{what} cut at a random moment ({n}): a whole start-up file, then finished", wrong == "", wrong)
    t.check(f"cuts at random moments met changes under way ({midway} of {count})", midway > 0 or count < 10)


TESTS = [test_cut_install_at_every_step, test_cut_uninstall_at_every_step, test_torn_stand_in,
         test_cut_at_random_moments]


def main() -> int:
    global RANDOM_CUTS
    if "--random" in sys.argv:
        at = sys.argv.index("--random")
        RANDOM_CUTS = int(sys.argv[at + 1])
        del sys.argv[at:at + 2]
    return freedos.run_cases(TESTS, Context, "FreeDOS install power cuts", need="freedos hard disk")


if __name__ == "__main__":
    sys.exit(main())
