#!/bin/sh
# Runs one fuzz target for a while on a working copy of its seed corpus.
#
#   tests/fuzz/run.sh TARGET SECONDS [BUILD_DIR] [more libFuzzer options]
#
# TARGET is password, settings, lockout, review, append or start. New inputs
# go to BUILD_DIR/corpus/TARGET (the seeds in tests/fuzz/corpus stay as they
# are), inputs that break a rule to BUILD_DIR/artifacts/, the output to
# BUILD_DIR/logs/TARGET.log. Exit status 0 when no input broke a rule.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
target=$1
seconds=$2
out=${3:-$repo/build/fuzz}
[ $# -ge 3 ] && shift 3 || shift $#

# The largest input of each target: many records, long lines, long files.
case "$target" in
password) max_len=8192 ;;
settings) max_len=1024 ;;
lockout) max_len=512 ;;
review) max_len=16384 ;;
append) max_len=8192 ;;
start) max_len=4096 ;;
*) echo "run.sh: unknown target $target" >&2; exit 2 ;;
esac

mkdir -p "$out/corpus/$target" "$out/artifacts" "$out/logs"
cp -n "$here/corpus/$target/"* "$out/corpus/$target/" 2>/dev/null || true
log="$out/logs/$target.log"
status=0
"$out/bin/fuzz_$target" -max_total_time="$seconds" -max_len="$max_len" -timeout=30 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$out/artifacts/$target-" \
    "$@" "$out/corpus/$target" >"$log" 2>&1 || status=$?
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
echo "$target: ${runs:-?} executions in ${seconds} s, exit status $status"
exit $status
