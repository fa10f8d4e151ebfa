#!/bin/sh
# Prepares a demo installation in build/demo and starts the lock there.
# The demo password is "vestrik"; a wrong password three times runs a
# one-minute lockout and ends with exit status 250 (where a PC restarts).
# Afterwards it says what the exit status means, and whether a lockout is
# left pending for the next run.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
bin="$root/build/host/bin"
# (VESTRIK_DEMO_DIR: another directory for the demo, as the tests use.)
demo=${VESTRIK_DEMO_DIR:-$root/build/demo}

# True when Vestrik.003 marks a lockout as pending: its last record is not "00".
pending() {
    [ -f "$demo/Vestrik.003" ] || return 1
    [ "$(tail -c 3 "$demo/Vestrik.003" | od -An -tx1 | tr -d ' \n')" != "023030" ]
}

mkdir -p "$demo"
if pending; then
    echo "A lockout of an earlier demo run is still pending (that run was ended during"
    echo "its countdown): it runs again in full before the password can be typed, as on"
    echo "a PC switched off during a lockout. To start afresh instead: rm -rf $demo"
fi
printf 'vestrik\n' | "$bin/vestrik-setup" --dir "$demo" --password-stdin \
    --attempts 3 --review always --echo asterisk --lockout 1 >/dev/null
echo "Demo installation in $demo; the password is: vestrik"
echo "(Three wrong passwords run a one-minute lockout; no key is read during it.)"
cd "$demo"
status=0
env -i PATH="$PATH" "$bin/vestrik" || status=$?
case $status in
    0) echo "vestrik ended with exit status 0: the right password; a PC would go on starting." ;;
    2) echo "vestrik ended with exit status 2: the installation in $demo is incomplete." ;;
    250) echo "vestrik ended with exit status 250: access was refused and the lockout has run;"
         echo "here a PC restarts by itself (and runs the lock again), the terminal lock ends." ;;
    *) if [ "$status" -gt 128 ]; then
           echo "vestrik was ended by a signal (exit status $status)."
       else
           echo "vestrik ended with exit status $status: a run-time error stop (error $status)."
       fi ;;
esac
if pending; then
    echo "The lockout is still pending: the next 'make run' runs it again in full first."
    echo "Wait it out then, or remove the demo (rm -rf $demo) to start afresh."
fi
exit 0
