#!/bin/sh
# Prepares a demo installation in build/demo and starts the lock there.
# The demo password is "vestrik"; a wrong password three times runs a
# one-minute lockout and ends with exit status 250 (the simulated restart).
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
bin="$root/build/host/bin"
demo="$root/build/demo"
mkdir -p "$demo"
printf 'vestrik\n' | "$bin/vestrik-setup" --dir "$demo" --password-stdin \
    --attempts 3 --review always --echo asterisk --lockout 1 >/dev/null
echo "Demo installation in $demo; the password is: vestrik"
cd "$demo"
status=0
env -i PATH="$PATH" "$bin/vestrik" || status=$?
echo "vestrik ended with exit status $status"
