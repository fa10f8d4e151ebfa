#!/bin/sh
# Every benchmark of bench/, one after another on the same machine, the
# figures of each printed under its name and the machine's load when it
# began (docs/performance.md takes its figures from one such run); the soaks of power cuts on the
# host and on the FreeDOS PC come last, the sizes first. The builds are
# make's: build/host (with the tests and benchmarks, `make host`) and
# build/dos.
#
#     sh bench/all.sh [HOST_BIN [DOS_DIR]]
cd "$(dirname "$0")/.." || exit 1
# The benchmarks import the test harness as the package harness.
PYTHONPATH=$(pwd)/tests/e2e
export PYTHONPATH
host_bin=$(cd "${1:-build/host/bin}" && pwd) || exit 1
dos_dir=$(cd "${2:-build/dos}" && pwd) || exit 1

run() {
    echo "== $*   (load $(cut -d' ' -f1-3 /proc/loadavg), $(date -u +%H:%M) UTC)"
    "$@" || echo "(ended with status $?)"
    echo
}

date -u "+taken %Y-%m-%d %H:%M UTC on $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo
run python3 tools/sizes.py --dos-dir "$dos_dir"
run python3 bench/host_startup.py --host-bin "$host_bin" --runs 30
run python3 bench/host_bytes.py --host-bin "$host_bin"
run python3 bench/host_review.py --host-bin "$host_bin" --entries 1000000 --runs 30
run python3 bench/dos_review.py --dos-dir "$dos_dir" --small
run python3 bench/lockout_host.py --host-bin "$host_bin" --minutes 1
run "$host_bin/records_review"
run "$host_bin/lockout_drawing"
run python3 bench/dos_present.py --dos-dir "$dos_dir"
run python3 bench/dos_delay.py --dos-dir "$dos_dir"
run python3 bench/dos_password_hash.py --dos-dir "$dos_dir"
run python3 bench/host_big_files.py --host-bin "$host_bin"
run python3 bench/setup_copy.py --host-bin "$host_bin"
run python3 bench/freedos_review.py --dos-dir "$dos_dir"
run python3 bench/freedos_boot.py --dos-dir "$dos_dir" --host-bin "$host_bin"
run python3 bench/start_check.py --dos-dir "$dos_dir" --host-bin "$host_bin"
run python3 bench/dos_size.py --dos-dir "$dos_dir"
run python3 bench/setup_kill_soak.py --host-bin "$host_bin" --rounds 1000 --together 800
run python3 bench/host_power_cut_soak.py --host-bin "$host_bin" --cuts 1000
run python3 bench/freedos_power_cuts.py --dos-dir "$dos_dir" --host-bin "$host_bin"
run python3 bench/freedos_setup_power_cuts.py --dos-dir "$dos_dir" --host-bin "$host_bin"
date -u "+ended %H:%M UTC, load $(cut -d' ' -f1-3 /proc/loadavg)"
