#!/usr/bin/env bash
# Runs a test program from a fresh run directory: the program and the engine
# libraries named as BUILT=NAME are copied there, the directory is removed after.
set -u
program=$1; shift
dir=$(mktemp -d "${TMPDIR:-/tmp}/korvale-run.XXXXXX")
trap 'rm -rf "$dir"' EXIT
cp "$program" "$dir/"
for pair in "$@"; do
  cp "${pair%%=*}" "$dir/${pair#*=}"
done
cd "$dir" || exit 1
"./$(basename "$program")"
