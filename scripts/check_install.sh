#!/bin/bash
# Installs the dev build into a scratch prefix, builds the demo against the installed package, as a
# program outside the tree would be, and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."

scratch=build/installed
rm -rf "$scratch"
cmake --install build/dev --prefix "$scratch/prefix" >/dev/null
cmake -S examples/installed -B "$scratch/program" -G Ninja -DCMAKE_PREFIX_PATH="$PWD/$scratch/prefix" \
  --log-level=WARNING
cmake --build "$scratch/program"
scripts/run_demo.sh "$scratch/demo" "$scratch/program/park_trees"
rm -rf "$scratch"
