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
  tools/with-wine ctest --preset "$arch" -j "$(nproc)" || status=1
done
echo "[test] done in $(( $(date +%s) - start )) s"
exit $status
