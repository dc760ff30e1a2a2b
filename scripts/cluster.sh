#!/usr/bin/env bash
# A quenlit-server cluster on this machine, from Debian's packages:
#   bash scripts/cluster.sh up [--nodes N] [--dir DIR] [-- SERVER-ARGS...]
#   bash scripts/cluster.sh down --dir DIR
# `up` starts in DIR (a new temporary folder by default) a PostgreSQL cluster and a Redis
# server, both listening on 127.0.0.1 only and, when run as root, running as the packages'
# unprivileged users (postgres, redis), then N server nodes (2 by default) on free ports, and
# prints one JSON line: {"nodes":["http://127.0.0.1:P1",...],"postgres":"...","redis":"...","dir":"..."}.
# The database password is random and kept only in DIR/pgpass (mode 0600), which the nodes
# read through PGPASSFILE; it never appears on a command line or in a log. `down` stops what
# `up` started there (by the process ids it wrote down) and keeps the data; rm -rf DIR after.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

die() { echo "cluster: $*" >&2; exit 1; }

cmd="${1:-}"
[ $# -gt 0 ] && shift
nodes=2
dir=""
extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    --nodes) nodes="$2"; shift 2 ;;
    --dir) dir="$2"; shift 2 ;;
    --) shift; extra=("$@"); break ;;
    *) die "unknown argument $1 (see the first lines of scripts/cluster.sh)" ;;
  esac
done

# Runs a command as the daemon's own user when we are root.
as() {
  local user="$1"; shift
  if [ "$(id -u)" -eq 0 ]; then runuser -u "$user" -- "$@"; else "$@"; fi
}

listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# A port nothing listens on, and that this run has not handed out already; below the range
# the kernel hands out to outgoing connections, which a busy load run can fill.
taken=" "
free_port() {
  local p low
  low="$(cut -f1 /proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || echo 32768)"
  [ "$low" -gt 12000 ] || low=32768
  for _ in $(seq 200); do
    p=$(( 10000 + RANDOM % (low - 10000) ))
    if [[ "$taken" != *" $p "* ]] && ! listening "$p"; then taken+="$p "; echo "$p"; return; fi
  done
  die "no free port found"
}

wait_port() {
  for _ in $(seq 200); do listening "$1" && return 0; sleep 0.05; done
  return 1
}

down() {
  [ -n "$dir" ] || die "down needs --dir DIR"
  [ -f "$dir/cluster.env" ] || die "$dir holds no cluster"
  # shellcheck disable=SC1091
  . "$dir/cluster.env"
  for f in "$dir"/node-*.pid; do
    [ -f "$f" ] || continue
    pid="$(cat "$f")"
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    kill -KILL "$pid" 2>/dev/null || true
    rm -f "$f"
  done
  if [ -f "$dir/redis/redis.pid" ]; then
    pid="$(cat "$dir/redis/redis.pid")"
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  fi
  as postgres "$PG_BIN/pg_ctl" -D "$dir/pg/db" -m fast -w stop >/dev/null 2>&1 || true
  echo "cluster: stopped what ran in $dir (data kept)" >&2
}

up() {
  bash scripts/deps.sh
  [ "$nodes" -ge 1 ] 2>/dev/null || die "--nodes wants a number of at least 1"
  if [ ! -x build/quenlit-server ]; then
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQUENLIT_BENCH=OFF -DQUENLIT_REQUIRE_CLUSTER=ON >/dev/null
    cmake --build build -j"$(nproc)" --target quenlit-server >&2
  fi
  [ -n "$dir" ] || dir="$(mktemp -d /tmp/quenlit-cluster-XXXXXX)"
  mkdir -p "$dir"
  dir="$(cd "$dir" && pwd)"
  [ -f "$dir/cluster.env" ] && die "$dir holds a cluster already (cluster.sh down --dir $dir, or another folder)"
  PG_BIN="$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)"
  [ -x "$PG_BIN/postgres" ] || die "no PostgreSQL server in /usr/lib/postgresql"
  # The daemons' users must reach their folders inside ours.
  chmod 711 "$dir"
  mkdir -p "$dir/pg" "$dir/redis"
  if [ "$(id -u)" -eq 0 ]; then
    chown postgres: "$dir/pg"; chown redis: "$dir/redis"
    as postgres test -x "$dir/pg" || die "the postgres user cannot reach $dir: let others pass through its parent folders (chmod o+x)"
  fi

  pg_port="$(free_port)"
  redis_port="$(free_port)"
  echo "PG_BIN=$PG_BIN" > "$dir/cluster.env"

  # PostgreSQL: local socket for the setup (peer: the OS user alone), passwords over TCP.
  as postgres "$PG_BIN/initdb" -D "$dir/pg/db" -E UTF8 --no-locale --auth-local=peer --auth-host=scram-sha-256 >"$dir/pg/initdb.log" 2>&1 ||
    die "initdb failed (see $dir/pg/initdb.log)"
  as postgres "$PG_BIN/pg_ctl" -D "$dir/pg/db" -l "$dir/pg/postgres.log" -w \
    -o "-c listen_addresses=127.0.0.1 -c port=$pg_port -c unix_socket_directories=$dir/pg -c max_connections=300" start >/dev/null ||
    die "PostgreSQL did not start (see $dir/pg/postgres.log)"
  password="$(head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n')"
  superuser="$(if [ "$(id -u)" -eq 0 ]; then echo postgres; else id -un; fi)"
  # The password is hex, so it cannot break the quoting; it goes to psql on stdin, not argv.
  as postgres "$PG_BIN/psql" -q -h "$dir/pg" -p "$pg_port" -U "$superuser" -d postgres -v ON_ERROR_STOP=1 >/dev/null <<SQL ||
CREATE ROLE quenlit LOGIN PASSWORD '$password';
CREATE DATABASE quenlit OWNER quenlit;
SQL
    die "cannot create the quenlit role and database"
  (umask 077 && echo "127.0.0.1:$pg_port:quenlit:quenlit:$password" > "$dir/pgpass")
  unset password

  as redis redis-server --bind 127.0.0.1 --port "$redis_port" --protected-mode yes --dir "$dir/redis" --save "" \
    --appendonly no --daemonize yes --pidfile "$dir/redis/redis.pid" --logfile "$dir/redis/redis.log"
  wait_port "$redis_port" || die "Redis did not start (see $dir/redis/redis.log)"

  store="postgresql://quenlit@127.0.0.1:$pg_port/quenlit"
  bus="redis://127.0.0.1:$redis_port"
  urls=()
  for i in $(seq "$nodes"); do
    port="$(free_port)"
    mkdir -p "$dir/node-$i"
    PGPASSFILE="$dir/pgpass" nohup "$root/build/quenlit-server" --listen "127.0.0.1:$port" --data "$dir/node-$i" \
      --store "$store" --set "bus=$bus" "${extra[@]}" >"$dir/node-$i.log" 2>&1 &
    echo $! > "$dir/node-$i.pid"
    urls+=("\"http://127.0.0.1:$port\"")
  done
  for u in "${urls[@]}"; do
    port="${u##*:}"; port="${port%\"}"
    wait_port "$port" || die "a node did not start (see $dir/node-*.log)"
  done
  list="$(IFS=,; echo "${urls[*]}")"
  line="{\"nodes\":[$list],\"postgres\":\"$store\",\"redis\":\"$bus\",\"dir\":\"$dir\"}"
  echo "$line" > "$dir/cluster.json"
  echo "$line"
}

case "$cmd" in
  up) up ;;
  down) down ;;
  *) die "usage: cluster.sh up [--nodes N] [--dir DIR] [-- SERVER-ARGS...] | down --dir DIR" ;;
esac
