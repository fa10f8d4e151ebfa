"""Short regression run of the file readers' fuzz targets.

Builds the targets of tests/fuzz with clang++ (libFuzzer, AddressSanitizer,
UndefinedBehaviorSanitizer) into build/fuzz-smoke, replays every seed of
tests/fuzz/corpus and every reproducer kept in tests/fuzz/crashes against
its target, then fuzzes each target for a few seconds, all at once. Any
input that breaks a reader's rules, crashes, hangs or touches memory out of
bounds fails the test. Without a clang++ that links -fsanitize=fuzzer the
test fails with a line that says what to install.
"""

from __future__ import annotations

import os
import shutil
import subprocess
import tempfile
from pathlib import Path
from harness.arguments import parse_arguments
from harness.checks import INSTALL_HINT, Checks

REPO = Path(__file__).resolve().parents[2]
FUZZ = REPO / "tests" / "fuzz"
TARGETS = ["password", "settings", "lockout", "review", "append", "start"]
FUZZ_SECONDS = 8


def libfuzzer_available() -> bool:
    if shutil.which("clang++") is None:
        return False
    with tempfile.TemporaryDirectory() as tmp:
        src = Path(tmp) / "probe.cpp"
        src.write_text('#include <stddef.h>\n#include <stdint.h>\n'
                       'extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }\n')
        probe = subprocess.run(["clang++", "-fsanitize=fuzzer,address,undefined", str(src), "-o",
                                str(Path(tmp) / "probe")], capture_output=True)
        return probe.returncode == 0


def tail(path: Path, lines: int = 40) -> str:
    try:
        return "\n".join(path.read_text(errors="replace").splitlines()[-lines:])
    except OSError:
        return "(no log)"


def main() -> None:
    parse_arguments()
    c = Checks()
    if not c.check("clang++ links libFuzzer", libfuzzer_available(),
                   f"no clang++ with libFuzzer (Debian packages clang and libclang-rt-14-dev); {INSTALL_HINT}"):
        c.finish()

    out = REPO / "build" / "fuzz-smoke"
    build = subprocess.run(["sh", str(FUZZ / "build.sh"), str(out)], capture_output=True, text=True, timeout=600)
    if not c.check("the fuzz targets build", build.returncode == 0, build.stdout + build.stderr):
        c.finish()

    logs = out / "logs"
    logs.mkdir(parents=True, exist_ok=True)

    # Every seed and every kept reproducer, once.
    for target in TARGETS:
        inputs = sorted((FUZZ / "corpus" / target).iterdir())
        inputs += sorted((FUZZ / "crashes").glob(f"{target}-*")) if (FUZZ / "crashes").is_dir() else []
        log = logs / f"{target}-replay.log"
        with open(log, "w") as f:
            replay = subprocess.run([str(out / "bin" / f"fuzz_{target}"), "-runs=1", "-timeout=60",
                                     *[str(p) for p in inputs]], stdout=f, stderr=subprocess.STDOUT,
                                    cwd=out, timeout=300)
        c.check(f"{target}: {len(inputs)} stored inputs replayed, none breaks a rule", replay.returncode == 0,
                lambda: tail(log))

    # A few seconds of fuzzing per target, all targets at once.
    env = dict(os.environ)
    runs = {t: subprocess.Popen(["sh", str(FUZZ / "run.sh"), t, str(FUZZ_SECONDS), str(out)],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env)
            for t in TARGETS}
    for target, proc in runs.items():
        summary, _ = proc.communicate(timeout=FUZZ_SECONDS + 120)
        c.check(summary.strip(), proc.returncode == 0, lambda: tail(logs / (target + ".log")))
    c.finish()


if __name__ == "__main__":
    main()
