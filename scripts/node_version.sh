#!/usr/bin/env bash
# Says whether the Node.js on PATH is one the interface's build tools (vite, its React plugin, jsdom)
# accept: ^20.19.0 || >=22.12.0. Exits 1 with the reason when it is not.
set -euo pipefail
node_version="$(node --version 2>/dev/null || true)"
if [[ ! "$node_version" =~ ^v([0-9]+)\.([0-9]+)\. ]] ||
  ! { (( BASH_REMATCH[1] == 20 && BASH_REMATCH[2] >= 19 )) || (( BASH_REMATCH[1] == 22 && BASH_REMATCH[2] >= 12 )) ||
      (( BASH_REMATCH[1] > 22 )); }; then
  cat >&2 <<EOT
The interface's build needs Node.js 20.19 or newer (20.x from 20.19 on, 22.x from 22.12 on, or 23 and later);
found: ${node_version:-no node}.
Debian 12 ships only Node.js 18 (bookworm-backports has none either): install Node.js 20 or 22 from
NodeSource's Debian repository (node_20.x or node_22.x), then run this again.
EOT
  exit 1
fi
