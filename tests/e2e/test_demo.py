"""The demo of `make run` (tools/demo.sh) tells the user what happened: the
exit status of the right password; a lockout left pending by an earlier
run, before the lock starts, with the choice to run it (Enter) or to start
a new demo ("new"); and after a run ended during the countdown
(vestrik killed), that the lockout is still pending and how to leave it
(wait, or remove the demo's directory).
"""

from __future__ import annotations

import os
import re
import signal
import subprocess
import tempfile
import time
from pathlib import Path

from harness import pty_host
from harness.checks import Checks

ROOT = Path(__file__).resolve().parent.parent.parent
PENDING_ONE_MINUTE = b"\x02\x30\x31\x02\x30\x31"


class Demo:
    """tools/demo.sh in a pseudo-terminal of its own (the shared runner), on
    a demo directory."""

    def __init__(self, directory: Path):
        self.run = pty_host.HostRun("/bin/sh", os.getcwd(), args=[str(ROOT / "tools/demo.sh")],
                                    path=os.environ.get("PATH", "/usr/bin:/bin"),
                                    env={"VESTRIK_DEMO_DIR": str(directory), "TERM": "xterm"})

    def text(self) -> str:
        """What was written, without the terminal's control sequences."""
        raw = bytes(self.run.output) + self.run.stderr
        plain = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", raw).decode("utf-8", "replace")
        return re.sub(r"\s+", " ", plain)

    def pump_until(self, wanted: str, timeout: float = 30) -> bool:
        deadline = time.monotonic() + timeout
        while wanted not in self.text() and time.monotonic() < deadline:
            if not self.run.alive():
                self.run.pump(0.2)  # what it wrote before its end
                break
            self.run.pump(0.1)
        return wanted in self.text()

    def type(self, keys: bytes) -> None:
        self.run.type(keys)

    def lock_pid(self) -> int | None:
        found = subprocess.run(["pgrep", "-P", str(self.run.pid), "-x", "vestrik"], capture_output=True, text=True)
        return int(found.stdout.split()[0]) if found.stdout.split() else None

    def finish(self, timeout: float = 30) -> int | None:
        status = self.run.finish(timeout).status
        return status if isinstance(status, int) else None


def main() -> None:
    c = Checks()
    with tempfile.TemporaryDirectory(prefix="vestrik-demo-") as scratch:
        granted = Path(scratch) / "granted"
        demo = Demo(granted)
        c.check("the demo starts the lock", demo.pump_until("Paßwort:"), demo.text()[-300:])
        c.check("no pending lockout is announced for a new demo", "still pending" not in demo.text())
        demo.type(b"vestrik\r")
        demo.pump_until("Keine Eintragungen")
        demo.type(b"\r")
        c.check("the demo ends with 0", demo.finish() == 0)
        c.check("the right password: the demo names exit status 0 and what it means",
                "exit status 0: the right password" in demo.text(), demo.text()[-300:])

        # A pending lockout, and the answer "new": the demo starts afresh.
        fresh = Path(scratch) / "fresh"
        fresh.mkdir()
        (fresh / "Vestrik.003").write_bytes(PENDING_ONE_MINUTE)
        (fresh / "Logbuch.log").write_bytes(b"an earlier demo's log\r\n")
        demo = Demo(fresh)
        c.check("a pending lockout: the demo asks before it starts the lock",
                demo.pump_until('"new" and Enter') and demo.lock_pid() is None, demo.text()[-400:])
        demo.type(b"new\r")
        c.check('"new": the earlier demo is removed and a new one starts at the prompt',
                demo.pump_until("a new demo starts") and demo.pump_until("Paßwort:")
                and "Verbleibende Zeit" not in demo.text(), demo.text()[-400:])
        c.check('"new": the earlier log is gone', b"earlier" not in (fresh / "Logbuch.log").read_bytes())
        demo.type(b"vestrik\r")
        demo.pump_until("Keine Eintragungen")
        demo.type(b"\r")
        c.check('"new": the new demo ends with 0', demo.finish() == 0, demo.text()[-300:])

        pending = Path(scratch) / "pending"
        pending.mkdir()
        (pending / "Vestrik.003").write_bytes(PENDING_ONE_MINUTE)
        demo = Demo(pending)
        c.check("a pending lockout is announced before the lock, with the way out",
                demo.pump_until("still pending") and demo.pump_until(f"rm -rf {pending}"), demo.text()[-400:])
        c.check("the lock waits for the answer", demo.pump_until('"new" and Enter') and demo.lock_pid() is None)
        demo.type(b"\r")
        c.check("Enter: the pending lockout runs first", demo.pump_until("Vestrik 3.40") and demo.pump_until("0:5"),
                demo.text()[-300:])
        c.check("the setup tool's own note of the pending lockout is not shown (said above in English)",
                demo.run.stderr == b"", demo.run.stderr.decode("utf-8", "replace"))
        lock = demo.lock_pid()
        c.check("vestrik runs under the demo", lock is not None)
        if lock is not None:
            os.kill(lock, signal.SIGKILL)  # as the power switch would end it
        demo.finish()
        text = demo.text()
        c.check("killed during the countdown: the demo says so",
                "ended by a signal" in text, text[-300:])
        c.check("and that the lockout is still pending, to wait out or remove the demo",
                "The lockout is still pending" in text and f"rm -rf {pending}" in text.split("ended by a signal")[-1],
                text[-300:])
        c.check("the lockout file still marks the lockout", (pending / "Vestrik.003").read_bytes()[3:] == b"\x0201")
    c.finish()


if __name__ == "__main__":
    main()
