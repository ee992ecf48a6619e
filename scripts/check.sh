#!/usr/bin/env bash
# Builds everything and runs every test: the native build with the Qt app,
# the same tests under AddressSanitizer and UndefinedBehaviorSanitizer, the
# engine tests with the portable byte scans, two minutes of fuzzing, a
# short benchmark run, the Windows build under Wine (also at 144 DPI), and
# the release packages installed and used as a user would (the Debian
# package is removed again). Installs what is missing on Debian or Ubuntu
# first.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

packages=(
  cmake ninja-build g++ pkg-config clang libclang-rt-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev qt6-qpa-plugins fonts-dejavu-core
  xvfb xauth x11-utils xdotool xclip imagemagick
  g++-mingw-w64-x86-64-posix wine wine64 fonts-wine
  libxrender1 libxrandr2 libxi6 libxcursor1 libxfixes3 libxinerama1 libxcomposite1
)

scripts/ensure-packages.sh "${packages[@]}"

jobs=$(nproc)

echo "== native build and tests"
cmake --preset dev
cmake --build --preset dev -j "$jobs"
ctest --preset dev -j "$jobs"

echo "== the filter alone, configured as on a machine without Qt 6"
cmake -S . -B build/no-qt -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORWICK_BUILD_TESTS=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON | grep -F "Qt 6 Widgets not found"
cmake --build build/no-qt -j "$jobs" --target morwick-fix
echo "SELECT a FROM t WHERE id = 1" | build/no-qt/cli/morwick-fix

echo "== the same under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset asan
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"

echo "== the engine tests with the portable byte scans, as built without SSE2"
cmake --preset portable
cmake --build build/portable -j "$jobs" --target morwick_engine_tests
ctest --test-dir build/portable -j "$jobs" -R '^engine\.'

echo "== fuzzing whole repairs with libFuzzer under the same sanitizers (about 2 minutes)"
tests/fuzz/run_fuzz.sh build/fuzz 120 100000

echo "== benchmarks (a short run to show they work)"
# The sizes stop at 64 KB here; the full range, up to 8 MB, is for
# measuring in a release build.
build/dev/bench/morwick_bench --benchmark_min_time=0.01 --benchmark_filter='Typical|Quotes|/(1024|8192|65536)$'

echo "== Windows build under Wine"
scripts/wine-tests.sh

echo "== the Windows window at 144 DPI under Wine, against its sizes at 96 above"
scripts/wine-tests.sh --dpi 144 -- -R HighDpi

echo "== release packages: built, installed, used and removed again"
scripts/package-tests.sh

echo "== the Qt app at a device pixel ratio of 2"
scripts/qt-scale-check.sh
