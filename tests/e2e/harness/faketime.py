"""libfaketime, preloaded directly: the faketime wrapper program keeps a
named semaphore per process id in /dev/shm, which a killed run leaves
behind, and a later run with the same process id then fails at once
("sem_open: File exists")."""

from __future__ import annotations

import glob


def faketime_library() -> str | None:
    """The path of libfaketime, or None when it is not installed."""
    found = sorted(glob.glob("/usr/lib/*/faketime/libfaketime.so.1")) + \
        sorted(glob.glob("/usr/lib/faketime/libfaketime.so.1"))
    return found[0] if found else None


def faketime_available() -> bool:
    return faketime_library() is not None


def faketime_environment(start: str, real_monotonic: bool = False) -> dict[str, str]:
    """The variables that start a program's clock at `start` ("@YYYY-MM-DD
    hh:mm:ss", with a rate " x10" it runs that much faster) and let it run
    on; with `real_monotonic` the monotonic clock stays the real one
    (DOSBox paces itself by it)."""
    library = faketime_library()
    if library is None:
        raise RuntimeError("faketime is not installed (Debian package faketime); it is needed to set the clock")
    env = {"LD_PRELOAD": library, "FAKETIME": start, "FAKETIME_DONT_RESET": "1"}
    if real_monotonic:
        env["FAKETIME_DONT_FAKE_MONOTONIC"] = "1"
    return env
