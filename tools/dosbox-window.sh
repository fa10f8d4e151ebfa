#!/bin/sh
# Starts the lock in DOSBox, in a window, on a demo installation:
#
#   tools/dosbox-window.sh [--keep]
#
# Uses build/dos/VESTRIK.COM and build/host/bin/vestrik-setup (runs `make dos`
# or `make programs` first when they are missing). The installation goes to
# build/dosbox-demo/C, which DOSBox mounts as drive C:; it is written anew
# at every start unless --keep is given (then a lockout cut short by closing
# the window runs again at the next start). The demo password is "vestrik";
# three wrong passwords run a one-minute lockout and end with the restart,
# which closes DOSBox ("Reboot requested"). After a granted access DOSBox
# stays at its prompt: VESTRIK starts the lock again, EXIT closes the window.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
dos="${VESTRIK_DOS_DIR:-$root/build/dos}"      # other build directories can be given
bin="${VESTRIK_HOST_BIN:-$root/build/host/bin}"
demo="$root/build/dosbox-demo"
keep=no
for a in "$@"; do
    case "$a" in
    --keep) keep=yes ;;
    *) echo "usage: $0 [--keep]" >&2; exit 2 ;;
    esac
done
command -v dosbox >/dev/null || { echo "dosbox is not installed (Debian package dosbox)" >&2; exit 1; }
[ -f "$dos/VESTRIK.COM" ] || make -C "$root" dos
[ -x "$bin/vestrik-setup" ] || make -C "$root" programs
[ -f "$dos/VESTRIK.COM" ] && [ -x "$bin/vestrik-setup" ] || { echo "VESTRIK.COM or vestrik-setup is not built" >&2; exit 1; }

mkdir -p "$demo/C"
cp "$dos/VESTRIK.COM" "$demo/C/VESTRIK.COM"
if [ "$keep" = no ] || [ ! -f "$demo/C/Vestrik.001" ]; then
    rm -f "$demo/C/Vestrik.00"? "$demo/C/VESTRIK.00"? "$demo/C/Logbuch.log" "$demo/C/LOGBUCH.LOG"
    printf 'vestrik\n' | "$bin/vestrik-setup" --dir "$demo/C" --password-stdin \
        --attempts 3 --review always --echo asterisk --lockout 1 >/dev/null
fi
cat > "$demo/dosbox.conf" <<CONF
[sdl]
fullscreen=false
output=surface
autolock=false
[dosbox]
machine=svga_s3
memsize=4
[cpu]
core=normal
cycles=auto
[mixer]
nosound=false
[autoexec]
@echo off
mount c "$demo/C"
c:
cls
CONF
# The German lines in code page 437, as DOSBox shows them (\341 is ß).
printf '%b\n' 'echo Vestrik-Demo: das Pa\0341wort ist "vestrik".' VESTRIK \
    'echo VESTRIK startet die Sperre erneut, EXIT schlie\0341t DOSBox.' >> "$demo/dosbox.conf"
echo "Demo installation in $demo/C; the password is: vestrik"
cd "$demo"
exec dosbox -conf "$demo/dosbox.conf"
