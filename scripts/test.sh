#!/usr/bin/env bash
# Installs what the build and the tests need, builds under AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test; non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DKORVALE_SANITIZE=ON
cmake --build build-test -j"$(nproc)"
ctest --test-dir build-test --output-on-failure -j"$(nproc)"

# Code that threads share, again under ThreadSanitizer: only the test programs
# labelled "threads" are built and run there.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DKORVALE_TSAN=ON -DKORVALE_BENCH=OFF
ctest --test-dir build-tsan -N -L threads | sed -n 's/^ *Test *#[0-9]*: //p' > build-tsan/thread-tests.txt
cmake --build build-tsan -j"$(nproc)" --target $(cat build-tsan/thread-tests.txt)
ctest --test-dir build-tsan -L threads --output-on-failure -j"$(nproc)"
