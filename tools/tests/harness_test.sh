#!/usr/bin/env bash
# Checks of the test harness itself:
#  1. tools/run-ctest.sh lists a case that failed once and passed on its
#     second try, fails the run for a case that failed twice, and counts both;
#  2. tools/wine-run ended by a caller's timeout leaves none of the Windows
#     processes it started behind (the program and a child it started);
#  3. a program started by its file through tools/wine-run (and so through
#     tools/wine-wait.exe) gets its arguments as given, Windows quoting
#     written by the user (/demofile="a b.xml") in its raw command line as
#     written, and hands back its exit code.
# Cases 2 and 3 need Wine and a display; it runs inside tools/with-wine (as under
# ctest) or starts its own.
set -u
tools=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fails=0
check() {  # check DESCRIPTION COMMAND...
  if "${@:2}"; then echo "ok   $1"; else echo "FAIL $1"; fails=$((fails + 1)); fi
}

# --- 1. the retry list --------------------------------------------------------
mkdir -p "$work/proj"
cat >"$work/proj/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.21)
project(harness NONE)
enable_testing()
add_test(NAME steady COMMAND true)
# Fails on its first run only: the marker file it leaves makes the next pass.
add_test(NAME flaky COMMAND sh -c "if [ -e '$work/marker' ]; then exit 0; fi; echo first-try-output-line; touch '$work/marker'; exit 1")
# A parameterised case's name holds blanks, as GoogleTest's discovery writes it.
add_test(NAME "Set/Flaky.Case/1  # GetParam() = 1" COMMAND sh -c "if [ -e '$work/marker2' ]; then exit 0; fi; touch '$work/marker2'; exit 1")
if(WITH_BROKEN)
  add_test(NAME broken COMMAND sh -c "echo always broken; exit 3")
endif()
EOF
cmake -S "$work/proj" -B "$work/build" -DWITH_BROKEN=ON >/dev/null || exit 1
"$tools/run-ctest.sh" "$work/report" --test-dir "$work/build" >"$work/run1.txt" 2>&1
rc=$?
check "a case failing twice fails the run" test "$rc" != 0
check "the flaky case is listed with its first failure's output" \
  grep -q 'first-try-output-line' "$work/report/summary.txt"
listed_under() {  # listed_under HEADING NAME: NAME is the first entry below HEADING
  grep -A1 "$1" "$work/report/summary.txt" | grep -q "^  $2\b"
}
check "the listing names the flaky case" listed_under 'passed only on their second try' flaky
check "the broken case is listed as failed twice" listed_under 'failed twice' broken
check "a name with blanks is run again and listed" \
  grep -q '^  Set/Flaky.Case/1  # GetParam() = 1 -- first failure' "$work/report/summary.txt"
check "the counts" grep -qx 'passed=3 failed=1 retried=2 skipped=0' "$work/report/summary.txt"

rm -f "$work/marker" "$work/marker2"
cmake -S "$work/proj" -B "$work/build" -DWITH_BROKEN=OFF >/dev/null || exit 1
"$tools/run-ctest.sh" "$work/report" --test-dir "$work/build" >"$work/run2.txt" 2>&1
rc=$?
check "a case passing on its retry passes the run" test "$rc" = 0
check "and is still counted as retried" grep -qx 'passed=3 failed=0 retried=2 skipped=0' "$work/report/summary.txt"

# --- 2. wine-run ended by a timeout -------------------------------------------
if [ "${HARNESS_SKIP_WINE:-0}" = 1 ]; then
  echo "skip wine-run timeout check (HARNESS_SKIP_WINE=1)"
else
  # A marker in the environment finds every process of this run: Wine passes
  # the Unix environment on to the Windows processes a program starts.
  mark="VEXA_HARNESS_MARK=$$-$RANDOM"
  marked() {
    grep -lxzF "$mark" /proc/[0-9]*/environ 2>/dev/null | sed 's#^/proc/##; s#/environ$##'
  }
  # cmd starts a second cmd that loops for ever (FOR /L with step 0). The
  # signal goes to wine-run alone, as a caller that knows only its own child
  # would send it (timeout(1) would signal the whole process group).
  env "$mark" "$tools/wine-run" cmd.exe /c cmd.exe /c 'for /l %i in (1,0,2) do rem' \
    >/dev/null 2>&1 &
  runner=$!
  seen=0
  for _ in $(seq 60); do
    seen=$(marked | wc -l)
    [ "$seen" -ge 3 ] && break  # wine-run and both cmd processes
    sleep 0.25
  done
  check "the run's processes are seen while it runs ($seen)" test "$seen" -ge 3
  kill -TERM "$runner"
  wait "$runner"
  rc=$?
  check "wine-run ended by the signal ($rc)" test "$rc" = 143
  left=
  for _ in 1 2 3 4 5 6 7 8 9 10; do left=$(marked); [ -z "$left" ] && break; sleep 0.5; done
  check "no process of the run is left (${left:-none})" test -z "$left"
  [ -z "$left" ] || kill -9 $left 2>/dev/null
fi

# --- 3. arguments and exit code through wine-wait ------------------------------
if [ "${HARNESS_SKIP_WINE:-0}" != 1 ]; then
  mkdir -p "$work/a dir"
  cat >"$work/probe.c" <<'EOF'
#include <stdio.h>
#include <stdlib.h>
int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) printf("<%s>\n", argv[i]);
    return argc > 1 ? atoi(argv[1]) : 0;
}
EOF
  if x86_64-w64-mingw32-gcc -o "$work/a dir/probe.exe" "$work/probe.c"; then
    "$tools/wine-run" "$work/a dir/probe.exe" 7 "two words" 'a"quote' '--filter=A/B.*:C' '' \
      >"$work/probe.out"
    rc=$?
    check "the program's exit code comes back ($rc)" test "$rc" = 7
    printf '<7>\n<two words>\n<a"quote>\n<--filter=A/B.*:C>\n<>\n' >"$work/probe.want"
    check "the arguments arrive as given" cmp -s "$work/probe.want" <(tr -d '\r' <"$work/probe.out")
  else
    check "the probe program builds" false
  fi
  # Windows quoting written by the user reaches the program's raw command
  # line as written, as the README's /demofile="..." switch needs; the other
  # arguments are quoted only as their argv needs.
  cat >"$work/rawline.c" <<'EOF'
#include <windows.h>
#include <stdio.h>
int main(int argc, char **argv)
{
    const char *p = GetCommandLineA();
    if (*p == '"') { for (++p; *p && *p != '"'; ++p) {} if (*p) ++p; }
    else { while (*p && *p != ' ' && *p != '\t') ++p; }
    while (*p == ' ' || *p == '\t') ++p;
    printf("[%s]\n", p);
    for (int i = 1; i < argc; ++i) printf("<%s>\n", argv[i]);
    return 0;
}
EOF
  if x86_64-w64-mingw32-gcc -o "$work/a dir/rawline.exe" "$work/rawline.c"; then
    "$tools/wine-run" "$work/a dir/rawline.exe" /nogui '/demofile="a b.xml"' 'two words' '' >"$work/rawline.out"
    printf '%s\n' '[/nogui /demofile="a b.xml" "two words" ""]' '</nogui>' '</demofile=a b.xml>' '<two words>' '<>' \
      >"$work/rawline.want"
    check '/demofile="a b.xml" reaches the raw command line as written' \
      cmp -s "$work/rawline.want" <(tr -d '\r' <"$work/rawline.out")
  else
    check "the raw command line probe builds" false
  fi
fi

[ "$fails" = 0 ] && echo "harness checks passed" || echo "$fails harness check(s) failed"
exit $((fails != 0))
