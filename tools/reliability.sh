#!/usr/bin/env bash
# tools/reliability.sh [--short] [--only cycles|soak|fuzz[,...]] [--jobs N] [--seed N]
#                      [--cases N] [--case N] [--soak-minutes M] [--no-build]
# Start/stop cycles, a soak run without growth and damaged inputs that must
# never crash or hang the programs (tools/reliability/reliability.py says
# what each check does). Prints one line of figures per check and exits
# non-zero when any falls short. The full run takes a little over an hour;
# --short (the test command's form) about three minutes.
#
# Runs in one Wine session of its own (tools/with-wine), or in the caller's
# when there is one; builds the x86_64 tree first unless --no-build.
# Its own session runs on a Wine prefix of its own, beside the checkout's,
# one per work folder: two sessions on one prefix share its wineserver, and
# the end of one (`wineserver -k`) waits for or ends the other's programs, so
# a test run of the checkout, or a second run with its own --work, during the
# hour-long run would stall or break it.
set -u
ROOT=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${VEXA_DESKTOP_DISPLAY:-}" ]; then
  . "$ROOT/tools/wine-env.sh"
  work="$ROOT/build/reliability" prev=
  for arg in "$@"; do
    case $prev in --work) work=$arg ;; esac
    case $arg in --work=*) work=${arg#--work=} ;; esac
    prev=$arg
  done
  key=$(realpath -m -- "$work" | sha1sum | cut -c1-8)
  export VEXA_WINEPREFIX=${VEXA_WINEPREFIX:-$WINEPREFIX-reliability-$key}
  exec "$ROOT/tools/with-wine" "$ROOT/tools/reliability.sh" "$@"
fi
exec python3 "$ROOT/tools/reliability/reliability.py" "$@"
