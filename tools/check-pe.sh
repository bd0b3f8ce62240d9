#!/usr/bin/env bash
# check-pe.sh OBJDUMP BINDIR ARCH
# Checks every program and library of a build tree: no runtime DLL of the
# compiler is imported (the C and C++ runtimes and winpthreads are linked
# statically), and 32-bit programs are large-address-aware.
set -u
objdump=$1 dir=$2 arch=$3
status=0 count=0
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
echo "checked $count binaries in $dir"
exit $status
