#!/usr/bin/env bash
# gallery.sh [-j JOBS] [PICTURE...]
# The README gallery: runs every scene of the three programs under Wine,
# captures each window once it has drawn, and writes small PNGs (at most 640
# pixels wide, about 60 KB or less) into docs/gallery/ with their table,
# docs/gallery/README.md. A capture that stays black or blank (less than half
# of its client area drawn) fails the script, so it doubles as a check that
# every scene still draws. PICTURE... (names as in the table, without .png)
# retakes only those runs' pictures.
#
# Builds the x86_64 tree first (the legacy program's pictures come from its
# 64-bit test build, see README.md) and runs in a Wine session of its own
# with a large screen. JOBS programs run side by side (default 4), each
# window placed where no other covers it. Simulated GPUs (the full-load
# sensor profile) fill the overlays' meters and names. Takes about ten
# minutes; not part of the test suite. Each run's folder, log and full-size
# capture stay in build/gallery/. A run that has not drawn its pictures
# after VEXA_GALLERY_TIMEOUT seconds (default 900: only a hang or a scene
# that stays black takes that long) fails.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"

jobs=4
while [ $# -gt 0 ]; do
  case $1 in
    -j) jobs=$2; shift 2 ;;
    -j*) jobs=${1#-j}; shift ;;
    -h|--help) sed -n '2,20p' "$0"; exit 0 ;;
    *) break ;;
  esac
done
only=("$@")

if [ -z "${VEXA_GALLERY_SESSION:-}" ]; then
  cmake --preset x86_64 >/dev/null
  cmake --build --preset x86_64 >&2
  # Room for several windows side by side, away from the top-left corner
  # and the middle, where programs open theirs.
  export VEXA_GALLERY_SESSION=1 VEXA_XVFB_SCREEN=${VEXA_XVFB_SCREEN:-2560x1600x24}
  exec tools/with-wine "$0" -j "$jobs" "${only[@]}"
fi

timeout=${VEXA_GALLERY_TIMEOUT:-900}
bin=$ROOT/build/x86_64/bin
work=$ROOT/build/gallery
out=$ROOT/docs/gallery
mkdir -p "$work" "$out"

# Unix paths reach Windows programs through drive Z:.
winpath() { local p="Z:$1"; printf '%s' "${p//\//\\}"; }
profile() { winpath "$ROOT/platform/gpu_sensors/profiles/$1.profile"; }
export VEXA_GPU_PROFILE
VEXA_GPU_PROFILE=$(profile full-load)

# program KIND: sets `exe`, `log` and `files`, what the program needs beside
# it (linked into the build tree: each run writes its log and settings into
# a folder of its own).
program() {
  case $1 in
    legacy) exe=VexaEmberon.exe log=emberon_log.txt files="$exe emdata.dll Graphics Audio" ;;
    host) exe=Vexa_Emberon.exe log=_vexa_emberon_log.txt
      files="$exe qel_x64.dll qel_3d_x64.dll emberon_data_x64.dll plugins data media" ;;
    led) exe=vexa-gtx-led-controller.exe log='' files=$exe ;;
  esac
}

# Window sizes. The legacy program takes the outer size (the client area is
# 6 x 25 pixels smaller); the host takes the client size. The OpenGL 4
# scenes take from seconds to minutes a frame here: they run smaller.
legacy_size=(/width=640 /height=360)
legacy_small=(/width=480 /height=270)
host_size=(/width=640 /height=360)
host_small=(/width=480 /height=270)
# The window title once the first second's frame rate is in.
fps_legacy="FPS="
fps_host="FPS,"

# The table, in this order: picture, test id or row, what it shows.
pictures=(
  "fur-gl2|2003|Fur burn-in on OpenGL 2 (stability run): the furry logo object, the HUD, both boards' load and temperature meters"
  "fur-gl3|2102|Fur burn-in on OpenGL 3"
  "fur-d3d9|2006|Fur burn-in on Direct3D 9"
  "fur-d3d10|2010|Fur burn-in on Direct3D 10"
  "fur-d3d11|2015|Fur burn-in on Direct3D 11"
  "zelbench-1-fur|2206|Zelbench benchmark (CPU physics), graphics test 1, fur rendering, while it warms up: the furry logo on the ground, the boards' panel and temperature graphs"
  "zelbench-2-tessellation|2206|Zelbench, graphics test 2, tessellation: a displaced sphere"
  "zelbench-3-physx|2206|Zelbench, physics test: a cloth flag (the fluid's particles are counted in the HUD)"
  "zelbench-4-instancing|2206|Zelbench, graphics test 3, geometry instancing: the field of cubes"
  "zelbench-5-combined|2206|Zelbench, combined test: everything at once through the depth-of-field pass"
  "test-2001-triangle|2001|3D test Triangle of Death (OpenGL 2), started from the launcher's 3D Tests page (no HUD in this test)"
  "test-2002-wavy-plane|2002|3D test Wavy Plane (OpenGL 2)"
  "test-2101-fractal-flame|2101|3D test Fractal Flame (OpenGL 3): two million points"
  "test-2201-gf-oc|2201|3D test GF OC Test (OpenGL 4): a highly tessellated object"
  "test-2202-tessy-spheres|2202|3D test Tessy Spheres on Plane (OpenGL 4): furry, tessellated spheres on a tiled plane"
  "test-2203-tessy-spheres-v2|2203|3D test Tessy Spheres on Plane v2 (OpenGL 4)"
  "test-2204-furry-tessy|2204|3D test Furry and Tessy Test (OpenGL 4): a furry, tessellated object"
  "launcher|VexaEmberon|The legacy program's launcher: the two boards' facts and live bars, the 3D Tests page"
  "result-dialog|2003, benchmark|The result dialog after a short fur benchmark, with the score submission form"
  "host-1006|1006|GPU core burner v2 (Varaz Udidi): a furry torus"
  "host-1005|1005|GPU core burner (Furry Vexa): the furry logo"
  "host-1000|1000|GPU core burner (Varaz Udidi): a furry torus"
  "host-1001|1001|GPU memory burner (1024MB): the furry logo; here the engine stand-in runs out of memory after 8 layer textures"
  "host-1002|1002|GPU memory burner (2048MB), likewise"
  "host-1003|1003|GPU memory burner (3072MB), on a 2048 MB board the 2048 MB test, likewise"
  "host-1200|1200|PhysX 3 Fluids (GPU): particles falling onto the emblem; without a GPU for physics the fluid runs on the CPU"
  "host-1201|1201|PhysX 3 Fluids (CPU)"
  "host-1202|1202|PhysX 3 Rigid Bodies (CPU): spheres falling onto the plane"
  "host-1010|1010|Vexa HSD (HdrShadowDof): HDR lighting, shadows and depth of field"
  "host-1020|1020|Tessellation burner: a displaced sphere (tessellation levels 16)"
  "host-1021|1021|Tessellated Spheres (X32): four displaced spheres, here at levels 16 (a frame at 32 takes minutes on the software rasteriser)"
  "host-1022|1022|Tessellated Spheres (X64), likewise at levels 16"
  "host-1100|1100|Dovad er Ezuva v1.0 (piece of cake): tessellated terrain and water (levels 16)"
  "host-1101|1101|Dovad er Ezuva v1.0 (let's rock) (levels 32)"
  "host-1102|1102|Dovad er Ezuva v1.0 (nightmare), here at levels 16 (a frame at 64 takes minutes)"
  "host-dialog|Vexa_Emberon|The host's main dialog: test catalogue, presets, resolution, antialiasing"
  "led-controller|vexa-gtx-led-controller|The LED controller's dialog on a board with a logo LED (mixed.profile)"
)

# run KIND NAME [ENV=VALUE...] SHOT-OPTIONS... -- PROGRAM-ARGUMENTS...
# One program run in build/gallery/NAME/ whose pictures gallery-capture
# takes (--shot PICTURE and its options, see tools/gallery/gallery_capture.cpp).
# In this order: the longest runs first, the heavy OpenGL 4 ones spread
# among lighter ones, so that a few at a time share the processors.
runs=()
run() { runs+=("$(printf '%q ' "$@")"); }
gl4_test() {  # gl4_test ID NAME: a frame takes up to minutes; the first after the title shows the HUD's figures
  run legacy "test-$1" --shot "test-$1-$2" --class Vexa3DApp --title "$fps_legacy" --frames 1 \
    -- /display_gui=0 "/test3d=$1" /run_mode=2 "${legacy_small[@]}"
}
host_scene() {  # host_scene ID [ENV=VALUE...] [SHOT-OPTIONS...] -- ARGUMENTS...
  local id=$1 envs=(); shift
  while [[ $1 == [A-Z]*=* ]]; do envs+=("$1"); shift; done
  run host "host-$id" "${envs[@]}" --shot "host-$id" --class ShadewrightWindowClass --title "$fps_host" "$@"
}
tessellated() { host_scene "$1" -- /nogui "/test3d_name=$1" "${host_small[@]}" "${@:2}"; }
fur() {  # fur ID API
  run legacy "fur-$2" --shot "fur-$2" --class Tuftor3DWindow --title "$fps_legacy" \
    -- /display_gui=0 "/test3d=$1" /run_mode=2 "${legacy_size[@]}" /nomenubar
}

# Zelbench logs each sub-test's start; the first starts before the warm-up.
run legacy zelbench \
  --shot zelbench-1-fur --class Tuftor3DWindow --line "Zelbench sub-test started: GRAPHICS TEST 1" \
  --title "$fps_legacy" --frames 3 \
  --shot zelbench-2-tessellation --line "Zelbench sub-test started: GRAPHICS TEST 2" --frames 3 \
  --shot zelbench-3-physx --line "Zelbench sub-test started: PHYSX TEST" --frames 40 \
  --shot zelbench-4-instancing --line "Zelbench sub-test started: GRAPHICS TEST 3" --frames 3 \
  --shot zelbench-5-combined --line "Zelbench sub-test started: COMBINED TEST" --frames 6 \
  -- /display_gui=0 /test3d=2206 /run_mode=1 "${legacy_size[@]}" /nomenubar /noscore
gl4_test 2201 gf-oc
gl4_test 2202 tessy-spheres
# The host's tessellation rows at their own levels where a frame takes
# seconds here, at 16 where it takes minutes (the spheres at 32 and 64, the
# terrain at 64).
level16=(/tess_level_outer=16 /tess_level_inner=16)
tessellated 1020
tessellated 1021 "${level16[@]}"
gl4_test 2203 tessy-spheres-v2
tessellated 1022 "${level16[@]}"
tessellated 1100
gl4_test 2204 furry-tessy
tessellated 1101
tessellated 1102 "${level16[@]}"
for id in 1006 1005 1000 1010 1200 1201; do host_scene "$id" -- /nogui "/test3d_name=$id" "${host_size[@]}"; done
# The memory burners size their layer textures by GPU 0's memory (2048 MB on
# the sensor profile's first board); making up to 90 of them takes minutes
# here. The engine stand-in answers out-of-memory after the eighth, as a
# full board would, and the scene draws with the layers it has.
for id in 1001 1002 1003; do
  host_scene "$id" VEXA_QEL_TEXTURE_OOM_AFTER=8 -- /nogui "/test3d_name=$id" "${host_size[@]}"
done
# Ten spheres a second fall: some seconds of frames make a heap.
host_scene 1202 --frames 80 -- /nogui /test3d_name=1202 "${host_size[@]}"
fur 2003 gl2
fur 2102 gl3
fur 2006 d3d9
fur 2010 d3d10
fur 2015 d3d11
run legacy test-2002 --shot test-2002-wavy-plane --class Vexa3DApp --title "$fps_legacy" \
  -- /display_gui=0 /test3d=2002 /run_mode=2 "${legacy_size[@]}"
run legacy test-2101 --shot test-2101-fractal-flame --class Vexa3DApp --title "$fps_legacy" \
  -- /display_gui=0 /test3d=2101 /run_mode=2 "${legacy_size[@]}"
# The launcher, then the triangle test, which only the launcher starts (a
# still picture without a HUD: taken when two captures agree).
run legacy launcher \
  --shot launcher --class '#32770' --frames 0 \
  --shot test-2001-triangle --choose "1157=Triangle of Death" --click "Run stress test" --class Vexa3DApp --frames 0 \
  --title "$fps_legacy" -- "${legacy_size[@]}" /fullscreen=0
# Dialogs of unattended runs close themselves after VEXA_EMBERON_UNATTENDED
# ms: these stay until the capture closes them.
run legacy result-dialog VEXA_EMBERON_UNATTENDED=900000 --shot result-dialog --class '#32770' --frames 0 \
  -- /display_gui=0 /test3d=2003 /run_mode=1 /width=320 /height=240 /max_time=2000
run host host-dialog VEXA_EMBERON_UNATTENDED=900000 --shot host-dialog --class '#32770' --frames 0 --surface --
# A board set whose first board has a logo LED.
run led led-controller VEXA_EMBERON_UNATTENDED=900000 "VEXA_GPU_PROFILE=$(profile mixed)" \
  --shot led-controller --class '#32770' --frames 0 --

# The shots of a run (the names after --shot).
shots_of() { local prev='' a; for a in "$@"; do [ "$prev" = --shot ] && echo "$a"; prev=$a; done; }

# Every picture of the table comes from a run.
all_shots=" $(for r in "${runs[@]}"; do eval "set -- $r"; shots_of "$@"; done | tr '\n' ' ')"
for p in "${pictures[@]}"; do
  [[ $all_shots == *" ${p%%|*} "* ]] || { echo "gallery: no run takes ${p%%|*}" >&2; exit 2; }
done

wanted() {  # wanted SHOT...: one of them is asked for (no names: all are)
  [ ${#only[@]} -eq 0 ] && return 0
  local s o
  for s in "$@"; do for o in "${only[@]}"; do [ "$o" = "$s" ] && return 0; done; done
  return 1
}

# shrink RAW OUT: a palette PNG at most 640 pixels wide of about 60 KB or
# less: dithered where that fits (smooth shades without bands), else the
# most colours that fit, and a smaller picture only when 32 do not (a crisp
# HUD rather than smooth shades). Deterministic: the same capture gives the
# same bytes.
limit=61440
shrink() {
  local raw=$1 png=$2 width palette
  width=$(identify -format '%w' "$raw")
  [ "$width" -gt 640 ] && width=640
  while :; do
    for palette in FloydSteinberg:256 FloydSteinberg:128 None:256 None:192 None:128 None:96 None:64 None:48 None:32; do
      convert "$raw" -resize "${width}x>" -strip -dither "${palette%:*}" -colors "${palette#*:}" \
        -define png:compression-level=9 -define png:exclude-chunks=date,time PNG8:"$png.tmp"
      if [ "$(stat -c %s "$png.tmp")" -le "$limit" ]; then mv -f "$png.tmp" "$png"; return 0; fi
    done
    width=$((width * 9 / 10))
  done
}

# do_run KIND NAME [ENV=VALUE...] SHOT-OPTIONS... -- PROGRAM-ARGUMENTS...
# One run in its own folder through gallery-capture (its output in
# capture.txt, its exit code in rc); each shot that was drawn is shrunk
# into docs/gallery. A shot that was not keeps its full-size capture here
# only, for a person to look at.
do_run() {
  local kind=$1 name=$2; shift 2
  local dir=$work/$name envs=() args=() files exe log f s rc=0
  rm -rf "$dir"
  mkdir -p "$dir"
  while [[ $1 == [A-Z]*=* ]]; do envs+=("$1"); shift; done
  program "$kind"
  for f in $files; do ln -s "$bin/$f" "$dir/$f"; done
  [ -n "$log" ] && args+=(--log "$log")
  args+=(--timeout "$timeout")
  local shots=()
  while [ "$1" != -- ]; do
    if [ "$1" = --shot ]; then shots+=("$2"); args+=(--shot "$2.png"); shift 2; else args+=("$1"); shift; fi
  done
  shift
  (cd "$dir" && env "${envs[@]}" "$ROOT/tools/wine-run" "$bin/gallery-capture.exe" "${args[@]}" \
    -- "$exe" "$@") >"$dir/capture.raw" 2>&1 || rc=$?
  tr -d '\r' <"$dir/capture.raw" >"$dir/capture.txt"
  echo "$rc" >"$dir/rc"
  for s in "${shots[@]}"; do
    grep -qE "^$s\.png: [0-9]+ % drawn\$" "$dir/capture.txt" && shrink "$dir/$s.png" "$out/$s.png"
  done
  return 0
}

start=$(date +%s)
elapsed() { echo "$(( $(date +%s) - start )) s"; }
running=0
for r in "${runs[@]}"; do
  eval "set -- $r"
  # shellcheck disable=SC2046
  wanted $(shots_of "$@") || continue
  while [ "$running" -ge "$jobs" ]; do
    wait -n
    running=$((running - 1))
  done
  echo "[gallery] $(elapsed): $2"
  do_run "$@" &
  running=$((running + 1))
done
wait
echo "[gallery] $(elapsed): every run has ended"

# Every shot asked for must have been drawn, every program must have ended.
status=0
for r in "${runs[@]}"; do
  eval "set -- $r"
  names=$(shots_of "$@")
  # shellcheck disable=SC2086
  wanted $names || continue
  dir=$work/$2
  rc=$(cat "$dir/rc" 2>/dev/null || echo none)
  missing=
  for s in $names; do
    grep -qE "^$s\.png: [0-9]+ % drawn\$" "$dir/capture.txt" 2>/dev/null || missing="$missing $s"
  done
  if [ "$rc" != 0 ] || [ -n "$missing" ]; then
    echo "[gallery] FAILED $2 (exit code $rc; not taken:${missing:- none}), see $dir:" >&2
    sed 's/^/    /' "$dir/capture.txt" >&2
    status=1
  fi
done

{
  echo "# Gallery"
  echo
  echo "Every scene of Vexa Emberon as it draws under Wine on a software rasteriser (no GPU), with two"
  echo "simulated boards (\`platform/gpu_sensors/profiles/full-load.profile\`) in the overlays. The"
  echo "pictures are made by \`tools/gallery.sh\` from real runs; the legacy program's come from its"
  echo "64-bit test build. A scene that draws black or blank fails that script."
  echo
  echo "\`bash tools/gallery.sh\` retakes them all (about twelve minutes here). Names from the first column"
  echo "retake only those runs' pictures, the others stay as they are: after a change to the OpenGL 4"
  echo "tests, \`bash tools/gallery.sh test-2201-gf-oc test-2202-tessy-spheres test-2203-tessy-spheres-v2"
  echo "test-2204-furry-tessy\`. A name of a Zelbench sub-test retakes all five (one run takes them). A"
  echo "scene that stays black fails once \`VEXA_GALLERY_TIMEOUT\` seconds have passed (default 900, for the"
  echo "OpenGL 4 scenes' slow frames); each run's log and full-size capture stay in \`build/gallery/\`."
  echo
  echo "| picture | test id or row | what it shows |"
  echo "|---|---|---|"
  for p in "${pictures[@]}"; do
    IFS='|' read -r name id text <<<"$p"
    echo "| ![$name]($name.png) | $id | $text |"
  done
} >"$out/README.md"

echo "[gallery] $(elapsed): docs/gallery has $(find "$out" -name '*.png' | wc -l) pictures"
exit $status
