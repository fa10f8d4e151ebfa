#!/bin/sh
# Installs the host programs, their manual pages and the licence
# (make install, make install-strip), or removes them again (make uninstall):
#   $DESTDIR$PREFIX/bin/vestrik, vestrik-setup, vestrik-install
#   $DESTDIR$PREFIX/share/man/man1/vestrik.1, vestrik-setup.1, vestrik-install.1
#   $DESTDIR$PREFIX/share/doc/vestrik/LICENSE
# PREFIX defaults to /usr/local; DESTDIR (empty by default) stages the
# installation for a package. The manual pages get the version of
# src/base/version.h and the date of the last commit. --strip installs the
# programs without their symbols and debugging information; --uninstall
# removes exactly these files (and share/doc/vestrik when it is left empty),
# whatever else the folders hold, and needs no build.
#   tools/install.sh [--strip | --uninstall] [HOST-BIN-DIRECTORY]   (default build/host/bin)
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
mode=install
case ${1:-} in
--strip | --uninstall) mode=${1#--}; shift ;;
esac
bin=${1:-$root/build/host/bin}
prefix=${PREFIX:-/usr/local}
destdir=${DESTDIR:-}
bindir=$destdir$prefix/bin
man1dir=$destdir$prefix/share/man/man1
docdir=$destdir$prefix/share/doc/vestrik

if [ "$mode" = uninstall ]; then
    rm -f "$bindir/vestrik" "$bindir/vestrik-setup" "$bindir/vestrik-install" "$man1dir/vestrik.1" \
        "$man1dir/vestrik-setup.1" "$man1dir/vestrik-install.1" "$docdir/LICENSE"
    if [ -d "$docdir" ]; then rmdir "$docdir" 2>/dev/null || true; fi
    echo "Removed from $destdir$prefix: bin/vestrik, vestrik-setup, vestrik-install, share/man/man1/vestrik.1, vestrik-setup.1, vestrik-install.1, share/doc/vestrik/LICENSE"
    exit 0
fi

for program in vestrik vestrik-setup vestrik-install; do
    if [ ! -x "$bin/$program" ]; then
        echo "make $mode: $bin/$program is missing (make programs builds it)" >&2
        exit 1
    fi
done
strip=
if [ "$mode" = strip ]; then strip=-s; fi
version=$(sed -n 's/^#define VESTRIK_VERSION "\(.*\)"$/\1/p' "$root/src/base/version.h")
date=$(git -C "$root" log -1 --format=%cs 2>/dev/null || date +%Y-%m-%d)
install -d "$bindir" "$man1dir" "$docdir"
install $strip -m 755 "$bin/vestrik" "$bin/vestrik-setup" "$bin/vestrik-install" "$bindir/"
for page in vestrik.1 vestrik-setup.1 vestrik-install.1; do
    sed -e "s/@VERSION@/$version/g" -e "s/@DATE@/$date/g" "$root/docs/man/$page" > "$man1dir/$page.tmp"
    chmod 644 "$man1dir/$page.tmp"
    mv "$man1dir/$page.tmp" "$man1dir/$page"
done
install -m 644 "$root/LICENSE" "$docdir/LICENSE"
echo "Installed in $destdir$prefix: bin/vestrik, vestrik-setup, vestrik-install, share/man/man1/vestrik.1, vestrik-setup.1, vestrik-install.1, share/doc/vestrik/LICENSE"
