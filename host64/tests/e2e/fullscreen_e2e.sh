#!/usr/bin/env bash
# fullscreen_e2e.sh BIN_DIR TOOLS_DIR
# A fullscreen benchmark of Vexa_Emberon.exe at 1280x720 inside a Wine
# virtual desktop (the suite's one size, 1920x1080), where the usual display modes switch: the run
# must switch the mode, end with exit code 0, restore the mode and leave a
# score row with the fullscreen client size.
set -u
bin=$1
tools=$2
work=$(mktemp -d)
trap 'cp "$work/_vexa_emberon_log.txt" "$bin/host64_fullscreen_last_log.txt" 2>/dev/null; rm -rf "$work"' EXIT
cp "$bin/Vexa_Emberon.exe" "$bin/qel_x64.dll" "$bin/qel_3d_x64.dll" "$bin/emberon_data_x64.dll" "$work/"
mkdir -p "$work/plugins"
cp "$bin/plugins/plugin_qel3d_physx3_x64.dll" "$work/plugins/"
cd "$work" || exit 1
"$tools/wine-desktop" --name vexa_host_fullscreen "$work/Vexa_Emberon.exe" \
  /nogui /test3d_name=1000 /fullscreen /width=1280 /height=720 /benchmark_duration_ms=1000 \
  /benchmark_log_score /tl=4
rc=$?
fail=0
log="$work/_vexa_emberon_log.txt"
if [ "$rc" != 0 ]; then echo "exit code $rc"; fail=1; fi
for line in "Fullscreen mode enabled. Resolution: 1280x720" "[Benchmark_Score] - test: " \
            "(1280x720 fullscreen, duration:1000 ms)." "Display mode restored." "Exit from Vexa Emberon."; do
  grep -qF "$line" "$log" || { echo "no \"$line\" in the log"; fail=1; }
done
row=$(tail -n 1 "$work/_vexa_emberon_scores.csv" 2>/dev/null)
case "$row" in
  *",1280,720,YES,Off,1000,0,"*) ;;
  *) echo "score row \"$row\""; fail=1 ;;
esac
[ "$fail" = 0 ] || { echo "--- log"; cat "$log"; }
[ "$fail" = 0 ] && echo "the fullscreen run switched and restored the display mode"
exit $fail
