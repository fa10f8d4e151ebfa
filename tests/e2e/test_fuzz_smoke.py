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
import sys
import tempfile
from pathlib import Path
from harness.arguments import parse_arguments
from harness.checks import INSTALL_HINT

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


def main() -> int:
    parse_arguments()

    if not libfuzzer_available():
        print("FAIL the fuzz targets can be built: no clang++ with libFuzzer (Debian packages clang and "
              f"libclang-rt-14-dev); {INSTALL_HINT}")
        print("0 passed, 1 failed")
        return 1

    out = REPO / "build" / "fuzz-smoke"
    build = subprocess.run(["sh", str(FUZZ / "build.sh"), str(out)], capture_output=True, text=True, timeout=600)
    if build.returncode != 0:
        print("FAIL build of the fuzz targets\n" + build.stdout + build.stderr)
        print("0 passed, 1 failed")
        return 1

    passed = failed = 0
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
        if replay.returncode == 0:
            passed += 1
            print(f"ok   {target}: {len(inputs)} stored inputs replayed")
        else:
            failed += 1
            print(f"FAIL {target}: a stored input breaks a rule\n{tail(log)}")

    # A few seconds of fuzzing per target, all targets at once.
    env = dict(os.environ)
    runs = {t: subprocess.Popen(["sh", str(FUZZ / "run.sh"), t, str(FUZZ_SECONDS), str(out)],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env)
            for t in TARGETS}
    for target, proc in runs.items():
        summary, _ = proc.communicate(timeout=FUZZ_SECONDS + 120)
        if proc.returncode == 0:
            passed += 1
            print("ok   " + summary.strip())
        else:
            failed += 1
            print(f"FAIL {summary.strip()}\n{tail(logs / (target + '.log'))}")

    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
