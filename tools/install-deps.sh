#!/bin/sh
# Installs the Debian packages that building and testing Vestrik need, when
# some are missing. As root it installs them; otherwise it names them.
set -e
packages="cmake make g++ binutils libgtest-dev libbenchmark-dev python3 dosbox faketime clang libclang-rt-14-dev console-data qemu-system-x86 mtools"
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
