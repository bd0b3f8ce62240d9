#!/usr/bin/env bash
# check_deterministic.sh ASSETGEN FONT_DIR [BUILT_ASSET_DIR]
# Runs the asset generator twice (with different thread counts) into fresh
# folders and fails unless both outputs are byte for byte the same; with
# BUILT_ASSET_DIR, the build's own output must match them too.
set -eu
gen=$1 fonts=$2 built=${3:-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$gen" --out "$tmp/a" --fonts "$fonts" --jobs 8
"$gen" --out "$tmp/b" --fonts "$fonts" --jobs 3
diff -r "$tmp/a" "$tmp/b"
if [ -n "$built" ]; then
  diff -r "$tmp/a" "$built"
fi
echo "identical: $(find "$tmp/a" -type f | wc -l) files, $(du -sb "$tmp/a" | cut -f1) bytes"
