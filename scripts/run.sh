#!/usr/bin/env bash
# Installs what the program needs, builds it and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
  echo "TW_korvale needs a desktop (X11 or Wayland); without one, run it under Xvfb: xvfb-run -a bash scripts/run.sh" >&2
  exit 1
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVALE_TESTS=OFF
cmake --build build -j"$(nproc)"
exec build/app/shell/TW_korvale
