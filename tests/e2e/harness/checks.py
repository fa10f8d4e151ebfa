"""The tally of an end-to-end test script: named checks, each printed as it
is made (or, with show_passes=False, only the failed ones), and a closing
line that counts them."""

from __future__ import annotations

import sys


class Checks:
    """Collects named checks; `finish()` prints the closing line and exits
    with 1 when any failed."""

    def __init__(self, show_passes: bool = True) -> None:
        self.passed = 0
        self.failed = 0
        self.show_passes = show_passes

    def check(self, name: str, condition: bool, detail: str = "") -> bool:
        if condition:
            self.passed += 1
            if self.show_passes:
                print(f"ok   {name}", flush=True)
        else:
            self.failed += 1
            print(f"FAIL {name}" + (f"\n     {detail}" if detail else ""), flush=True)
        return bool(condition)

    def finish(self) -> None:
        print(f"{self.passed} passed, {self.failed} failed", flush=True)
        sys.exit(1 if self.failed else 0)
