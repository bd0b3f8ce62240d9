#!/usr/bin/env bash
# Checks of the test harness itself:
#  1. tools/run-ctest.sh lists a case that failed once and passed on its
#     second try, fails the run for a case that failed twice, and counts both;
#     a case that ctest reports "Not Run" (its program or a required file is
#     missing) fails the run, while a case that skips itself does not;
#  2. the programs of a tools/wine-run end with it, however it is ended: by
#     ctest's own timeout, by a SIGKILL of its process tree as ctest sends it
#     (the detached Windows grandchild included, while a second run beside it
#     keeps running), and by a TERM to wine-run alone; the program's output
#     reaches the caller while it runs;
#  3. a program started by its file through tools/wine-run (and so through
#     tools/wine-wait.exe) gets its arguments as given, Windows quoting
#     written by the user (/demofile="a b.xml") in its raw command line as
#     written, and hands back its exit code;
#  4. a run's end as Wine botches it under load: a run whose Wine launcher
#     is killed (137) after the program ended hands back the program's code,
#     one killed before the program ended stays 137, a start that Wine's
#     loader failed before the program ran is made once more (once), and a
#     program that started and failed is not.
# Cases 2 to 4 need Wine and a display; it runs inside tools/with-wine (as under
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
# Skips itself, as GoogleTest's skipped cases are registered.
add_test(NAME skips COMMAND sh -c "echo '[  SKIPPED ] not here'")
set_tests_properties(skips PROPERTIES SKIP_REGULAR_EXPRESSION "\\\\[  SKIPPED \\\\]")
if(WITH_BROKEN)
  add_test(NAME broken COMMAND sh -c "echo always broken; exit 3")
endif()
if(WITH_MISSING)
  add_test(NAME no_program COMMAND $work/no-such-program)
  add_test(NAME no_file COMMAND true)
  set_tests_properties(no_file PROPERTIES REQUIRED_FILES $work/no-such-file)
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
check "the counts" grep -qx 'passed=3 failed=1 retried=2 skipped=1 notrun=0' "$work/report/summary.txt"

rm -f "$work/marker" "$work/marker2"
cmake -S "$work/proj" -B "$work/build" -DWITH_BROKEN=OFF >/dev/null || exit 1
"$tools/run-ctest.sh" "$work/report" --test-dir "$work/build" >"$work/run2.txt" 2>&1
rc=$?
check "a case passing on its retry passes the run" test "$rc" = 0
check "and is still counted as retried" grep -qx 'passed=3 failed=0 retried=2 skipped=1 notrun=0' "$work/report/summary.txt"
check "the slowest cases are listed" grep -q 'the ten slowest cases' "$work/report/summary.txt"

cmake -S "$work/proj" -B "$work/build" -DWITH_MISSING=ON >/dev/null || exit 1
"$tools/run-ctest.sh" "$work/report" --test-dir "$work/build" >"$work/run3.txt" 2>&1
rc=$?
check "a case that did not run fails the run" test "$rc" != 0
check "the cases that did not run are listed" listed_under 'did not run' no_program
check "with their reason" grep -q '^  no_file -- .*required file' "$work/report/summary.txt"
check "and counted as failed, not skipped" \
  grep -qx 'passed=3 failed=2 retried=0 skipped=1 notrun=2' "$work/report/summary.txt"

# --- 2. the end of a wine-run -----------------------------------------------
if [ "${HARNESS_SKIP_WINE:-0}" = 1 ]; then
  echo "skip wine-run end checks (HARNESS_SKIP_WINE=1)"
else
  # A marker per run in the environment finds every process of that run:
  # Wine passes the Unix environment on to the Windows processes a program
  # starts. Whatever a failed check leaves is ended on the way out.
  mark_a="VEXA_HARNESS_MARK=$$-a$RANDOM" mark_b="VEXA_HARNESS_MARK=$$-b$RANDOM"
  mark_c="VEXA_HARNESS_MARK=$$-c$RANDOM"
  marked() {  # marked MARK: the processes that carry MARK
    grep -lxzF -- "$1" /proc/[0-9]*/environ 2>/dev/null | sed 's#^/proc/##; s#/environ$##'
  }
  trap 'for m in "$mark_a" "$mark_b" "$mark_c"; do kill -9 $(marked "$m") 2>/dev/null; done; rm -rf "$work"' EXIT
  # The run's program says so, then starts a second cmd that loops for ever
  # (FOR /L with step 0): Wine starts that one detached.
  loop='for /l %i in (1,0,2) do rem'
  looping() {  # looping MARK: the second cmd of that run is up
    local p
    for p in $(marked "$1"); do
      tr '\0' ' ' <"/proc/$p/cmdline" 2>/dev/null | grep -q '^[^ ]*cmd\.exe /c for /l' && return 0
    done
    return 1
  }
  # Waits for progress: bounded only against a hang (cmd starts in seconds
  # under Wine, even on a loaded machine).
  wait_looping() {  # wait_looping MARK OUTPUT_FILE
    local end=$((SECONDS + 300))
    while [ $SECONDS -lt $end ]; do
      looping "$1" && grep -q '^looping' "$2" && return 0
      sleep 0.25
    done
    return 1
  }
  gone() {  # gone MARK: every process of that run ends within seconds
    local left end=$((SECONDS + 15))
    while :; do
      left=$(marked "$1")
      [ -z "$left" ] && return 0
      [ $SECONDS -lt $end ] || break
      sleep 0.25
    done
    echo "     left: $(for p in $left; do tr '\0' ' ' <"/proc/$p/cmdline"; echo; done)"
    return 1
  }
  # As ctest ends a case that runs too long (kwsys' process kill): stops the
  # process and its descendants, found by their parent, then kills each.
  tree_kill() {
    local c
    kill -STOP "$1" 2>/dev/null
    for c in $(ps -o pid= --ppid "$1"); do tree_kill "$c"; done
    kill -KILL "$1" 2>/dev/null
  }

  # ctest's own timeout, in the background while the other runs are checked.
  mkdir -p "$work/hang"
  cat >"$work/hang/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.21)
project(hang NONE)
enable_testing()
add_test(NAME hangs COMMAND env "$mark_c" "$tools/wine-run" cmd.exe /c "echo looping& cmd.exe /c $loop")
set_tests_properties(hangs PROPERTIES TIMEOUT 20)
EOF
  cmake -S "$work/hang" -B "$work/hang/build" >/dev/null || exit 1
  ctest --test-dir "$work/hang/build" >"$work/hang.txt" 2>&1 &
  hang_ctest=$!

  env "$mark_a" "$tools/wine-run" cmd.exe /c "echo looping& cmd.exe /c $loop" >"$work/a.txt" 2>&1 &
  run_a=$!
  env "$mark_b" "$tools/wine-run" cmd.exe /c "echo looping& cmd.exe /c $loop" >"$work/b.txt" 2>&1 &
  run_b=$!
  check "run A loops and its output arrives while it runs" wait_looping "$mark_a" "$work/a.txt"
  check "run B loops beside it" wait_looping "$mark_b" "$work/b.txt"
  tree_kill "$run_a"
  wait "$run_a" 2>/dev/null
  check "a SIGKILL of run A's tree ends the Windows processes it started" gone "$mark_a"
  check "and leaves run B running" looping "$mark_b"
  # A caller that knows only its own child signals wine-run alone
  # (timeout(1) would signal the whole process group).
  kill -TERM "$run_b"
  wait "$run_b"
  rc=$?
  check "wine-run ended by a TERM ($rc)" test "$rc" = 143
  check "ends the Windows processes it started" gone "$mark_b"

  wait "$hang_ctest"
  check "ctest ends a case that runs too long" grep -q 'hangs .*Timeout' "$work/hang.txt"
  check "and no process of that case is left" gone "$mark_c"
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

# --- 4. a run's end as Wine botches it under load -----------------------------
# A stand-in for Wine's loader (VEXA_WINE) that runs the real one and ends
# as FAKE_END says: "killed" with 137 after the program ended, as when the
# wineserver kills the launcher's end; "killed_early" with 137 once the
# program started, before it ended; "loader_fails" and "loader_fails_once"
# (the first time only) with 1 and an error line, starting nothing, as
# Wine's loader now and then does on a loaded machine.
if [ "${HARNESS_SKIP_WINE:-0}" != 1 ]; then
  cat >"$work/fake-wine" <<'EOF'
#!/usr/bin/env bash
case $FAKE_END in
  loader_fails_once)
    [ -e "$FAKE_STATE" ] || { touch "$FAKE_STATE"; echo "err: the loader failed" >&2; exit 1; } ;;
  loader_fails) echo "err: the loader failed" >&2; exit 1 ;;
esac
"$REAL_WINE" "$@" &
pid=$!
if [ "$FAKE_END" = killed_early ]; then
  status=${VEXA_WAIT_STATUS#Z:}
  status=${status//\\//}
  until grep -q '^started' "$status" || ! kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
  kill -KILL "$pid"
  exit 137
fi
wait "$pid"
rc=$?
[ "$FAKE_END" = killed ] && exit 137
exit "$rc"
EOF
  chmod +x "$work/fake-wine"
  # Prints nothing, counts its starts in the file named second, waits while
  # the file named third (when given) is missing, ends with its first argument.
  cat >"$work/quiet.c" <<'EOF'
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>
int main(int argc, char **argv)
{
    FILE *f = fopen(argv[2], "a");
    if (f) { fputs("ran\n", f); fclose(f); }
    while (argc > 3 && GetFileAttributesA(argv[3]) == INVALID_FILE_ATTRIBUTES) Sleep(100);
    return atoi(argv[1]);
}
EOF
  if x86_64-w64-mingw32-gcc -o "$work/quiet.exe" "$work/quiet.c"; then
    # FAKE_END, the program's code: wine-run's status, the program's starts,
    # a line wine-run says (once).
    while read -r end code want_rc want_starts want_said; do
      rm -f "$work/starts" "$work/fake-state"
      args=("$work/quiet.exe" "$code" "$work/starts")
      # Killed early: the program waits for a file never made until then.
      [ "$end" = killed_early ] && args+=("$work/no-such-file")
      FAKE_END=$end FAKE_STATE=$work/fake-state REAL_WINE=$VEXA_WINE VEXA_WINE=$work/fake-wine \
        "$tools/wine-run" "${args[@]}" </dev/null >"$work/end.out" 2>"$work/end.err"
      rc=$?
      starts=$(grep -c ran "$work/starts" 2>/dev/null)
      said=$(grep -c -- "$want_said" "$work/end.err")
      check "$end, the program's code $code: status $rc (want $want_rc), ${starts:-0} start(s), says '$want_said'" \
        test "$rc,${starts:-0},$said" = "$want_rc,$want_starts,1"
    done <<'EOF'
killed 0 0 1 killed (status 137) after the program ended with code 0$
killed 3 3 1 killed (status 137) after the program ended with code 3$
killed_early 0 137 1 wine-wait wrote: started [0-9]*$
loader_fails_once 3 3 1 never started .*: starting it once more$
loader_fails 0 1 0 never started (Wine's own errors above)$
none 1 1 1 wine-wait wrote: started [0-9]*,exit 1$
EOF
  else
    check "the quiet program builds" false
  fi
fi

[ "$fails" = 0 ] && echo "harness checks passed" || echo "$fails harness check(s) failed"
exit $((fails != 0))
