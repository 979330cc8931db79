#!/bin/bash
# Runs a demo program into a folder, then has the sqlite3 shell check each database that it wrote
# there. Usage: run_demo.sh FOLDER PROGRAM [ARGUMENT...], which runs PROGRAM ARGUMENT... FOLDER.
# The folder is not emptied first: each program replaces what it writes, and what else lies there,
# such as the very file that it is given to read, stays.
set -euo pipefail

folder=$1 program=$2
shift 2
mkdir -p "$folder"
started=$(mktemp)
trap 'rm -f "$started"' EXIT
"$program" "$@" "$folder"
for database in "$folder"/*.sqlite; do
  [ "$database" -nt "$started" ] || continue
  integrity=$(sqlite3 "$database" 'PRAGMA integrity_check')
  if [ "$integrity" != ok ]; then
    echo "The sqlite3 shell finds $database damaged: $integrity" >&2
    exit 1
  fi
  echo "The sqlite3 shell opens $(basename "$database"), and its integrity check says: ok"
done
