#!/usr/bin/env bash
# Sets up a fresh machine, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
scripts/build.sh

echo "== C++ unit tests"
(cd build && ctest --output-on-failure -j"$(nproc)")

echo "== front-end tests"
(cd web && npx vitest run)

echo "== browser preview tests"
(cd web && node --test --test-concurrency=2 e2e/)

echo "== bridge tests"
node --test --test-concurrency=4 tests/bridge/

echo "== desktop tests"
scripts/headless.sh node --test --test-concurrency=1 tests/desktop/

echo "== Wayland desktop tests"
scripts/wayland.sh node --test --test-concurrency=1 tests/wayland/
