#!/usr/bin/env bash
# Measures quenlit-server on this machine: the relay against a same-run echo baseline,
# durable writes per second, and a kill -9 during a write load followed by a check that
# every acknowledged write was kept. Usage: bash server/load/figures.sh [ROOMS] [SECONDS]
# (from the checkout, after building build/quenlit-server and build/quenlit-load).
set -euo pipefail
cd "$(dirname "$0")/../.."
rooms="${1:-9000}"
seconds="${2:-20}"
procs=$(( rooms > 4000 ? 3 : 1 ))
port=18123
data="$(mktemp -d)"
server=build/quenlit-server
load=build/quenlit-load
# Accounts for the load players are made with the cheapest hash: the relay never hashes.
start_server() {
  "$server" --listen 127.0.0.1:$port --data "$data" --set pwhash=min --set log=off \
    --set rate_per_s=1000 --set rate_burst=1000 2>>"$data/server.log" &
  pid=$!
  for _ in $(seq 100); do (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null && return; sleep 0.05; done
  echo "server did not start" >&2; exit 1
}
stop_server() { kill -TERM "$pid"; wait "$pid" || true; }
# Enough time to connect everyone (and, for the relay, to make accounts and pair them).
ramp=$(( rooms / 150 + 10 ))

start_server
echo "== echo baseline: $rooms x 2 clients, a message every 0.5 s"
"$load" --port $port --mode echo --rooms "$rooms" --procs $procs --threads 3 --seconds "$seconds" --ramp-seconds $ramp --server-pid $pid
echo "== relay: $rooms two-player rooms, a move each way every 0.5 s"
"$load" --port $port --mode relay --rooms "$rooms" --procs $procs --threads 3 --seconds "$seconds" --ramp-seconds $ramp --server-pid $pid
stop_server

start_server
echo "== durable writes: leaderboard submits over WebSocket, 64 clients in a closed loop"
"$load" --port $port --mode writes --writes ws --clients 64 --threads 2 --seconds 10 --ramp-seconds 2 --server-pid $pid
echo "== durable writes: error reports over HTTP, 64 clients in a closed loop, kill -9 after 5 s"
"$load" --port $port --mode writes --writes http --clients 64 --threads 2 --seconds 8 --ramp-seconds 1 \
  --acked "$data/acked.json" --server-pid $pid &
loader=$!
sleep 6
kill -9 "$pid"
wait "$loader" || true
wait "$pid" 2>/dev/null || true
echo "== after kill -9: every acknowledged report is stored"
"$server" report errors --data "$data" | "$load" --mode verify --acked "$data/acked.json"
rm -rf "$data"
