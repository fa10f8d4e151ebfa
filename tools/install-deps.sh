#!/bin/sh
# Installs the Debian packages that a part of the work needs, when some are
# missing. As root it installs them; otherwise it names them.
#   tools/install-deps.sh run      the two host programs (make run, make install)
#   tools/install-deps.sh dos      the DOS programs and the release (make dos, make dist)
#   tools/install-deps.sh floppy   the demo floppy and QEMU (make floppy, make run-dos)
#   tools/install-deps.sh test     all of these and what the tests need (make test)
set -e
run="cmake make g++ binutils"
dos="$run python3"
floppy="$dos mtools qemu-system-x86 qemu-system-gui"
test="$dos libgtest-dev libbenchmark-dev dosbox faketime clang libclang-rt-14-dev console-data qemu-system-x86 mtools syslinux-common man-db unzip"
case "${1:-test}" in
    run) packages=$run ;;
    dos) packages=$dos ;;
    floppy) packages=$floppy ;;
    test) packages=$test ;;
    *) echo "usage: $0 run|dos|floppy|test" >&2; exit 2 ;;
esac
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" = 0 ]; then
    echo "Installing:$missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq $missing >/dev/null
else
    echo "Missing Debian packages:$missing"
    echo "Install them with: sudo apt-get install$missing"
    exit 1
fi
