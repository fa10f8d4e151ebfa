"""VINSTALL.COM on a FreeDOS PC that boots its hard disk C: (QEMU, the disk
made by ../shared/freedos/make_hdd.sh in the test's scratch space, with
FreeDOS 1.3 style start-up files: a boot menu, no SWITCHES=/N, FDAUTO.BAT
testing %CONFIG%; harness/freedos_install.py):

- at C:\\> `VINSTALL C:\\VESTRIK` with the password typed once, then
  `VINSTALL --check C:\\VESTRIK` ends with 0; at the next boots Ctrl+C,
  Ctrl+Break, F5 and F8 pressed from power-on reach no shell; the right
  password reaches FDAUTO.BAT, which finds the CONFIG the menu gave;
  `VINSTALL --uninstall C:\\VESTRIK`, a boot: no gate, and FDCONFIG.SYS
  byte for byte the one before the install;
- on the PC, a few of the start-up files of the table: a menu without a
  default is refused with nothing changed, --menu-choice makes it flat, a
  wrong password wires nothing, LF-only line ends are kept, --check on a
  PC without the gate names its faults and ends with 1;
- the forgotten password: from a FreeDOS floppy, `VINSTALL --boot-drive C:
  --uninstall C:\\VESTRIK` takes the gate out of the hard disk.

Each case boots its own disk; the cases run side by side.

    PYTHONPATH=tests/e2e python3 tests/e2e/test_freedos_install.py --dos-dir build/dos --host-bin build/host/bin [NAME ...]
"""

from __future__ import annotations

import re
import sys
from pathlib import Path

from harness import freedos
from harness import freedos_install as fi
from harness.checks import Checks

SHELL = re.compile(r"^\s*[A-Z]:\\[^ ]*>|Terminate batch file|Bypassing")


def guide_commands() -> list[str]:
    """The commands of the user guide's installation (its ```dos blocks):
    install, check, uninstall. The test types these."""
    text = freedos.GUIDE.read_text(encoding="utf-8")
    return [line.strip() for block in re.findall(r"```dos\n(.*?)```", text, re.S)
            for line in block.splitlines() if line.strip()]


INSTALL, CHECK, UNINSTALL = (guide_commands() + ["", "", ""])[:3]


class Context(freedos.Cases):
    def __init__(self, dos_dir: Path, host_bin: Path):
        super().__init__(dos_dir, host_bin, "vestrik-fdinstall-")
        self.base = fi.prepared_disk(self.scratch / "base.img", dos_dir, host_bin)

    def disk(self, config: bytes | None = None) -> freedos.HardDisk:
        disk = fi.copy_of(self.base, self.path("hd"))
        if config is not None:
            disk.put({"FDCONFIG.SYS": config})
        return disk


def installed(t: Checks, c: Context) -> freedos.HardDisk | None:
    """A disk the owner wired at its prompt, with --check passing."""
    disk = c.disk()
    with freedos.PC(disk) as pc:
        how = fi.booted(pc)
        t.check("before: the boot reaches FDAUTO.BAT, the menu's choice 1 in CONFIG", how == "fdauto"
                and "MENU-1" in pc.screen().text(), pc.screen().text())
        t.check("the guide's installation is these commands", [INSTALL, CHECK, UNINSTALL] == [
            "VINSTALL C:\\VESTRIK", "VINSTALL --check C:\\VESTRIK", "VINSTALL --uninstall C:\\VESTRIK"],
            str(guide_commands()))
        status, said = fi.command(pc, INSTALL, fi.PASSWORD)
        t.check(f"{INSTALL} with the password: status 0, the check passed",
                status == 0 and "Prüfung bestanden" in said, said)
        status, said = fi.command(pc, CHECK)
        t.check(f"{CHECK}: status 0", status == 0 and "Prüfung bestanden" in said, said)
        fi.settle(pc)
        pc.power_off()
    config = (disk.read("FDCONFIG.SYS") or b"").decode("cp437").splitlines()
    t.check("FDCONFIG.SYS: the record, SET CONFIG=1, SWITCHES=/N, no menu, the INSTALL line last",
            config[0].startswith("REM Vestrik-Sperre (VINSTALL):") and config[1:3] == ["SET CONFIG=1", "SWITCHES=/N"]
            and not any(re.match(r"\s*!?MENU|\s*\d+\?", line, re.I) for line in config)
            and config[-1] == "INSTALL=C:\\VESTRIK\\VSTART.COM", str(config))
    t.check("the file before is FDCONFIG.VBK", disk.read("FDCONFIG.VBK") == fi.CONFIG)
    return disk


def shell_rows(screen) -> list[str]:
    return [r for r in fi.rows(screen) if SHELL.search(r)]


def test_install_then_uninstall(t: Checks, c: Context) -> None:
    disk = installed(t, c)
    # Keys pressed from power-on: the gate's prompt comes, no shell.
    for name, keys in (("Ctrl+C", ["ctrl", "c"]), ("Ctrl+Break", ["ctrl", "pause"]), ("F5", ["f5"]), ("F8", ["f8"])):
        with freedos.PC(disk) as pc:
            shell = None
            for _ in range(300):
                pc.press(*keys)
                screen = pc.screen()
                if shell_rows(screen):
                    shell = screen.text()
                    break
                if fi.PROMPT in screen.text() or "ZUGRIFF VERWEIGERT" in screen.text():
                    break
                freedos.key_pause(0.1)
            pc.press_repeatedly(keys, 0.1, 20)
            pc.let_run(1)
            screen = pc.screen()
            t.check(f"{name} pressed from power-on: the gate, no shell",
                    shell is None and not shell_rows(screen)
                    and (fi.PROMPT in screen.text() or "ZUGRIFF VERWEIGERT" in screen.text()), shell or screen.text())
            pc.power_off()
    disk.put({"VESTRIK/VESTRIK.004": b""})  # the break keys' failed attempts out of the review
    with freedos.PC(disk) as pc:
        screen = fi.through_the_gate(pc)
        t.check("the right password reaches FDAUTO.BAT, which finds CONFIG=1 as the menu gave it",
                "MENU-1" in screen.text(), screen.text())
        status, said = fi.command(pc, UNINSTALL)
        t.check(f"{UNINSTALL}: status 0, the file before back",
                status == 0 and "wieder die Datei von vor der Installation" in said, said)
        fi.settle(pc)
        pc.power_off()
    t.check("after the uninstall FDCONFIG.SYS is byte for byte the one before the install, no FDCONFIG.VBK",
            disk.read("FDCONFIG.SYS") == fi.CONFIG and disk.read("FDCONFIG.VBK") is None)
    with freedos.PC(disk) as pc:
        how = fi.booted(pc)
        t.check("the next boot: no gate, FDAUTO.BAT runs from the menu's choice 1",
                how == "fdauto" and "MENU-1" in pc.screen().text(), pc.screen().text())


def test_start_up_files_on_the_pc(t: Checks, c: Context) -> None:
    no_default = fi.CONFIG.replace(b"MENUDEFAULT=1,1\r\n", b"")
    disk = c.disk(no_default)
    with freedos.PC(disk) as pc:
        # Without a default the kernel's menu waits for a choice.
        pc.wait_for_text("Select from Menu", timeout=60)
        pc.type("3")
        t.check("before: choice 3 taken at the menu, FDAUTO.BAT finds CONFIG=3",
                fi.booted(pc) == "fdauto" and "CONFIG-3" in pc.screen().text(), pc.screen().text())
        status, said = fi.command(pc, "VINSTALL C:\\VESTRIK")
        t.check("a menu without a default: refused with status 2, before the password is asked",
                status == 2 and "ohne Vorgabe" in said and fi.PROMPT not in said, said)
        status, said = fi.command(pc, "VINSTALL --menu-choice 3 C:\\VESTRIK", fi.PASSWORD)
        t.check("--menu-choice 3: status 0", status == 0 and "Prüfung bestanden" in said, said)
        fi.settle(pc)
        pc.power_off()
    config = (disk.read("FDCONFIG.SYS") or b"").decode("cp437").splitlines()
    t.check("choice 3 kept: DOS=LOW and its SHELL line, SET CONFIG=3",
            "DOS=LOW" in config and "DOS=HIGH" not in config and "SET CONFIG=3" in config
            and "SHELL=C:\\COMMAND.COM C:\\ /E:512 /P=C:\\FDAUTO.BAT" in config, str(config))
    with freedos.PC(disk) as pc:
        screen = fi.through_the_gate(pc)
        t.check("FDAUTO.BAT finds CONFIG=3, as choice 3 of the menu gave it", "CONFIG-3" in screen.text(),
                screen.text())

    plain = b"FILES=20\nSHELL=C:\\COMMAND.COM C:\\ /E:1024 /P=C:\\FDAUTO.BAT\n"
    disk = c.disk(plain)
    with freedos.PC(disk) as pc:
        fi.booted(pc)
        status, said = fi.command(pc, "VINSTALL --check C:\\VESTRIK")
        t.check("--check before the install: status 1, the missing line and SWITCHES=/N named",
                status == 1 and "INSTALL=" in said and "SWITCHES=/N fehlt" in said, said)
        status, said = fi.command(pc, "VINSTALL C:\\VESTRIK", "falsch")
        t.check("a wrong password: status 2, nothing wired", status == 2 and "nicht das Paßwort" in said, said)
        fi.settle(pc)
        before = disk.read("FDCONFIG.SYS")
        status, said = fi.command(pc, "VINSTALL C:\\VESTRIK", fi.PASSWORD)
        t.check("LF-only FDCONFIG.SYS: installed, status 0", status == 0, said)
        fi.settle(pc)
        pc.power_off()
    text = disk.read("FDCONFIG.SYS") or b""
    t.check("the wrong password changed nothing", before == plain)
    t.check("LF-only line ends kept", b"\r" not in text and text.endswith(b"INSTALL=C:\\VESTRIK\\VSTART.COM\n"),
            repr(text))
    with freedos.PC(disk) as pc:
        t.check("and the boot reaches the gate", fi.booted(pc) == "gate", pc.screen().text())


def test_forgotten_password(t: Checks, c: Context) -> None:
    """The guide's way out for an owner who forgot the password: the PC
    started from a FreeDOS floppy carrying VINSTALL.COM, the gate taken out
    of the hard disk's start-up with --boot-drive C:."""
    disk = installed(t, c)
    floppy = freedos.Floppy.from_image(c.path("floppy"))
    floppy.put({"VINSTALL.COM": (c.dos_dir / "VINSTALL.COM").read_bytes()})
    with freedos.PC(floppy, extra=["-drive", f"if=ide,index=0,format=raw,file={disk.path}"]) as pc:
        pc.wait_for(fi.at_prompt, timeout=60)
        status, said = fi.command(pc, "VINSTALL --boot-drive C: --uninstall C:\\VESTRIK")
        t.check("from the floppy, VINSTALL --boot-drive C: --uninstall: status 0, the file before back",
                status == 0 and "wieder die Datei von vor der Installation" in said, said)
        fi.settle(pc)
        pc.power_off()
    t.check("the hard disk's FDCONFIG.SYS is the one before the install", disk.read("FDCONFIG.SYS") == fi.CONFIG)
    with freedos.PC(disk) as pc:
        t.check("the hard disk boots without the gate", fi.booted(pc) == "fdauto", pc.screen().text())


TESTS = [test_install_then_uninstall, test_start_up_files_on_the_pc, test_forgotten_password]


def main() -> int:
    return freedos.run_cases(TESTS, Context, "FreeDOS install tests", need="freedos hard disk")


if __name__ == "__main__":
    sys.exit(main())
