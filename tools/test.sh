#!/usr/bin/env bash
# Build and run the whole test suite in the optimised and the sanitizer configurations.
#   tools/test.sh [ctest arguments, e.g. -R fat]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:detect_stack_use_after_return=0:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
for config in release asan; do
  echo "== $config =="
  BUILD_DIR= tools/build.sh "$config"
  case "$config" in release) dir=build ;; asan) dir=build-asan ;; esac
  (cd "$dir" && ctest --output-on-failure -j "$jobs" "$@")
done
echo "all tests passed"
