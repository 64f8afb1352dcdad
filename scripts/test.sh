#!/usr/bin/env bash
# Installs what the build and the tests need, builds under AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test; non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen

# Ninja starts a program's sources while the libraries it links are still
# being built; a build folder made earlier keeps the generator it was made with.
configure() {
  local folder=$1
  shift
  local generator=()
  [ -f "$folder/CMakeCache.txt" ] || generator=(-G Ninja)
  cmake -S . -B "$folder" "${generator[@]}" "$@"
}

configure build-test -DCMAKE_BUILD_TYPE=Debug -DKORVALE_SANITIZE=ON
cmake --build build-test -j"$(nproc)"
ctest --test-dir build-test --output-on-failure -j"$(nproc)"

# Code that threads share, again under ThreadSanitizer: only the test programs
# labelled "threads" are built (all of them by the one target) and run there.
configure build-tsan -DCMAKE_BUILD_TYPE=Debug -DKORVALE_TSAN=ON -DKORVALE_BENCH=OFF
cmake --build build-tsan -j"$(nproc)" --target thread_tests
ctest --test-dir build-tsan -L threads --output-on-failure -j"$(nproc)"
