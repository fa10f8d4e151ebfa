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
