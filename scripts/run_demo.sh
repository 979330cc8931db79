#!/bin/bash
# Runs the demo into a fresh folder, then has the sqlite3 shell check the database it left.
# Usage: run_demo.sh PROGRAM FOLDER
set -euo pipefail

program=$1 folder=$2
rm -rf "$folder"
"$program" "$folder"
integrity=$(sqlite3 "$folder/park.sqlite" 'PRAGMA integrity_check')
if [ "$integrity" != ok ]; then
  echo "The sqlite3 shell finds $folder/park.sqlite damaged: $integrity" >&2
  exit 1
fi
echo "The sqlite3 shell opens it, and its integrity check says: ok"
