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
  # Warnings fail the build here; a plain configure only reports them.
  cmake --preset "$arch" -DVEXA_WERROR=ON >/dev/null
  cmake --build --preset "$arch"
done

# Start/stop cycles, a short soak and damaged inputs against the programs
# just built (about three minutes; the full form is run by hand). On four
# processors or more they run beside the tests, in a Wine session and prefix
# of their own: the tests leave the first processor free (tools/run-ctest.sh)
# and end on a few long cases. The job is a process group of its own, ended
# with this script. On fewer they run after the tests.
reliability_log=build/reliability-short.log
reliability_pid=
run_reliability() {
  tools/reliability.sh --short --no-build --work build/reliability-short >"$reliability_log" 2>&1
}
if [ "$(nproc)" -ge 4 ]; then
  echo "[test] reliability, short form, beside the tests (its lines follow theirs)"
  set -m
  run_reliability &
  reliability_pid=$!
  set +m
  trap '[ -n "$reliability_pid" ] && kill -TERM -- -"$reliability_pid" 2>/dev/null; true' EXIT
fi

echo "[test] running the tests"
status=0
for arch in i686 x86_64; do
  # A case that fails runs once more (tools/run-ctest.sh); one that passes
  # then still counts as passed but is listed in the closing summary.
  tools/with-wine tools/run-ctest.sh "build/$arch/test-report" --preset "$arch" -j "$(nproc)" \
    --no-tests=error || status=1
done

echo "[test] reliability, short form"
reliability=0
if [ -n "$reliability_pid" ]; then
  wait "$reliability_pid" || reliability=1
  reliability_pid=
else
  run_reliability || reliability=1
fi
cat "$reliability_log"

passed=0 failed=0 retried=0
for arch in i686 x86_64; do
  p=0 f=0 r=0
  line=$(tail -n 1 "build/$arch/test-report/summary.txt" 2>/dev/null) || { status=1; continue; }
  eval "$(sed -n 's/^passed=\([0-9]*\) failed=\([0-9]*\) retried=\([0-9]*\).*/p=\1 f=\2 r=\3/p' <<<"$line")"
  passed=$((passed + ${p:-0})); failed=$((failed + ${f:-0})); retried=$((retried + ${r:-0}))
  if [ "${r:-0}" != 0 ]; then
    echo "[test] $arch: cases that passed only on their second try:"
    awk '/passed only on their second try/ { on = 1; next } /^(\[ctest\]|passed=)/ { on = 0 } on' \
      "build/$arch/test-report/summary.txt"
  fi
done
reports=()
for arch in i686 x86_64; do
  [ -s "build/$arch/test-report/first.xml" ] && reports+=("build/$arch/test-report/first.xml")
done
if [ ${#reports[@]} -gt 0 ]; then
  echo "[test] the ten slowest cases:"
  python3 tools/junit-report.py slowest 10 "${reports[@]}"
fi
echo "[test] done in $(( $(date +%s) - start )) s; $retried case(s) passed only on their second try"
echo "$passed passed, $failed failed"
[ "$reliability" = 0 ] || { echo "[test] the reliability checks failed (lines above)"; status=1; }
[ "$failed" = 0 ] || status=1
exit $status
