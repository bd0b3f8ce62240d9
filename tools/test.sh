#!/usr/bin/env bash
# The whole test run on a fresh Debian 12 machine: set-up (packages and
# cross-built dependencies, skipped when present), both build trees, then
# every test under Wine and Xvfb.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
start=$(date +%s)

bash tools/setup.sh

for arch in i686 x86_64; do
  echo "[test] configuring and building $arch"
  cmake --preset "$arch" >/dev/null
  cmake --build --preset "$arch"
done

echo "[test] running the tests"
status=0
for arch in i686 x86_64; do
  # A case that fails is run once more before it counts as failed: under
  # Wine and a software rasteriser a loaded machine occasionally misses a
  # window message or a frame deadline. A real fault fails both times.
  tools/with-wine ctest --preset "$arch" -j "$(nproc)" --repeat until-pass:2 || status=1
done
echo "[test] done in $(( $(date +%s) - start )) s"
exit $status
