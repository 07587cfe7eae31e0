#!/usr/bin/env bash
# Sets up a fresh machine, builds, and starts the launcher.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
scripts/build.sh
exec build/kest-client
