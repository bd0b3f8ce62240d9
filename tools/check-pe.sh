#!/usr/bin/env bash
# check-pe.sh OBJDUMP BINDIR ARCH [DELIVERABLE...]
# Checks every program and library of a build tree: no runtime DLL of the
# compiler is imported (the C and C++ runtimes and winpthreads are linked
# statically), and 32-bit programs are large-address-aware. Each DELIVERABLE
# (a file name in BINDIR) must exist; a tree with no binary at all fails.
set -u
objdump=$1 dir=$2 arch=$3
shift 3
status=0 count=0
for f in "$@"; do
  [ -f "$dir/$f" ] || { echo "FAIL $dir/$f: deliverable missing"; status=1; }
done
shopt -s nullglob
for f in "$dir"/*.exe "$dir"/*.dll; do
  count=$((count + 1))
  info=$("$objdump" -p "$f") || { echo "FAIL $f: objdump failed"; status=1; continue; }
  bad=$(grep -oiE 'DLL Name: (libstdc\+\+|libgcc_s|libwinpthread)[^ ]*' <<<"$info")
  if [ -n "$bad" ]; then echo "FAIL $f imports a compiler runtime: $bad"; status=1; fi
  if [ "$arch" = i686 ] && [[ $f == *.exe ]] && ! grep -qi 'large address aware' <<<"$info"; then
    echo "FAIL $f is not large-address-aware"; status=1
  fi
done
[ "$count" -gt 0 ] || { echo "FAIL no program or library in $dir"; status=1; }
echo "checked $count binaries in $dir"
exit $status
