#!/usr/bin/env bash
# Installs what is missing, builds the game and opens it. Extra arguments go to the game
# (see `build/quenlit --help`).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQUENLIT_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)" --target quenlit
exec build/quenlit "$@"
