#!/usr/bin/env python3
"""The sizes of the two DOS programs as the README states them:

    python3 tools/sizes.py [--dos-dir build/dos]

prints the README's line, for instance
`VESTRIK.COM` is 22.4 KiB (22,976 bytes; limit 32 KiB), `VSETUP.COM` 25.4 KiB (25,984 bytes)
(tests/e2e/test_readme_sizes.py checks the README against the build;
bench/dos_size.py breaks the programs down).
"""

from __future__ import annotations

import argparse
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
LOCK_LIMIT_KIB = 32  # the size VESTRIK.COM is kept within (bench/dos_size.py)


def kib(size: int) -> str:
    return f"{size / 1024:.1f}"


def readme_line(dos_dir: Path) -> str:
    lock = (dos_dir / "VESTRIK.COM").stat().st_size
    setup = (dos_dir / "VSETUP.COM").stat().st_size
    return (f"`VESTRIK.COM` is {kib(lock)} KiB ({lock:,} bytes; limit {LOCK_LIMIT_KIB} KiB), "
            f"`VSETUP.COM` {kib(setup)} KiB ({setup:,} bytes)")


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--dos-dir", default=str(ROOT / "build/dos"))
    print(readme_line(Path(parser.parse_args().dos_dir)))


if __name__ == "__main__":
    main()
