#!/usr/bin/env bash
# The build's options as a user meets them at configure time: sanitizer builds that exclude each
# other stop with a message naming both, and the headless core without tests and benchmarks
# configures and builds on a machine that has neither GoogleTest nor Google Benchmark.
#   build_options.sh SOURCE_DIR
set -euo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

for pair in "KIB_SANITIZE KIB_TSAN" "KIB_FUZZ KIB_SANITIZE" "KIB_FUZZ KIB_TSAN"; do
  set -- $pair
  if cmake -S "$source" -B "$work/$1-$2" -G Ninja -DKIB_WINDOW=OFF -D"$1"=ON -D"$2"=ON \
      >"$work/out" 2>&1; then
    fail "$1 and $2 together configured"
  fi
  tr '\n' ' ' <"$work/out" | grep -q "$1 and $2 exclude each other" ||
    fail "$1 and $2 together: no message naming both: $(cat "$work/out")"
done

# The packages' absence stood in for by CMake's own switch, so that a find of either fails.
cmake -S "$source" -B "$work/core" -G Ninja -DKIB_WINDOW=OFF -DKIB_TESTS=OFF -DKIB_BENCH=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
  >"$work/out" 2>&1 || fail "the core without tests and benchmarks: $(cat "$work/out")"
cmake --build "$work/core" --target plotter_lib viewer_lib >"$work/out" 2>&1 ||
  fail "the core without tests and benchmarks did not build: $(cat "$work/out")"
echo "build options hold"
