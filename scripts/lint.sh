#!/usr/bin/env bash
# The linters: ESLint over web/, the build with compiler warnings as errors, and the C++ format check of
# src/ and tests/. Arguments pick steps (eslint, werror, format); without any, all three run in that order.
set -euo pipefail
cd "$(dirname "$0")/.."
steps=("$@")
((${#steps[@]})) || steps=(eslint werror format)
for step in "${steps[@]}"; do
  case $step in
    eslint)
      echo "== ESLint"
      (cd web && npm run --silent lint)
      ;;
    werror)
      # build/ where it already treats warnings as errors (as CI's does), else a folder of its own
      dir=build-werror
      grep -qs '^KEST_WERROR:BOOL=ON$' build/CMakeCache.txt && dir=build
      echo "== build with warnings as errors ($dir/)"
      cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKEST_WERROR=ON >/dev/null
      cmake --build "$dir" -j"$(nproc)"
      ;;
    format)
      echo "== C++ format (clang-format)"
      find src tests \( -name '*.cpp' -o -name '*.hpp' \) -print0 | sort -z | xargs -0 clang-format --dry-run --Werror
      ;;
    *)
      echo "usage: $0 [eslint] [werror] [format]" >&2
      exit 2
      ;;
  esac
done
