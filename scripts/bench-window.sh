#!/usr/bin/env bash
# Measures the windowed game under a virtual X server against the least a windowed SDL2
# program does (quenlit-minimal-window, built from bench/minimal: the same window and
# renderer, cleared and presented), and prints each figure as a ratio to it:
#   start to first frame and exit  wall time of a run of one frame
#   painted frame                  CPU per frame of a 15x15 game painted every frame
#                                  (--always-paint) against a clear + present
#   idle frame                     CPU per frame of a 15x15 game waiting for a move
#                                  against an idle loop (events polled, nothing drawn),
#                                  in the steady state: the median second of CPU from the
#                                  fifth second to the last but one, over 60 frames
#   peak RSS                       of the painted run
# Painted per-frame CPU is (CPU(FRAMES) - CPU(1)) / (FRAMES - 1), so start-up cancels out;
# an idle frame costs too little for that (the start-up's own spread is larger than all the
# idle frames of a run together), so it is read from perf's counts second by second. Every
# program is run once per round, in turn, RUNS rounds; each figure is the median.
# GAMES lists the game binaries to compare in the same run (before and after a change).
# Usage: scripts/bench-window.sh [RUNS]
#   env: BUILD_DIR=build, FRAMES=601, SIZE=15, SCREEN=1080x1920, GAMES="$BUILD_DIR/quenlit"
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"
RUNS="${1:-5}"
FRAMES="${FRAMES:-601}"
if [ "$FRAMES" -lt 421 ]; then echo "bench-window: FRAMES must be 421 or more (the idle figure takes seconds 5 to 6 at least)" >&2; exit 2; fi
SIZE="${SIZE:-15}"
SCREEN="${SCREEN:-1080x1920}"
GAMES="${GAMES:-$BUILD_DIR/quenlit}"

if [ -z "${QUENLIT_BENCH_WINDOW_INSIDE:-}" ]; then
  for tool in xvfb-run /usr/bin/time perf; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "bench-window: $tool is missing; run scripts/deps.sh (xvfb), apt-get install time linux-perf" >&2
      exit 1
    fi
  done
  # Build output is shown only when the build fails, so the table stays readable.
  build_log="$(mktemp)"
  if ! { [ -f "$BUILD_DIR/CMakeCache.txt" ] || cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release; } >"$build_log" 2>&1 ||
     ! cmake --build "$BUILD_DIR" -j4 --target quenlit quenlit-minimal-window >>"$build_log" 2>&1; then
    cat "$build_log" >&2
    rm -f "$build_log"
    exit 1
  fi
  rm -f "$build_log"
  # One X server for every run, so its start-up is in no figure.
  export QUENLIT_BENCH_WINDOW_INSIDE=1
  exec xvfb-run -a -s "-screen 0 ${SCREEN}x24" bash "$0" "$@"
fi

minimal="$BUILD_DIR/quenlit-minimal-window"
read -r -a games <<<"$GAMES"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/xdg"
export SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR="$work/xdg"

# One run: appends "wall_ms cpu_ms rss_kb" to the file $1. CPU is perf's task clock (all
# threads, microsecond resolution); preferences go to a scratch file, never the user's own.
# With PER_SECOND=1 it appends the run's median CPU ms per second of the steady state instead.
once() {
  local into="$1" t0 t1 interval=()
  shift
  [ "${PER_SECOND:-0}" = 1 ] && interval=(-I 1000)
  rm -f "$work/prefs.txt"
  t0=$(date +%s%N)
  if ! /usr/bin/time -f '%M' -o "$work/rss.txt" perf stat "${interval[@]}" -x, -e task-clock -o "$work/cpu.txt" "$@" >"$work/out.txt" 2>"$work/err.txt"; then
    echo "bench-window: '$*' failed:" >&2
    cat "$work/err.txt" >&2
    exit 1
  fi
  t1=$(date +%s%N)
  if [ -s "$work/err.txt" ] && [ ! -f "$work/err-shown" ]; then
    echo "bench-window: '$1' wrote to stderr (shown once):" >&2
    cat "$work/err.txt" >&2
    touch "$work/err-shown"
  fi
  local cpu rss
  if [ "${PER_SECOND:-0}" = 1 ]; then
    # Lines are "time,count,unit,event,...": the seconds from the fifth to the last whole one.
    awk -F, -v last="$(( FRAMES / 60 - 1 ))" '/task-clock/ && $1 > 4 && $1 < last + 1 { print $2 }' "$work/cpu.txt" |
      sort -g | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)]; else print "" }' >>"$into"
    return
  fi
  cpu=$(awk -F, '/task-clock/ { print $1 }' "$work/cpu.txt")
  rss=$(tail -n 1 "$work/rss.txt")
  echo "$(( (t1 - t0) / 1000 )) $cpu $rss" >>"$into"
}

game_args() { echo "--prefs $work/prefs.txt --screen $SCREEN --size $SIZE"; }

names=(minimal)
for ((g = 0; g < ${#games[@]}; ++g)); do names+=("game$g"); done

# Interleaved rounds: every program once per round, so a busy spell hits them all alike.
for ((r = 0; r < RUNS; ++r)); do
  once "$work/minimal.start" "$minimal" --screen "$SCREEN" --frames 1
  once "$work/minimal.paint" "$minimal" --screen "$SCREEN" --frames "$FRAMES"
  PER_SECOND=1 once "$work/minimal.idle" "$minimal" --screen "$SCREEN" --frames "$FRAMES" --idle
  for ((g = 0; g < ${#games[@]}; ++g)); do
    # shellcheck disable=SC2046
    once "$work/game$g.start" "${games[$g]}" $(game_args) --exit-after-frames 1
    # shellcheck disable=SC2046
    once "$work/game$g.paint" "${games[$g]}" $(game_args) --exit-after-frames "$FRAMES" --always-paint
    # shellcheck disable=SC2046
    PER_SECOND=1 once "$work/game$g.idle" "${games[$g]}" $(game_args) --exit-after-frames "$FRAMES"
  done
done

# median FILE FIELD
median() { cut -d' ' -f"$2" "$1" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

declare -A fig
for n in "${names[@]}"; do
  fig[$n.start]=$(awk -v w="$(median "$work/$n.start" 1)" 'BEGIN { printf "%.1f", w / 1000 }')
  fig[$n.paint]=$(awk -v a="$(median "$work/$n.paint" 2)" -v b="$(median "$work/$n.start" 2)" -v n="$FRAMES" 'BEGIN { printf "%.3f", (a - b) / (n - 1) }')
  fig[$n.idle]=$(awk -v a="$(median "$work/$n.idle" 1)" 'BEGIN { printf "%.3f", a / 60 }')
  fig[$n.rss]=$(awk -v r="$(median "$work/$n.paint" 3)" 'BEGIN { printf "%.1f", r / 1024 }')
done

echo "quenlit window benchmark: Xvfb ${SCREEN}, ${SIZE}x${SIZE} board, $RUNS interleaved rounds, medians, $FRAMES frames a run"
echo "yardstick: quenlit-minimal-window (the same window and renderer; clear + present, or an idle loop)"
for ((g = 0; g < ${#games[@]}; ++g)); do echo "game$g: ${games[$g]}"; done
header="$(printf '%-34s %10s' figure minimal)"
for ((g = 0; g < ${#games[@]}; ++g)); do header+="$(printf ' %10s %7s' "game$g" ratio)"; done
echo "$header"
for row in "start:start to first frame + exit ms" "paint:painted frame CPU ms" "idle:idle frame CPU ms" "rss:peak RSS MiB (painted run)"; do
  key="${row%%:*}"
  line="$(printf '%-34s %10s' "${row#*:}" "${fig[minimal.$key]}")"
  for ((g = 0; g < ${#games[@]}; ++g)); do
    v="${fig[game$g.$key]}"
    line+="$(awk -v v="$v" -v b="${fig[minimal.$key]}" 'BEGIN { printf " %10s %6.2fx", v, (b > 0 ? v / b : 0) }')"
  done
  echo "$line"
done
echo "CPU sums every thread (software GL renders on several); frames are paced at 60 Hz by vsync or the program's own wait."
