#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: an optimised build and
# one under AddressSanitizer + UndefinedBehaviorSanitizer (QUENLIT_CI_TSAN=1 adds a third,
# under ThreadSanitizer: the platform stand-ins and the server run I/O threads); last, every
# fuzz target runs for 30 s (scripts/fuzz.sh). The benchmarks are built (so they keep
# compiling) but not run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
jobs="$(nproc)"

# Each stage says how long it took, to keep an eye on the CI budget.
stage() {
  local name="$1" start=$SECONDS; shift
  "$@"
  echo "== $name: $((SECONDS - start)) s"
}

# run DIR PREFIX CMAKE-ARGS...: PREFIX (may be empty) is put before ctest.
run() {
  local dir="$1" prefix="$2"; shift 2
  echo "== $dir: configure and build"
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  echo "== $dir: tests"
  (cd "$dir" && $prefix ctest --output-on-failure -j"$jobs" --timeout 300)
}

# gcc 12's ThreadSanitizer cannot lay out its shadow memory under the address randomisation
# of newer kernels (vm.mmap_rnd_bits above 28); there it runs with randomisation off.
tsan_prefix() {
  local probe ok=1
  probe="$(mktemp -d)"
  echo 'int main() { return 0; }' > "$probe/p.cpp"
  g++ -fsanitize=thread "$probe/p.cpp" -o "$probe/p"
  if "$probe/p" 2>/dev/null; then
    :
  elif setarch "$(uname -m)" -R "$probe/p" 2>/dev/null; then
    echo "setarch $(uname -m) -R"
  else
    ok=0
  fi
  rm -rf "$probe"
  if [ "$ok" -eq 0 ]; then
    echo "ThreadSanitizer cannot start on this machine" >&2
    return 1
  fi
}

# The cluster parts (PostgreSQL, Redis) are required here: CI never skips them.
stage "optimised build" run build "" -DCMAKE_BUILD_TYPE=Release -DQUENLIT_REQUIRE_CLUSTER=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  stage "AddressSanitizer build" \
  run build-asan "" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENLIT_SANITIZE=ON -DQUENLIT_BENCH=OFF -DQUENLIT_REQUIRE_CLUSTER=ON
if [ "${QUENLIT_CI_TSAN:-0}" = 1 ]; then
  prefix="$(tsan_prefix)"
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    stage "ThreadSanitizer build" \
    run build-tsan "$prefix" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENLIT_TSAN=ON -DQUENLIT_BENCH=OFF -DQUENLIT_REQUIRE_CLUSTER=ON
fi
stage "fuzzing" bash scripts/fuzz.sh 30
echo "all tests passed in every build, and every fuzz target held"
