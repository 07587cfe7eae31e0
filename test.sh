#!/usr/bin/env bash
# Sets up a fresh machine, builds, and runs every test suite, also after one has failed; at the end it
# names the suites that failed and exits non-zero if any did.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
scripts/build.sh

failed=()
# suite NAME COMMAND...: runs one suite and notes it when it fails
suite() {
  local name=$1
  shift
  echo "== $name"
  "$@" || failed+=("$name")
}

suite "C++ unit tests" bash -c 'cd build && ctest --output-on-failure -j"$(nproc)"'
suite "front-end tests" bash -c 'cd web && npx vitest run'
suite "browser preview tests" bash -c 'cd web && node --test --test-concurrency=2 e2e/'
suite "bridge tests" node --test --test-concurrency=4 tests/bridge/
suite "desktop tests" scripts/headless.sh node --test --test-concurrency=1 tests/desktop/
suite "Wayland desktop tests" scripts/wayland.sh node --test --test-concurrency=1 tests/wayland/

if ((${#failed[@]})); then
  echo "== failed: ${#failed[@]} suite(s)"
  printf '   %s\n' "${failed[@]}"
  exit 1
fi
echo "== every suite passed"
