#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: an optimised build,
# and one under AddressSanitizer + UndefinedBehaviorSanitizer. The benchmarks are built
# (so they keep compiling) but not run here.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
jobs="$(nproc)"

run() {
  local dir="$1"; shift
  echo "== $dir: configure and build"
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  echo "== $dir: tests"
  (cd "$dir" && ctest --output-on-failure -j"$jobs" --timeout 300)
}

run build -DCMAKE_BUILD_TYPE=Release
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENLIT_SANITIZE=ON -DQUENLIT_BENCH=OFF
echo "all tests passed in both builds"
