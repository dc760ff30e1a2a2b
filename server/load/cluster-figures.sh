#!/usr/bin/env bash
# Measures the cluster against one node on SQLite, in the same run: the same relay load
# (ROOMS two-player rooms, a move each way every 0.5 s) first on a single SQLite node (the
# baseline), then on 1, 2 and 4 nodes sharing PostgreSQL and Redis (scripts/cluster.sh), with
# every other room's players on two different nodes. Prints one JSON line per run (CPU and
# peak memory of every node, Redis and PostgreSQL with its backends) and a summary of
# relayed messages per second and relay latency as ratios to the baseline. One process may
# hold only so many sockets (about 9,000 rooms here), so the baseline and any run of too few
# nodes for ROOMS use BASE-ROOMS rooms instead (default: ROOMS up to 9,000); the summary
# says how many rooms each line had.
# Usage: bash server/load/cluster-figures.sh [ROOMS] [SECONDS] [NODE-COUNTS] [BASE-ROOMS]
# (from the checkout, after building build/quenlit-server and build/quenlit-load);
# env SETTINGS="NAME=VALUE ..." sets server settings on every node and the baseline.
set -euo pipefail
cd "$(dirname "$0")/../.."
rooms="${1:-4000}"
seconds="${2:-10}"
counts="${3:-1 2 4}"
base_rooms="${4:-$(( rooms < 9000 ? rooms : 9000 ))}"
procs_for() { echo $(( $1 > 4000 ? 3 : 1 )); }
ramp_for() { echo $(( $1 / 150 + 10 )); }
load=build/quenlit-load
limits=(--set pwhash=min --set log=off --set rate_per_s=1000 --set rate_burst=1000)
# SETTINGS="threads=4 ..." adds server settings to every node, the baseline's included.
for kv in ${SETTINGS:-}; do limits+=(--set "$kv"); done
out="$(mktemp -d)"
chmod 711 "$out"  # the database and Redis run as their own users inside it

port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

echo "== baseline: one node on SQLite, $base_rooms rooms" >&2
port=18123
while ! port_free $port; do port=$((port + 1)); done
build/quenlit-server --listen 127.0.0.1:$port --data "$out/sqlite" "${limits[@]}" 2>>"$out/sqlite.log" &
pid=$!
for _ in $(seq 100); do port_free $port || break; sleep 0.05; done
cut -d' ' -f1-3 /proc/loadavg > "$out/baseline.load"
"$load" --port $port --mode relay --rooms "$base_rooms" --procs "$(procs_for "$base_rooms")" --threads 3 --seconds "$seconds" \
  --ramp-seconds "$(ramp_for "$base_rooms")" --watch node1=$pid | tee "$out/baseline.json"
kill -TERM $pid; wait $pid || true

for n in $counts; do
  r=$(( n * base_rooms < rooms ? n * base_rooms : rooms ))
  echo "== cluster: $n node(s) on PostgreSQL and Redis, $r rooms" >&2
  line="$(bash scripts/cluster.sh up --nodes "$n" --dir "$out/c$n" -- "${limits[@]}")"
  ports="$(echo "$line" | grep -o '127.0.0.1:[0-9]*"' | sed -n 's/127.0.0.1:\([0-9]*\)"/\1/p' | head -n "$n" | paste -sd,)"
  watch=()
  for i in $(seq "$n"); do watch+=(--watch "node$i=$(cat "$out/c$n/node-$i.pid")"); done
  watch+=(--watch "redis=$(cat "$out/c$n/redis/redis.pid")" --watch "postgres=$(head -1 "$out/c$n/pg/db/postmaster.pid")")
  cut -d' ' -f1-3 /proc/loadavg > "$out/c$n.load"
  "$load" --ports "$ports" --mode relay --rooms "$r" --procs "$(procs_for "$r")" --threads 3 --seconds "$seconds" \
    --ramp-seconds "$(ramp_for "$r")" "${watch[@]}" | tee "$out/c$n.json"
  bash scripts/cluster.sh down --dir "$out/c$n"
done

python3 - "$out" $counts <<'PY'
import json, sys
out, counts = sys.argv[1], sys.argv[2:]
base = json.load(open(f"{out}/baseline.json"))
def cores(r): return sum(p["cpu_cores"] for p in r.get("processes", {}).values())
def load(name): return open(f"{out}/{name}.load").read().strip()
print(f"baseline (1 node, SQLite, {base['clients'] // 2} rooms, load average {load('baseline')}): {base['per_second']:.0f} msg/s, "
      f"p99 {base['latency_us']['p99']:.0f} us, {cores(base):.2f} cores")
for n in counts:
    r = json.load(open(f"{out}/c{n}.json"))
    line = (f"{n} node(s), PostgreSQL+Redis, {r['clients'] // 2} rooms, load average {load(f'c{n}')}: {r['per_second']:.0f} msg/s "
            f"({r['per_second'] / base['per_second']:.2f}x baseline), failed {r['failed']}, "
            f"p99 {r['latency_us']['p99']:.0f} us ({r['latency_us']['p99'] / max(1, base['latency_us']['p99']):.2f}x), "
            f"{cores(r):.2f} cores ({cores(r) / max(1e-9, cores(base)):.2f}x), load program {r.get('load_cpu_cores', 0):.2f} cores "
            f"(busiest thread {r.get('load_busiest_thread', 0):.2f})")
    if "cross_node_latency_us" in r:
        line += (f"; same-node p50/p99/p99.9 {r['same_node_latency_us']['p50']:.0f}/{r['same_node_latency_us']['p99']:.0f}/"
                 f"{r['same_node_latency_us']['p999']:.0f} us, cross-node {r['cross_node_latency_us']['p50']:.0f}/"
                 f"{r['cross_node_latency_us']['p99']:.0f}/{r['cross_node_latency_us']['p999']:.0f} us")
    print(line)
PY
rm -rf "$out"
