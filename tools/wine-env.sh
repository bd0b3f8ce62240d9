# Sourced by the Wine helpers: the project's Wine settings and this
# checkout's prefix. Not a program of its own.
VEXA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
VEXA_CACHE=${VEXA_CACHE:-$HOME/.cache/vexa-emberon}
# One prefix (and so one wineserver) per checkout, keyed by its path: two test
# runs from two clones on one machine never see or end each other's programs.
vexa_default_prefix() {
  local key
  key=$(printf '%s' "$VEXA_ROOT" | sha1sum | cut -c1-10)
  printf '%s/wineprefixes/%s-%s' "$VEXA_CACHE" "$(basename "$VEXA_ROOT")" "$key"
}
export WINEPREFIX=${VEXA_WINEPREFIX:-$(vexa_default_prefix)}
export WINEARCH=win64
# VEXA_WINEDEBUG lets a person turn Wine's channels back on for one run.
export WINEDEBUG=${VEXA_WINEDEBUG:--all}
# No Mono or Gecko installer prompt when the prefix is created.
export WINEDLLOVERRIDES="mscoree,mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
# Automated runs: message boxes and modal dialogs never wait for a person
# (see common/unattended.h). Set VEXA_EMBERON_UNATTENDED=0 to see them.
export VEXA_EMBERON_UNATTENDED=${VEXA_EMBERON_UNATTENDED-1}

# 32-bit Windows programs need Wine's 32-bit loader, a 32-bit Linux program.
# Kernels built without 32-bit support (ia32_emulation off) cannot run it;
# there only 64-bit programs run, through the 64-bit loader.
vexa_wine32_works() {
  [ -x /usr/lib/wine/wine ] && /usr/lib/wine/wine --version >/dev/null 2>&1
}
if [ -z "${VEXA_WINE:-}" ]; then
  if vexa_wine32_works; then VEXA_WINE=wine
  else VEXA_WINE=/usr/lib/wine/wine64; export WINELOADER=/usr/lib/wine/wine64; fi
fi
export VEXA_WINE

# Starts a private Xvfb when no display is set; exports DISPLAY and sets
# VEXA_XVFB_PID. The screen size can be chosen with VEXA_XVFB_SCREEN.
vexa_start_xvfb() {
  VEXA_XVFB_PID=
  [ -n "${DISPLAY:-}" ] && return 0
  local fifo dpy
  fifo=$(mktemp -u) && mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "${VEXA_XVFB_SCREEN:-1280x1024x24}" -nolisten tcp -noreset \
    3>"$fifo" >/dev/null 2>&1 &
  VEXA_XVFB_PID=$!
  if ! read -r -t 20 dpy <"$fifo"; then
    rm -f "$fifo"; echo "wine-env: Xvfb did not start" >&2; return 1
  fi
  rm -f "$fifo"
  export DISPLAY=":$dpy"
}

vexa_stop_xvfb() {
  if [ -n "${VEXA_XVFB_PID:-}" ]; then
    kill "$VEXA_XVFB_PID" 2>/dev/null
    wait "$VEXA_XVFB_PID" 2>/dev/null
    VEXA_XVFB_PID=
  fi
}

# Creates the prefix once (about 10 s); concurrent callers wait for the first.
# A prefix whose creation was cut short (no completion mark) is made anew.
vexa_ensure_prefix() {
  # Every test case passes here: the usual answer costs no process.
  [ -e "$WINEPREFIX/.vexa-complete" ] && return 0
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -e "$WINEPREFIX/.vexa-complete" ]; then
      if [ -e "$WINEPREFIX" ]; then
        echo "wine-env: the Wine prefix $WINEPREFIX is incomplete: making it anew" >&2
        WINEPREFIX=$WINEPREFIX wineserver -k 2>/dev/null
        rm -rf "$WINEPREFIX"
      fi
      echo "wine-env: creating the Wine prefix $WINEPREFIX" >&2
      "$VEXA_WINE" wineboot -i >/dev/null 2>&1 || true
      wineserver -w
      [ -e "$WINEPREFIX/system.reg" ] || { echo "wine-env: prefix creation failed" >&2; exit 1; }
      touch "$WINEPREFIX/.vexa-complete"
    fi
  ) 9>"$WINEPREFIX.lock"
}

# Ends every Windows process (a Wine loader) still bound to this prefix. After
# a clean session `wineserver -k` has ended them all; when the wineserver
# itself died, its processes are orphans that nothing else would ever end.
# One process looks through /proc: a few subprocesses for each of the
# machine's processes took minutes on a loaded machine.
vexa_kill_prefix_leftovers() {
  python3 - "$WINEPREFIX" <<'PY'
import os, signal, sys
mark = b"WINEPREFIX=" + os.fsencode(sys.argv[1])
for pid in filter(str.isdigit, os.listdir("/proc")):
    try:
        exe = os.readlink("/proc/%s/exe" % pid)
        if not exe.startswith(("/usr/lib/wine/", "/usr/bin/wine")):
            continue
        with open("/proc/%s/environ" % pid, "rb") as f:
            if mark in f.read().split(b"\0"):
                os.kill(int(pid), signal.SIGKILL)
    except OSError:
        pass
PY
}

# Prints the path of tools/wine-wait.exe for the program PROGRAM (a 32-bit
# launcher for a 32-bit program: a 64-bit process cannot start one here),
# built once per source text into the cache with the cross compiler; fails
# when PROGRAM is no PE file or the launcher cannot be built.
vexa_wait_exe() {
  local src="$VEXA_ROOT/tools/wine-wait/wine-wait.c" exe key pe machine cc
  pe=$(od -An -tu4 -j60 -N4 "$1" 2>/dev/null | tr -d ' ') && [ -n "$pe" ] || return 1
  machine=$(od -An -tx2 -j$((pe + 4)) -N2 "$1" 2>/dev/null | tr -d ' ')
  case $machine in
    8664) cc=x86_64-w64-mingw32-gcc ;;
    014c) cc=i686-w64-mingw32-gcc ;;
    *) return 1 ;;
  esac
  # tools/with-wine works the key out once for the whole session.
  key=${VEXA_WAIT_KEY:-$(sha1sum <"$src" | cut -c1-10)}
  exe="$VEXA_CACHE/tools/wine-wait-$machine-$key.exe"
  if [ ! -s "$exe" ]; then
    mkdir -p "$VEXA_CACHE/tools"
    (
      flock 9
      if [ ! -s "$exe" ]; then
        "$cc" -O2 -s -o "$exe.tmp" "$src" && mv -f "$exe.tmp" "$exe"
      fi
    ) 9>"$VEXA_CACHE/tools/wine-wait.lock" || return 1
    [ -s "$exe" ] || return 1
  fi
  printf '%s' "$exe"
}
