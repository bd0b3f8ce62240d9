#!/usr/bin/env bash
# The main job: a GUI-less fur burn-in benchmark (OpenGL 2, 320x240, 10 s after
# the 4 s warm-up) of VexaEmberon, then its score, read from the row the run
# appended to Emberon_Scores.csv. Sets up and builds what it needs first.
#
# The 64-bit build of the legacy program is run: 32-bit programs cannot run
# on kernels without 32-bit support (see README.md). Extra arguments are
# passed on to the program (for example /width=640 /height=480).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"

bash tools/setup.sh >&2
cmake --preset x86_64 >/dev/null
cmake --build --preset x86_64 --target VexaEmberon >&2

bin=$ROOT/build/x86_64/bin
scores=$bin/Emberon_Scores.csv
before=0
[ -f "$scores" ] && before=$(wc -l <"$scores")

echo "Running the fur benchmark (about 20 s)..." >&2
(cd "$bin" && timeout 300 "$ROOT/tools/wine-run" ./VexaEmberon.exe /display_gui=0 /test3d=2003 \
  /run_mode=1 /width=320 /height=240 /max_time=10000 /log_score /noscore "$@") || {
  rc=$?
  echo "The benchmark failed (exit code $rc); see $bin/emberon_log.txt" >&2
  exit 1
}

after=0
[ -f "$scores" ] && after=$(wc -l <"$scores")
if [ "$after" -le "$before" ]; then
  echo "The benchmark appended no score row; see $bin/emberon_log.txt" >&2
  exit 1
fi
python3 - "$scores" <<'PY'
import csv, sys
with open(sys.argv[1], encoding="cp1252", newline="") as f:
    rows = list(csv.reader(f))
head, last = rows[0], rows[-1]
row = dict(zip(head, last))
print(f"Fur benchmark score: {row['Max frames']} points "
      f"({row['Width']}x{row['Height']}, average {row['AVG FPS']} FPS, {row['Renderer']})")
PY
