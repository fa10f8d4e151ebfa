#!/bin/sh
# Prepares a demo installation in build/demo and starts the lock there.
# The demo password is "vestrik"; a wrong password three times runs a
# one-minute lockout and ends with exit status 250 (where a PC restarts).
# Afterwards it says what the exit status means, and whether a lockout is
# left pending for the next run; at the next run it asks first whether to
# run that lockout or to start a new demo.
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
    echo "its countdown). As on a PC switched off during a lockout, it runs again in"
    echo "full before the password can be typed, and no key is read during it."
    echo "To start afresh instead, remove the demo: rm -rf $demo"
    # The lock's screen would hide this at once: on a terminal, wait for the
    # user's choice first.
    if [ -t 0 ]; then
        printf '%s' 'Enter runs the lockout now; "new" and Enter start a new demo: '
        answer=
        read -r answer || answer=
        if [ "$answer" = new ]; then
            rm -f "$demo"/Vestrik.* "$demo"/Logbuch.log
            echo "The earlier demo's files are removed; a new demo starts."
        fi
    fi
fi
# The setup tool's notes (a pending lockout kept) are said above in English;
# its messages are shown only when it fails.
if ! said=$(printf 'vestrik\n' | "$bin/vestrik-setup" --dir "$demo" --password-stdin \
        --attempts 3 --review always --echo asterisk --lockout 1 2>&1 >/dev/null); then
    echo "$said" >&2
    echo "The demo installation in $demo could not be written." >&2
    exit 1
fi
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
    echo "The lockout is still pending: the next 'make run' offers to run it again in"
    echo "full (wait it out) or to start a new demo; or remove the demo: rm -rf $demo"
fi
exit 0
