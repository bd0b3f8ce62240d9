#!/usr/bin/env bash
# in-virtual-desktop.sh PROGRAM [ARGS...]
# Runs a test program in a Wine virtual desktop of its own (a name per run:
# two programs started in one desktop at once do not both run), of the one
# size every desktop of the test suite uses (see tools/wine-desktop).
exec "$(dirname "$0")/../../tools/wine-desktop" --name "vexa-led-$$" "$@"
