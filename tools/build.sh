#!/usr/bin/env bash
# Configure and build one configuration of the tree.
#   tools/build.sh [release|debug|asan|stress|clang|fuzz|m33] [extra cmake --build arguments]
# release -> build/, debug -> build-debug/, asan -> build-asan/, stress -> build-stress/,
# clang -> build-clang/ (optimised, built by clang++: a second compiler's warnings and code),
# fuzz -> build-fuzz/ (clang++ with the sanitizers, edge and comparison coverage: tools/fuzz.py).
# m33 -> build-m33/ (the board image for the Cortex-M33, cross-compiled: tools/m33/check.sh); its
# frozen modules need the release build's ketch-compile (or LODESTONE_HOST_TOOLS=DIR).
# The asan build is instrumented for edge coverage too, so its fuzz tests are coverage-guided.
# BUILD_DIR overrides the directory (useful when several builds run side by side).
set -euo pipefail
cd "$(dirname "$0")/.."
config=${1:-release}
[ $# -gt 0 ] && shift
case "$config" in
  release) dir=${BUILD_DIR:-build};        opts=(-DCMAKE_BUILD_TYPE=Release -DLODESTONE_SANITIZE=OFF -DLODESTONE_GC_STRESS=OFF) ;;
  debug)   dir=${BUILD_DIR:-build-debug};  opts=(-DCMAKE_BUILD_TYPE=Debug -DLODESTONE_SANITIZE=OFF -DLODESTONE_GC_STRESS=OFF) ;;
  asan)    dir=${BUILD_DIR:-build-asan};   opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DLODESTONE_SANITIZE=ON -DLODESTONE_GC_STRESS=OFF
                                                 -DLODESTONE_FUZZ_COVERAGE=ON) ;;
  stress)  dir=${BUILD_DIR:-build-stress}; opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DLODESTONE_SANITIZE=ON -DLODESTONE_GC_STRESS=ON) ;;
  clang)   dir=${BUILD_DIR:-build-clang};  opts=(-DCMAKE_BUILD_TYPE=Release -DLODESTONE_SANITIZE=OFF -DLODESTONE_GC_STRESS=OFF
                                                 -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  fuzz)    dir=${BUILD_DIR:-build-fuzz};   opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DLODESTONE_SANITIZE=ON -DLODESTONE_GC_STRESS=OFF
                                                 -DLODESTONE_FUZZ_COVERAGE=ON -DLODESTONE_FUZZ_COMPARISONS=ON
                                                 -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  m33)     dir=${BUILD_DIR:-build-m33};    opts=(-DCMAKE_BUILD_TYPE=MinSizeRel -DCMAKE_TOOLCHAIN_FILE=cmake/m33-toolchain.cmake
                                                 -DLODESTONE_HOST_TOOLS=${LODESTONE_HOST_TOOLS:-$PWD/build}) ;;
  *) echo "usage: $0 [release|debug|asan|stress|clang|fuzz|m33] [cmake --build args]" >&2; exit 2 ;;
esac
generator=()
command -v ninja >/dev/null && [ ! -f "$dir/Makefile" ] && generator=(-G Ninja)
cmake -S . -B "$dir" "${generator[@]}" "${opts[@]}" >/dev/null
cmake --build "$dir" -j "${JOBS:-$(nproc)}" "$@"
