#!/usr/bin/env bash
# Measures the windowed game under a virtual X server: start to first frame (window
# creation included), CPU time per frame and peak memory, for the default board and for
# 15x15. A run of 1 frame is compared with a run of FRAMES frames, so start-up cancels
# out of the per-frame figures; `quenlit --help` (process start, no window) is the
# baseline measured in the same run. Each figure is the median of RUNS runs.
# Usage: scripts/bench-window.sh [RUNS]   (env: BUILD_DIR=build, FRAMES=601)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"
RUNS="${1:-3}"
FRAMES="${FRAMES:-601}"

if [ -z "${QUENLIT_BENCH_WINDOW_INSIDE:-}" ]; then
  for tool in xvfb-run /usr/bin/time; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "bench-window: $tool is missing; run scripts/deps.sh (xvfb) or apt-get install time" >&2
      exit 1
    fi
  done
  # Build output is shown only when the build fails, so the table stays readable.
  build_log="$(mktemp)"
  if ! { [ -f "$BUILD_DIR/CMakeCache.txt" ] || cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release; } >"$build_log" 2>&1 ||
     ! cmake --build "$BUILD_DIR" -j"$(nproc)" --target quenlit >>"$build_log" 2>&1; then
    cat "$build_log" >&2
    rm -f "$build_log"
    exit 1
  fi
  rm -f "$build_log"
  # One X server for every run, so its start-up is in no figure.
  export QUENLIT_BENCH_WINDOW_INSIDE=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi

game="$BUILD_DIR/quenlit"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/xdg"
export SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR="$work/xdg"

# One run: prints "wall_ms cpu_ms rss_kb". Preferences go to a scratch file, never the
# user's own.
once() {
  local t0 t1
  t0=$(date +%s%N)
  if ! /usr/bin/time -v -o "$work/time.txt" "$game" --prefs "$work/prefs.txt" "$@" >"$work/out.txt" 2>"$work/err.txt"; then
    echo "bench-window: '$game $*' failed:" >&2
    cat "$work/err.txt" >&2
    exit 1
  fi
  t1=$(date +%s%N)
  if [ -s "$work/err.txt" ] && [ ! -f "$work/err-shown" ]; then
    echo "bench-window: the game wrote to stderr (shown once):" >&2
    cat "$work/err.txt" >&2
    touch "$work/err-shown"
  fi
  awk -v wall=$(( (t1 - t0) / 1000 )) -F': ' '
    /User time/ { u = $2 } /System time/ { s = $2 } /Maximum resident set size/ { r = $2 }
    END { printf "%.1f %.0f %d\n", wall / 1000, (u + s) * 1000, r }' "$work/time.txt"
}

# Median of RUNS runs, field by field.
median() {
  local i
  for ((i = 0; i < RUNS; ++i)); do once "$@"; done >"$work/runs.txt"
  local f out=""
  for f in 1 2 3; do
    out+="$(cut -d' ' -f"$f" "$work/runs.txt" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }') "
  done
  echo "$out"
}

read -r base_wall base_cpu base_rss <<<"$(median --help)"

echo "quenlit window benchmark: $RUNS runs each, median; 1 frame vs $FRAMES frames; Xvfb, SDL_AUDIODRIVER=dummy"
echo "baseline: quenlit --help  wall ${base_wall} ms  CPU ${base_cpu} ms  peak RSS $((base_rss / 1024)) MB"
printf '%-6s %14s %8s %12s %12s %15s %15s\n' board "first frame ms" "x base" "CPU/frame ms" "wall/frame ms" "RSS 1f MB" "RSS ${FRAMES}f MB"
for size in 5 15; do
  read -r w1 c1 r1 <<<"$(median --size "$size" --exit-after-frames 1)"
  read -r wn cn rn <<<"$(median --size "$size" --exit-after-frames "$FRAMES")"
  awk -v s="${size}x${size}" -v w1="$w1" -v c1="$c1" -v r1="$r1" -v wn="$wn" -v cn="$cn" -v rn="$rn" \
      -v bw="$base_wall" -v n="$FRAMES" 'BEGIN {
    printf "%-6s %14.1f %8.1f %12.3f %12.3f %15.1f %15.1f\n", s, w1, (bw > 0 ? w1 / bw : 0),
           (cn - c1) / (n - 1), (wn - w1) / (n - 1), r1 / 1024, rn / 1024 }'
done
echo "CPU/frame = (CPU(${FRAMES}) - CPU(1)) / $((FRAMES - 1)), from CPU times of 10 ms resolution; CPU sums all threads (software GL renders on several)."
echo "wall/frame near 16.7 ms: frames are paced at 60 Hz (vsync, or the game's own wait where vsync does not hold)."
