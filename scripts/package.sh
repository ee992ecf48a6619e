#!/usr/bin/env bash
# Builds the release artefacts with CPack and puts them in one folder:
#   morwick_<version>_amd64.deb                the Qt app, the filter, desktop entry,
#                                              icons, manual pages (Debian 12 and the like)
#   morwick-<version>-windows-x86_64.zip       morwick.exe, morwick-fix.exe, README.txt
# Installs the build tools it needs on Debian or Ubuntu first.
#
#   scripts/package.sh [--out DIR]     DIR defaults to build/packages
#
# Builds in build/pkg-release and build/pkg-mingw, configured afresh each time
# so that nothing cached from an earlier configuration reaches a package.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

out="$root/build/packages"
while (($#)); do
  case "$1" in
    --out)
      [[ $# -ge 2 ]] || { echo "--out needs a folder" >&2; exit 64; }
      out=$(realpath -m "$2"); shift 2 ;;
    -h|--help) sed -n '2,11p' "${BASH_SOURCE[0]}"; exit 0 ;;
    *) echo "unknown argument: $1" >&2; exit 64 ;;
  esac
done

# CPack's Debian generator asks dpkg-shlibdeps for the dependencies and
# `file` for which installed files are programs.
packages=(cmake ninja-build g++ qt6-base-dev libgl-dev dpkg-dev file g++-mingw-w64-x86-64-posix)
scripts/ensure-packages.sh "${packages[@]}"

release="$root/build/pkg-release"
mingw="$root/build/pkg-mingw"
jobs=$(nproc)

echo "== Debian package"
cmake --fresh -S . -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORWICK_BUILD_TESTS=OFF >/dev/null
cmake --build "$release" -j "$jobs"
rm -f "$release"/morwick_*.deb
(cd "$release" && cpack -G DEB >/dev/null)

echo "== Windows zip"
# The same configuration as the Wine DPI test uses, which builds its test
# programs here too; the zip takes only the two programs.
cmake --fresh -S . -B "$mingw" -G Ninja --toolchain "$root/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$mingw" -j "$jobs" --target morwick morwick-fix
rm -f "$mingw"/morwick-*.zip
(cd "$mingw" && cpack -G ZIP >/dev/null)

mkdir -p "$out"
rm -f "$out"/morwick_*_amd64.deb "$out"/morwick-*-windows-x86_64.zip
cp "$release"/morwick_*_amd64.deb "$mingw"/morwick-*-windows-x86_64.zip "$out/"
ls -l "$out"/morwick_*_amd64.deb "$out"/morwick-*-windows-x86_64.zip
