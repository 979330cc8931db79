#!/bin/bash
# Installs what packages.txt lists and the machine lacks. Usage: install_packages.sh [JOB]
set -euo pipefail

wanted=$(awk -v job="${1:-}" '!/^#/ && NF && (NF == 1 || $2 == job) { print $1 }' \
  "$(dirname "$0")/packages.txt")

if ! command -v dpkg-query >/dev/null; then
  echo "This is not a Debian system. The build needs its equivalents of:" $wanted >&2
  exit 0
fi

missing=()
for package in $wanted; do
  status=$(dpkg-query --show --showformat='${db:Status-Status}\n' "$package" 2>/dev/null || true)
  grep -qx installed <<<"$status" || missing+=("$package")
done
[ ${#missing[@]} -gt 0 ] || exit 0

if ! grep -qx 'VERSION_CODENAME=bookworm' /etc/os-release; then
  echo "This is not Debian 12. The build needs its equivalents of: ${missing[*]}" >&2
  exit 0
fi

echo "Installing ${missing[*]}"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
