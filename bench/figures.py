"""What the benchmarks print: a time as min / median / p99 over its runs,
and the kind of file system a scratch directory lies on (fsync costs
differ by orders of magnitude between tmpfs and a disk)."""

import math
import os
import statistics
import subprocess


def percentile(values, p):
    """The smallest value that at least p % of the values do not exceed."""
    ordered = sorted(values)
    k = max(0, min(len(ordered) - 1, math.ceil(p / 100 * len(ordered)) - 1))
    return ordered[k]


def times(name, values, unit="ms"):
    """One line: the name, the number of runs, min, median and p99."""
    return "%-40s %3d runs  min %8.2f  median %8.2f  p99 %8.2f %s" % (
        name, len(values), min(values), statistics.median(values), percentile(values, 99), unit)


def filesystem_of(path):
    """The file system type of the directory (ext4, tmpfs, ...), or '?'."""
    try:
        out = subprocess.run(["stat", "-f", "-c", "%T", os.fspath(path)], capture_output=True, text=True, check=True)
        return out.stdout.strip() or "?"
    except (OSError, subprocess.CalledProcessError):
        return "?"
