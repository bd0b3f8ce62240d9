#!/usr/bin/env bash
# run-ctest.sh REPORT_DIR [CTEST ARGS...]
# Runs ctest once; the cases that failed run once more. A case that fails
# both times fails the run. A case that passed only on its second try passes,
# but is listed at the end with the last lines of its first failure, so that
# an intermittent fault stays visible. A case that ctest reports "Not Run"
# (a missing test program or required file) fails the run, and so does a
# ctest that fails without naming a failed case (an error while it reads the
# tests). Writes REPORT_DIR/first.xml and REPORT_DIR/second.xml (JUnit) and
# REPORT_DIR/summary.txt (with the ten slowest cases), whose last line reads
# "passed=N failed=N retried=N skipped=N notrun=N".
# Under Wine: tools/with-wine tools/run-ctest.sh DIR --preset x86_64 -j 8
set -u
[ $# -ge 1 ] || { echo "usage: run-ctest.sh REPORT_DIR [CTEST ARGS...]" >&2; exit 2; }
report=$1
shift
mkdir -p "$report"
report=$(cd "$report" && pwd)
rm -f "$report/first.xml" "$report/second.xml" "$report/summary.txt"

# A 3D test's render thread keeps to the first processor once its init is
# done; with several such cases side by side every one of them would share
# that processor. The cases run on the others (four or more): a thread that
# asks for a processor outside its process's set keeps the set it has.
spare=$(python3 -c 'import os; s = sorted(os.sched_getaffinity(0))
print(",".join(map(str, s[1:])) if s[0] == 0 and len(s) >= 4 else "")')
ctest() { if [ -n "$spare" ]; then taskset -c "$spare" ctest "$@"; else command ctest "$@"; fi; }

ctest "$@" --output-junit "$report/first.xml"
first=$?
failed=()
if [ "$first" != 0 ] && [ -s "$report/first.xml" ]; then
  # One name a line: parameterised cases' names hold blanks ("X/1  # GetParam() = 1").
  mapfile -t failed < <(python3 "$(dirname "$0")/junit-report.py" failed "$report/first.xml")
  if [ ${#failed[@]} -gt 0 ]; then
    echo "[ctest] running the failed cases once more:"
    printf '  %s\n' "${failed[@]}"
    # Names are matched whole; ctest reads -R as a regular expression.
    regex=$(printf '%s\n' "${failed[@]}" | sed 's/[][\\.^$*+?(){}|]/\\&/g; s/^/^/; s/$/$/' | paste -sd'|')
    ctest "$@" -R "$regex" --output-junit "$report/second.xml"
  fi
fi
python3 "$(dirname "$0")/junit-report.py" summary "$report/first.xml" "$report/second.xml" \
  | tee "$report/summary.txt"
# The run passes when the first run passed, or when every case that failed
# passed on its second try (a case that was not run again counts as failed).
[ "$first" = 0 ] && exit 0
if [ ! -s "$report/first.xml" ] || { [ ${#failed[@]} = 0 ] && ! grep -q ' notrun=[1-9]' "$report/summary.txt"; }; then
  echo "[ctest] ctest failed (exit code $first) without a failed case: see its output above"
  exit 1
fi
tail -n 1 "$report/summary.txt" | grep -q ' failed=0 '
