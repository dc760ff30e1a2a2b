#!/usr/bin/env bash
# Builds every fuzz target with clang (build-fuzz/) and runs each one for SECONDS seconds
# (default 30) on its seeds in fuzz/corpus/<name>/, all at once. Fails on any crash, leak,
# sanitizer report or slow input; the input that did it is kept in build-fuzz/artifacts/.
# Inputs found along the way go to build-fuzz/corpus/<name>/, never into the checkout.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
dir=build-fuzz

echo "== $dir: configure and build"
CXX=clang++ cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENLIT_FUZZ=ON -DQUENLIT_BENCH=OFF >/dev/null
mapfile -t names < "$dir/fuzz-targets.txt"
if [ ${#names[@]} -eq 0 ]; then
  echo "fuzz: no targets in fuzz/" >&2
  exit 1
fi
cmake --build "$dir" -j"$(nproc)" --target "${names[@]/#/quenlit_fuzz_}"

echo "== $dir: ${names[*]} for ${seconds}s each"
mkdir -p "$dir/artifacts"
pids=()
for name in "${names[@]}"; do
  if [ ! -d "fuzz/corpus/$name" ]; then
    echo "fuzz: $name has no seeds in fuzz/corpus/$name/" >&2
    exit 1
  fi
  rm -rf "$dir/corpus/$name" && mkdir -p "$dir/corpus/$name"
  # A slow input fails the run as a hang would: -timeout is per input.
  "$dir/quenlit_fuzz_$name" -max_total_time="$seconds" -timeout=20 -print_final_stats=1 \
    -artifact_prefix="$dir/artifacts/$name-" "$dir/corpus/$name" "fuzz/corpus/$name" \
    >"$dir/$name.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!names[@]}"; do
  name="${names[$i]}"
  if wait "${pids[$i]}"; then
    echo "fuzz: $name ok, $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$dir/$name.log" | grep -o '[0-9]*$') runs"
  else
    failed=1
    echo "fuzz: $name FAILED (log $dir/$name.log):" >&2
    tail -n 60 "$dir/$name.log" >&2
  fi
done
exit "$failed"
