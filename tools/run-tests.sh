#!/bin/sh
# The tests of make test, through CTest: one line for each test as it ends,
# the output of a failed one, and the summary (CTest's line for each test's
# start is left out), and the cases the tests could not run here. With V=1
# in the environment CTest's whole output.
#
# Without the FreeDOS boot floppy (../shared/freedos/freedos-boot-1440k.img,
# or the file VESTRIK_FREEDOS_IMAGE names) and outside CI (CI unset or
# empty), the tests' parts that need the FreeDOS PC do not run: each leaves
# a note in $build/not-run (tests/e2e/harness/checks.py), CTest's own list
# of the tests that did not run is left out, and one line at the end says
# how many tests that concerns, why, and how to run them. With CI set they
# fail, as any missing tool does.
#   tools/run-tests.sh HOST-BUILD-DIRECTORY JOBS
build=$1
jobs=$2
notes="$(cd "$build" && pwd)/not-run"
rm -rf "$notes"
mkdir -p "$notes"
export VESTRIK_NOT_RUN="$notes"
if [ "${V:-0}" = 1 ]; then
    ( cd "$build" && ctest --output-on-failure -j "$jobs" )
    status=$?
else
    status_file="$(cd "$build" && pwd)/ctest.status"
    rm -f "$status_file"
    ( cd "$build" && ctest --output-on-failure -j "$jobs"; echo $? >"$status_file" ) |
        grep --line-buffered -v -E '^ +Start +[0-9]+: |^The following tests did not run:$|^[[:space:]]+[0-9]+ - .* \(Skipped\)$'
    status=$(cat "$status_file" 2>/dev/null || echo 1)
    rm -f "$status_file"
fi
count=$(find "$notes" -type f | wc -l)
if [ "$count" -gt 0 ]; then
    reason=$(cat "$notes"/* | cut -f1 | head -n 1)
    tests=tests
    if [ "$count" = 1 ]; then tests=test; fi
    echo "Not run: the FreeDOS parts of $count $tests, for $reason:"
    echo "  $(ls "$notes" | tr '\n' ' ')"
    echo "  They need a FreeDOS 1.44 MB boot floppy image (its kernel and shell; tests/e2e/harness/freedos.py"
    echo "  tells the rest): make test VESTRIK_FREEDOS_IMAGE=/path/to/floppy.img. With CI=true they fail."
fi
rm -rf "$notes"
# A case that an end-to-end test cannot run on this machine or as this user
# is a line "not run ..." of its output, which CTest shows only for a test
# that failed: each such line again after the summary, with its reason (the
# FreeDOS floppy's are summed up above).
grep -h '^not run ' "$build/Testing/Temporary/LastTest.log" 2>/dev/null | grep -v 'no FreeDOS boot floppy'
exit "$status"
