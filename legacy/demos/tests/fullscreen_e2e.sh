#!/usr/bin/env bash
# fullscreen_e2e.sh BIN_DIR TOOLS_DIR
# Fullscreen fur benchmarks of VexaEmberon.exe inside a Wine virtual desktop
# of 1920x1080, where the usual display modes switch: each run must switch
# the mode, end with exit code 0, restore the mode and leave a score row.
set -u
bin=$1
tools=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$bin/VexaEmberon.exe" "$bin/emdata.dll" "$work/"
fail=0
for run in "2003 1280 720" "2102 1024 768"; do
  set -- $run
  rm -f "$work/emberon_log.txt"
  # The log is written in the directory current at start.
  cd "$work" || exit 1
  "$tools/wine-desktop" --size 1920x1080 --name vexa_fullscreen "$work/VexaEmberon.exe" \
    /display_gui=0 /test3d=$1 /run_mode=1 /fullscreen=1 /width=$2 /height=$3 /max_time=1000 \
    /log_score /noscore
  rc=$?
  log="$work/emberon_log.txt"
  if [ "$rc" != 0 ]; then echo "test $1 at $2x$3: exit code $rc"; fail=1; fi
  for line in "benchmark finished - exit ok." "3D window killed ok." "Back to windowed mode ok."; do
    grep -q "$line" "$log" || { echo "test $1 at $2x$3: no \"$line\" in the log"; fail=1; }
  done
  # The client area is the whole new mode.
  row=$(tail -n 1 "$work/Emberon_Scores.csv" 2>/dev/null)
  case "$row" in
    *",$2,$3,YES,YES,"*) ;;
    *) echo "test $1 at $2x$3: score row \"$row\""; fail=1 ;;
  esac
done
[ "$fail" = 0 ] && echo "fullscreen runs switched and restored the display mode"
exit $fail
