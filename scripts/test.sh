#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: an optimised build and
# one under AddressSanitizer + UndefinedBehaviorSanitizer; then, under ThreadSanitizer, the
# tests of the code that runs threads (QUENLIT_CI_TSAN=0 skips that stage); last, every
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
# Under ThreadSanitizer only the tests whose code runs threads: the server, the platform
# stand-ins' I/O threads (Bluetooth and Wi-Fi Direct links, the rendezvous folders, the Java
# bridge's callback queue), the games-service client, the message layer over them, the
# journal, the web requests against a test server and two real game processes. The rest is
# single-threaded frame code, already run twice above; under this sanitizer it would only
# add minutes.
tsan_game_tests='^(BluetoothLocal|BluetoothPlugin|BluetoothSimulatedRadio|WifiP2pLocal|GamesService|JavaBridge|RecordText'
tsan_game_tests+='|MultiplayerCommunicationTest|MessageLayerFaultTest|LayerLinkTest|Journal|ErrorReportTest|FeedbackTest'
tsan_game_tests+='|ConnectivityTest|SettingsRadios|TwoProcess)'
tsan_stage() {
  local prefix
  prefix="$(tsan_prefix)"
  echo "== build-tsan: configure and build"
  cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENLIT_TSAN=ON -DQUENLIT_BENCH=OFF \
    -DQUENLIT_REQUIRE_CLUSTER=ON >/dev/null
  cmake --build build-tsan -j"$jobs"
  echo "== build-tsan: tests"
  (cd build-tsan && $prefix ctest --output-on-failure -j"$jobs" --timeout 300 -L server &&
    $prefix ctest --output-on-failure -j"$jobs" --timeout 300 -R "$tsan_game_tests")
}
if [ "${QUENLIT_CI_TSAN:-1}" = 1 ]; then
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 stage "ThreadSanitizer build" tsan_stage
fi
stage "fuzzing" bash scripts/fuzz.sh 30
echo "all tests passed in every build, and every fuzz target held"
