"""The tally of an end-to-end test script: named checks, each printed as it
is made (with show_passes=False only the failed ones; with collect=True
kept in `lines` instead, for tests that run side by side and print
together), and a closing line that counts them."""

from __future__ import annotations

import sys


class Checks:
    """Collects named checks; `finish()` prints the closing line and exits
    with 1 when any failed. With a `name`, each check is named after it."""

    def __init__(self, show_passes: bool = True, name: str = "", collect: bool = False) -> None:
        self.passed = 0
        self.failed = 0
        self.show_passes = show_passes
        self.name = name
        self.collect = collect
        self.lines: list[str] = []

    def _say(self, line: str) -> None:
        if self.collect:
            self.lines.append(line)
        else:
            print(line, flush=True)

    def check(self, what: str, condition: bool, detail: str = "") -> bool:
        label = f"{self.name}: {what}" if self.name else what
        if condition:
            self.passed += 1
            if self.show_passes:
                self._say(f"ok   {label}")
        else:
            self.failed += 1
            self._say(f"FAIL {label}" + (f"\n     {detail}" if detail else ""))
        return bool(condition)

    def finish(self) -> None:
        print(f"{self.passed} passed, {self.failed} failed", flush=True)
        sys.exit(1 if self.failed else 0)
