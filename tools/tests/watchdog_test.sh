#!/usr/bin/env bash
# tools/wine-run-watchdog's recognition of Wine's shared processes by their
# /proc cmdline bytes: those it must leave running whatever mark they carry,
# and a run's own programs, which it ends. The byte strings are as Wine
# leaves them: its system processes pad their argument area with NULs.
set -u
tools=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=../wine-run-watchdog
. "$tools/wine-run-watchdog"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pad=$(printf '\\0%.0s' $(seq 40))
fails=0
n=0
# expected (shared|run)  printf format of the cmdline bytes
while IFS='|' read -r expected bytes; do
  [ -z "$expected" ] && continue
  n=$((n + 1))
  printf "$bytes" >"$work/cmdline"
  if shared_cmdline "$work/cmdline"; then got=shared; else got=run; fi
  if [ "$got" = "$expected" ]; then
    echo "ok   $expected: $bytes"
  else
    echo "FAIL $bytes: taken for $got, is $expected"
    fails=$((fails + 1))
  fi
done <<TABLE
shared|C:\\\\windows\\\\system32\\\\services.exe$pad
shared|C:\\\\windows\\\\system32\\\\services.exe\\0
shared|C:\\\\windows\\\\system32\\\\services.exe
shared|C:\\\\windows\\\\system32\\\\winedevice.exe$pad
shared|C:\\\\windows\\\\system32\\\\plugplay.exe$pad
shared|C:\\\\windows\\\\system32\\\\rpcss.exe$pad
shared|C:\\\\windows\\\\system32\\\\explorer.exe\\0/desktop$pad
shared|C:\\\\windows\\\\system32\\\\svchost.exe\\0-k\\0LocalServiceNetworkRestricted$pad
shared|c:\\\\Windows\\\\System32\\\\SERVICES.EXE$pad
run|C:\\\\windows\\\\system32\\\\explorer.exe\\0/desktop=vexa,800x600\\0cmd.exe\\0/c\\0Z:\\\\tmp\\\\run.bat\\0
run|C:\\\\windows\\\\system32\\\\explorer.exe$pad
run|C:\\\\windows\\\\system32\\\\cmd.exe$pad
run|Z:\\\\work\\\\build\\\\bin\\\\VexaEmberon.exe\\0/display_gui=0\\0/test3d=2002$pad
run|Z:\\\\work\\\\services.exe$pad
run|C:\\\\windows\\\\system32\\\\services.exe.bak$pad
run|C:\\\\windows\\\\system32\\\\svchost.exeX$pad
run|$pad
run|
TABLE
echo "$((n - fails)) passed, $fails failed"
[ "$fails" = 0 ]
