#!/bin/sh
# Runs a build step of make test with its output in a log, so that a
# passing run shows one line for it:
#   tools/quietly.sh WHAT LOG COMMAND...
# says WHAT, runs COMMAND with standard output and error into LOG, and then
# shows the compiler's and CMake's warnings of LOG, if any; when COMMAND
# fails, the end of LOG and its status. With V=1 in the environment COMMAND
# writes to the terminal as it is.
what=$1
log=$2
shift 2
if [ "${V:-0}" = 1 ]; then
    exec "$@"
fi
mkdir -p "$(dirname "$log")"
echo "$what (log: $log)"
"$@" >"$log" 2>&1
status=$?
if [ "$status" -ne 0 ]; then
    tail -n 80 "$log"
    echo "$what failed with status $status; the whole output is in $log"
    exit "$status"
fi
# A warning with the lines that show its place (up to the build's next
# progress line).
awk '/warning:|CMake Warning/ { print; context = 4; next }
     context > 0 && !/^\[ *[0-9]+%\]/ && !/^g?make/ { print; context--; next }
     { context = 0 }' "$log"
exit 0
