"""The options every end-to-end test script and benchmark takes: where the
host programs (--host-bin) and the DOS programs (--dos-dir) were built;
CTest passes both. A script adds its own options to argument_parser()."""

from __future__ import annotations

import argparse
from pathlib import Path

REPO = Path(__file__).resolve().parents[3]


def _directory(text: str) -> Path:
    return Path(text).resolve()


def argument_parser(description: str | None = None, **counts: int | None) -> argparse.ArgumentParser:
    """The parser of the two build options; each of `counts` adds an option
    of a whole number with its default: runs=30 is --runs N."""
    parser = argparse.ArgumentParser(description=description)
    for name, default in counts.items():
        parser.add_argument("--" + name.replace("_", "-"), type=int, default=default)
    parser.add_argument("--host-bin", type=_directory, default=REPO / "build" / "host" / "bin",
                        help="the host build's programs (default: build/host/bin)")
    parser.add_argument("--dos-dir", type=_directory, default=REPO / "build" / "dos",
                        help="the DOS build (default: build/dos)")
    return parser


def parse_arguments(argv: list[str] | None = None) -> argparse.Namespace:
    return argument_parser().parse_args(argv)
