#!/bin/bash
# Runs a demo program into a fresh folder, then has the sqlite3 shell check each database that it
# left there. Usage: run_demo.sh FOLDER PROGRAM [ARGUMENT...], which runs PROGRAM ARGUMENT... FOLDER.
set -euo pipefail

folder=$1 program=$2
shift 2
rm -rf "$folder"
"$program" "$@" "$folder"
for database in "$folder"/*.sqlite; do
  integrity=$(sqlite3 "$database" 'PRAGMA integrity_check')
  if [ "$integrity" != ok ]; then
    echo "The sqlite3 shell finds $database damaged: $integrity" >&2
    exit 1
  fi
  echo "The sqlite3 shell opens $(basename "$database"), and its integrity check says: ok"
done
