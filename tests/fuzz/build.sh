#!/bin/sh
# Builds the libFuzzer targets of the file readers with clang++, apart from
# the main build but from its source lists (cmake/sources.cmake, built by
# cmake/fuzz.cmake): the system code, the simulated platform and the POSIX
# files layer, instrumented for coverage, AddressSanitizer and
# UndefinedBehaviorSanitizer.
#
#   tests/fuzz/build.sh [BUILD_DIR]     (default: build/fuzz)
#
# The targets land in BUILD_DIR/bin (fuzz_password, fuzz_settings,
# fuzz_lockout, fuzz_review, fuzz_append, fuzz_start).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
out=${1:-$repo/build/fuzz}

CXX=${CXX:-clang++}
if ! command -v "$CXX" >/dev/null 2>&1; then
    echo "build.sh: $CXX not found (Debian package clang)" >&2
    exit 2
fi

cmake -S "$repo" -B "$out" -DVESTRIK_FUZZ=ON -DCMAKE_CXX_COMPILER="$CXX" >/dev/null
cmake --build "$out" -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
echo "fuzz targets in $out/bin"
