#!/usr/bin/env bash
# Installs what the program needs, builds it and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVALE_TESTS=OFF
cmake --build build -j"$(nproc)"
if [ -x build/app/shell/TW_korvale ]; then
  exec build/app/shell/TW_korvale
fi
echo "The engine libraries are built in build/engines; the program TW_korvale is not there yet."
