#!/bin/bash
# Runs the fuzz targets side by side. Usage: run_fuzzers.sh SECONDS [NAME]
# Each keeps its corpus, its log and any failing input in build/fuzz/runs/NAME/.
set -euo pipefail

run_one() {
  local name=$1 seconds=$2 folder=build/fuzz/runs/$1
  local seeds=tests/fuzz/seeds/$name
  mkdir -p "$folder/corpus"
  [ ! -d "$seeds" ] || cp "$seeds"/* "$folder/corpus/"
  if "build/fuzz/bin/${name}_fuzz" "$folder/corpus" -max_total_time="$seconds" -timeout=20 \
    -malloc_limit_mb=512 -artifact_prefix="$folder/" >"$folder/log" 2>&1; then
    echo "$name: ok"
  else
    echo "$name: FAILED, see $folder/log"
    return 1
  fi
}
export -f run_one

basename -s _fuzz.cpp tests/fuzz/${2:-*}_fuzz.cpp |
  xargs -P "${JOBS:-$(nproc)}" -I{} bash -c "run_one {} $1"
