#!/bin/bash
# Runs the benchmarks of the release build. Usage: run_benchmarks.sh [NAME]
set -uo pipefail

status=0
for source in bench/*_bench.cpp; do
  program=build/release/bin/$(basename "$source" .cpp)
  for name in $("$program" --benchmark_list_tests | cut -d/ -f1 | grep -x -- "${1:-.*}"); do
    found=yes
    "$program" --benchmark_filter="^$name/" || status=1
  done
done

if [ -z "${found:-}" ]; then
  echo "There is no benchmark named ${1:-}" >&2
  exit 1
fi
exit $status
