#!/usr/bin/env bash
# Installs the Debian 12 packages Quenlit builds and tests with. Safe to run again:
# packages already present are skipped, so a warm machine pays only a dpkg query.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config git
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev
  libpugixml-dev libpcre2-dev libcurl4-openssl-dev libpng-dev
  libboost-dev nlohmann-json3-dev
  fonts-dejavu-core
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libboost-dev nlohmann-json3-dev libsqlite3-dev libsodium-dev zlib1g-dev
  postgresql libpq-dev redis-server libhiredis-dev
  clang libclang-rt-14-dev llvm
  xvfb xauth
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "deps: installing ${missing[*]}" >&2
if [ "$(id -u)" -eq 0 ]; then
  SUDO=""
elif command -v sudo >/dev/null 2>&1; then
  SUDO="sudo"
else
  echo "deps: missing packages and no root or sudo. Run as root:" >&2
  echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
