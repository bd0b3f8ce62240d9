#!/usr/bin/env bash
# launcher_dpi.sh TOOLS_DIR TEST_PROGRAM DPI
# The launcher's layout case of the shell's test program, run in a Wine
# virtual desktop whose screen has DPI dots per inch (the DPI is a setting
# of the prefix, read by each program as it starts: the desktop's prefix is
# the one place where it can change without touching the other tests'
# programs). The case's failures are printed from its report.
set -u
tools=$1
program=$2
dpi=$3
report="launcher_layout_$dpi.xml"
rm -f "$report"
"$tools/wine-desktop" --dpi "$dpi" --name "vexa-dpi-$dpi" "$program" \
  "--gtest_filter=LauncherLayout.*" "--gtest_output=xml:$report"
rc=$?
if [ -s "$report" ]; then
  grep -o 'message="[^"]*"' "$report" | sed 's/&#x0A;/\n  /g; s/&quot;/"/g; s/&lt;/</g; s/&gt;/>/g; s/&amp;/\&/g'
  grep -q '<testcase ' "$report" || { echo "the layout case did not run"; rc=1; }
else
  echo "no report from the test program (exit code $rc)"
  [ "$rc" = 0 ] && rc=1
fi
exit $rc
