#!/usr/bin/env bash
# check_deterministic.sh ASSETGEN FONT_DIR [BUILT_ASSET_DIR]
# Runs the asset generator twice (with different thread counts) into fresh
# folders and fails unless both outputs are byte for byte the same; with
# BUILT_ASSET_DIR, every file of the build's own output must match too (files
# that an older generator left there are not looked at).
set -eu
gen=$1 fonts=$2 built=${3:-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$gen" --out "$tmp/a" --fonts "$fonts" --jobs 8
"$gen" --out "$tmp/b" --fonts "$fonts" --jobs 3
diff -r "$tmp/a" "$tmp/b"
if [ -n "$built" ]; then
  (cd "$tmp/a" && find . -type f) | while read -r f; do
    cmp "$tmp/a/$f" "$built/$f" || exit 1
  done
fi
echo "identical: $(find "$tmp/a" -type f | wc -l) files, $(du -sb "$tmp/a" | cut -f1) bytes"
