#!/usr/bin/env bash
# Build and run the whole test suite in the optimised and the sanitizer configurations, then with
# the second compiler (clang++).
#   tools/test.sh [ctest arguments, e.g. -R fat]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:detect_stack_use_after_return=0:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The clang build skips the two long sweeps whose subjects are the Python tools and CPython's
# library rather than the compiled code; the g++ builds run them.
clang_skip='^(kty\.cross_kty_py|front\.stdlib_sweep)$'
for config in release asan clang; do
  echo "== $config =="
  BUILD_DIR= tools/build.sh "$config"
  case "$config" in
    release) dir=build; skip=() ;;
    asan) dir=build-asan; skip=() ;;
    clang) dir=build-clang; skip=(-E "$clang_skip") ;;
  esac
  (cd "$dir" && ctest --output-on-failure -j "$jobs" "${skip[@]}" "$@")
done
echo "all tests passed"
