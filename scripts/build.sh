#!/usr/bin/env bash
# Configures and builds everything into build/. In CI (CI=true) compiler warnings are errors.
set -euo pipefail
cd "$(dirname "$0")/.."
options=()
[ "${CI:-}" = true ] && options+=(-DKEST_WERROR=ON)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
cmake --build build -j"$(nproc)"
