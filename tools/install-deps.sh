#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks: the apt packages of tools/apt-packages.txt and the
# page's npm packages (npm ci, only when package-lock.json changed since the last install).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

mapfile -t wanted < <(grep -vE '^\s*(#|$)' "$root/tools/apt-packages.txt")
missing=()
for pkg in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
if ((${#missing[@]})); then
  echo "Installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  # Several builds on one machine install at once: one at a time, and wait for dpkg's own lock.
  exec 9>"${TMPDIR:-/tmp}/tasklark-apt.lock"
  flock 9
  $sudo apt-get -o DPkg::Lock::Timeout=900 update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

node_major=$(node -p 'process.versions.node.split(".")[0]')
if [ "$node_major" -lt 20 ]; then
  echo "Node.js 20.19 or later is needed to build the page; found $(node --version)." >&2
  exit 1
fi

"$root/tools/web-deps.sh"
"$root/tools/server-deps.sh"
