#!/usr/bin/env bash
# in-virtual-desktop.sh PROGRAM [ARGS...]
# Runs a test program in a Wine virtual desktop of its own (a name per run:
# two programs started in one desktop at once do not both run).
exec "$(dirname "$0")/../../tools/wine-desktop" --size 640x480 --name "vexa-led-$$" "$@"
