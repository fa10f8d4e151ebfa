#!/bin/sh
# Installs the two host programs, their manual pages and the licence
# (make install, make install-strip), or removes them again (make uninstall),
# in GNU's installation directories:
#   $DESTDIR$bindir/vestrik, vestrik-setup, vestrik-install
#   $DESTDIR$mandir/de/man1/vestrik.1, vestrik-setup.1, vestrik-install.1   the German pages (docs/man)
#   $DESTDIR$mandir/man1/vestrik.1, vestrik-setup.1, vestrik-install.1      the English ones (docs/man/en)
#   $DESTDIR$docdir/LICENSE
# The directories come from the environment, as the Makefile passes them:
# prefix (PREFIX is the same, for those used to it; default /usr/local),
# bindir ($prefix/bin), mandir ($prefix/share/man), docdir
# ($prefix/share/doc/vestrik); DESTDIR (empty by default) stages the
# installation for a package. `man vestrik` finds the English page, `man -L
# de vestrik` and a German locale the German one. The manual pages get the
# version of src/base/version.h and the date of the last commit. --strip
# installs the programs without their symbols and debugging information;
# --uninstall removes exactly these files (and $docdir when it is left
# empty), whatever else the folders hold, says which, or that none was
# there, and needs no build.
#   tools/install.sh [--strip | --uninstall] [HOST-BIN-DIRECTORY]   (default build/host/bin)
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
mode=install
case ${1:-} in
--strip | --uninstall) mode=${1#--}; shift ;;
esac
bin=${1:-$root/build/host/bin}
programs="vestrik vestrik-setup vestrik-install"
prefix=${prefix:-${PREFIX:-/usr/local}}
bindir=${bindir:-$prefix/bin}
mandir=${mandir:-$prefix/share/man}
docdir=${docdir:-$prefix/share/doc/vestrik}
destdir=${DESTDIR:-}
germandir=$destdir$mandir/de/man1
englishdir=$destdir$mandir/man1

# Every file this script installs, one a line.
installed_files() {
    for program in $programs; do echo "$destdir$bindir/$program"; done
    for program in $programs; do echo "$germandir/$program.1"; done
    for program in $programs; do echo "$englishdir/$program.1"; done
    echo "$destdir$docdir/LICENSE"
}

if [ "$mode" = uninstall ]; then
    removed=$(installed_files | while IFS= read -r file; do
        if [ -e "$file" ] || [ -L "$file" ]; then
            rm -f "$file"
            echo "  $file"
        fi
    done)
    if [ -d "$destdir$docdir" ]; then rmdir "$destdir$docdir" 2>/dev/null || true; fi
    if [ -z "$removed" ]; then
        echo "Nothing of Vestrik is installed there: none of its files is in $destdir$bindir," \
            "$destdir$mandir/man1, $destdir$mandir/de/man1 or $destdir$docdir; nothing removed."
    else
        echo "Removed:"
        echo "$removed"
    fi
    exit 0
fi

for program in $programs; do
    if [ ! -x "$bin/$program" ]; then
        echo "make $mode: $bin/$program is missing (make programs builds it)" >&2
        exit 1
    fi
done
strip=
if [ "$mode" = strip ]; then strip=-s; fi
version=$(sed -n 's/^#define VESTRIK_VERSION "\(.*\)"$/\1/p' "$root/src/base/version.h")
date=$(git -C "$root" log -1 --format=%cs 2>/dev/null || date +%Y-%m-%d)
# A manual page with the version and the date filled in, mode 644.
install_page() {
    sed -e "s/@VERSION@/$version/g" -e "s/@DATE@/$date/g" "$1" > "$2.tmp"
    chmod 644 "$2.tmp"
    mv "$2.tmp" "$2"
}
install -d "$destdir$bindir" "$germandir" "$englishdir" "$destdir$docdir"
for program in $programs; do
    install $strip -m 755 "$bin/$program" "$destdir$bindir/$program"
    install_page "$root/docs/man/$program.1" "$germandir/$program.1"
    install_page "$root/docs/man/en/$program.1" "$englishdir/$program.1"
done
install -m 644 "$root/LICENSE" "$destdir$docdir/LICENSE"
echo "Installed:"
installed_files | sed 's/^/  /'
