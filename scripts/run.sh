#!/usr/bin/env bash
# Installs what is missing, builds the game and opens it. Extra arguments go to the game
# (see `build/quenlit --help`). When the game would talk to the default endpoint on this
# machine and nothing answers there, a local quenlit-server runs for as long as the game
# does; `--no-server` skips that.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

start_server=1
args=()
custom_endpoint=0
prev=""
for a in "$@"; do
  case "$a" in
    --no-server) start_server=0; continue ;;
  esac
  case "$prev" in
    --endpoint) custom_endpoint=1 ;;
    --set) case "$a" in endpoint=*|service-url=*) custom_endpoint=1 ;; esac ;;
    --config) if [ -f "$a" ] && grep -Eq '^[[:space:]]*(endpoint|service-url)[[:space:]]*=' "$a"; then custom_endpoint=1; fi ;;
  esac
  prev="$a"
  args+=("$a")
done
[ "$custom_endpoint" -eq 1 ] && start_server=0

answers() { (exec 3<>/dev/tcp/127.0.0.1/8080) 2>/dev/null; }

targets=(quenlit)
if [ "$start_server" -eq 1 ] && ! answers; then targets+=(quenlit-server); else start_server=0; fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQUENLIT_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)" --target "${targets[@]}"

if [ "$start_server" -eq 0 ]; then
  exec build/quenlit "${args[@]+"${args[@]}"}"
fi

build/quenlit-server --listen 127.0.0.1:8080 2>>build/quenlit-server.log &
server_pid=$!
stop_server() { kill -TERM "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true; }
trap stop_server EXIT
for _ in $(seq 50); do answers && break; sleep 0.1; done
echo "run: a local quenlit-server answers on 127.0.0.1:8080 (log: build/quenlit-server.log)" >&2
status=0
build/quenlit "${args[@]+"${args[@]}"}" || status=$?
exit "$status"
