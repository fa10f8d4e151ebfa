#!/bin/sh
# The tests of make test, through CTest: one line for each test as it ends,
# the output of a failed one, and the summary (CTest's line for each test's
# start is left out), and the cases the tests could not run here. With V=1
# in the environment CTest's whole output.
#   tools/run-tests.sh HOST-BUILD-DIRECTORY JOBS
build=$1
jobs=$2
if [ "${V:-0}" = 1 ]; then
    cd "$build" && exec ctest --output-on-failure -j "$jobs"
fi
status_file="$(cd "$build" && pwd)/ctest.status"
rm -f "$status_file"
( cd "$build" && ctest --output-on-failure -j "$jobs"; echo $? >"$status_file" ) |
    grep --line-buffered -v -E '^ +Start +[0-9]+: '
status=$(cat "$status_file" 2>/dev/null || echo 1)
rm -f "$status_file"
# A case that an end-to-end test cannot run on this machine or as this user
# is a line "not run ..." of its output, which CTest shows only for a test
# that failed: each such line again after the summary, with its reason.
grep -h '^not run ' "$build/Testing/Temporary/LastTest.log" 2>/dev/null
exit "$status"
