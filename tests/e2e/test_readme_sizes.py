"""The README's sizes of VESTRIK.COM, VSETUP.COM, VINSTALL.COM and VLOCK.COM
are the sizes built: the bytes and the KiB figure of each, and VLOCK's
resident bytes, so the README never goes stale. After a change of size,
tools/sizes.py prints the lines to put into the README.
"""

from __future__ import annotations

import re
import subprocess
import sys
from pathlib import Path

from harness.arguments import parse_arguments
from harness.checks import Checks

ROOT = Path(__file__).resolve().parent.parent.parent


def stated(readme: str, program: str) -> tuple[str, int] | None:
    """(KiB figure, bytes) the README gives for a program, or None."""
    found = re.search(rf"`{re.escape(program)}`(?: is)? ([\d.]+) KiB \(([\d,]+) bytes", readme)
    return (found.group(1), int(found.group(2).replace(",", ""))) if found else None


def main() -> None:
    args = parse_arguments()
    dos_dir = args.dos_dir
    c = Checks()
    readme = re.sub(r"\s+", " ", (ROOT / "README.md").read_text(encoding="utf-8"))
    lines = subprocess.run([sys.executable, str(ROOT / "tools/sizes.py"), "--dos-dir", str(dos_dir)],
                           capture_output=True, text=True, timeout=30).stdout.strip().splitlines()
    hint = "put into the README: " + " / ".join(lines)
    for program in ("VESTRIK.COM", "VSETUP.COM", "VINSTALL.COM", "VLOCK.COM"):
        size = (dos_dir / program).stat().st_size
        figures = stated(readme, program)
        c.check(f"README: {program}'s size is {size:,} bytes", figures is not None and figures[1] == size,
                f"README: {figures}; {hint}")
        c.check(f"README: {program}'s size is {size / 1024:.1f} KiB",
                figures is not None and figures[0] == f"{size / 1024:.1f}", f"README: {figures}; {hint}")
    c.check("README: the lines tools/sizes.py prints", len(lines) == 2 and all(line in readme for line in lines), hint)
    kept = re.search(r"keeps [\d.]+ KiB \(([\d,]+) bytes\) resident", readme)
    c.check("README: VLOCK's resident bytes are stated", kept is not None, hint)
    c.finish()


if __name__ == "__main__":
    main()
