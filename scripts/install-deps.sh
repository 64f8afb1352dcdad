#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing korvale need.
# Idempotent: packages already present are not fetched again.
set -euo pipefail

packages=(
  cmake g++ pkg-config
  qt6-base-dev libgl-dev
  libcurl4-openssl-dev libssl-dev zlib1g-dev libminizip-dev
  libgtest-dev libbenchmark-dev
  fonts-noto-cjk qt6-translations-l10n
  python3 python3-pyftpdlib
  xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
