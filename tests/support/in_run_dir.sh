#!/bin/bash
# Runs a test program from a fresh run directory: the program and the engine
# libraries named as BUILT=NAME are copied there, the directory is removed after.
# Tools and the program go by full path, whatever the caller's PATH holds.
set -u
program=$1; shift
dir=$(/bin/mktemp -d "${TMPDIR:-/tmp}/korvale-run.XXXXXX")
trap '/bin/rm -rf "$dir"' EXIT
/bin/cp "$program" "$dir/"
for pair in "$@"; do
  /bin/cp "${pair%%=*}" "$dir/${pair#*=}"
done
cd "$dir" || exit 1
"$PWD/${program##*/}"
