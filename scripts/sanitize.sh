#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into build-sanitize/ and runs
# the C++ tests and the bridge tests with that build. Any sanitizer report fails the run; there are no
# suppressions. KEST_JOBS sets the parallel jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
B=build-sanitize
jobs=${KEST_JOBS:-$(nproc)}
reports=$B/sanitizer-reports
cmake -S . -B "$B" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKEST_SANITIZE=ON >/dev/null
# the build runs its own tools, so their reports count too
rm -rf "$reports"
mkdir -p "$reports"
cmake --build "$B" -j"$jobs"

status=0
echo "== C++ unit tests (sanitizers)"
(cd "$B" && ctest --output-on-failure -j"$jobs") || status=$?
echo "== bridge tests (sanitizers)"
KEST_BUILD_DIR=$PWD/$B node --test --test-concurrency="$jobs" tests/bridge/ || status=$?

if compgen -G "$reports/*" >/dev/null; then
  echo "== sanitizer reports" >&2
  cat "$reports"/* >&2
  status=1
fi
exit "$status"
