#!/usr/bin/env bash
# Installs what is missing, builds quenlit-server and runs it. Arguments go to the server
# (see `build/quenlit-server --help`); by default it listens on 127.0.0.1:8080, where the
# game's settings point, and keeps its data in ~/.local/share/quenlit-server.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQUENLIT_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)" --target quenlit-server
exec build/quenlit-server "$@"
