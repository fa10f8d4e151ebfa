#!/bin/sh
# Installs the two host programs and their manual pages (make install):
#   $DESTDIR$PREFIX/bin/vestrik, vestrik-setup
#   $DESTDIR$PREFIX/share/man/man1/vestrik.1, vestrik-setup.1
# PREFIX defaults to /usr/local; DESTDIR (empty by default) stages the
# installation for a package. The manual pages get the version of
# src/base/version.h and the date of the last commit.
#   tools/install.sh [HOST-BIN-DIRECTORY]     (default build/host/bin)
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$root/build/host/bin}
prefix=${PREFIX:-/usr/local}
destdir=${DESTDIR:-}
for program in vestrik vestrik-setup; do
    if [ ! -x "$bin/$program" ]; then
        echo "make install: $bin/$program is missing (make programs builds it)" >&2
        exit 1
    fi
done
version=$(sed -n 's/^#define VESTRIK_VERSION "\(.*\)"$/\1/p' "$root/src/base/version.h")
date=$(git -C "$root" log -1 --format=%cs 2>/dev/null || date +%Y-%m-%d)
install -d "$destdir$prefix/bin" "$destdir$prefix/share/man/man1"
install -m 755 "$bin/vestrik" "$bin/vestrik-setup" "$destdir$prefix/bin/"
for page in vestrik.1 vestrik-setup.1; do
    sed -e "s/@VERSION@/$version/g" -e "s/@DATE@/$date/g" "$root/docs/man/$page" > "$destdir$prefix/share/man/man1/$page.tmp"
    chmod 644 "$destdir$prefix/share/man/man1/$page.tmp"
    mv "$destdir$prefix/share/man/man1/$page.tmp" "$destdir$prefix/share/man/man1/$page"
done
echo "Installed in $destdir$prefix: bin/vestrik, bin/vestrik-setup, share/man/man1/vestrik.1, vestrik-setup.1"
