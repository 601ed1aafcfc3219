#!/usr/bin/env bash
# The board image on the emulated Cortex-M33: build it, check the non-local return on the
# processor, then run the conformance programs on it and compare them with the host build
# (build/ketch, from tools/build.sh release), with the image's size and stack budget.
set -euo pipefail
cd "$(dirname "$0")/../.."
tools/build.sh m33
qemu=(qemu-system-arm -M mps2-an505 -nographic -semihosting)
echo "== non-local return on the M33 =="
timeout 60 "${qemu[@]}" -kernel build-m33/lodestone-m33-nlr-check.elf </dev/null
echo "== conformance programs on the M33 =="
python3 tools/m33/run_conformance.py --image build-m33/lodestone-m33.elf --ketch "${LODESTONE_HOST_TOOLS:-build}/ketch" \
  --expected-differences tools/m33/expected_differences.txt tests/python/*.py tools/m33/programs/*.py
