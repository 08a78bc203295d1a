#!/usr/bin/env bash
# Configures the fuzz build as `make fuzz` does (clang, libFuzzer instrumentation) into a temporary
# folder and checks its plan without compiling: every fuzz target the Makefile runs exists, and
# building them links no shared object (the desktop's, the library's and the conversion library's
# links cannot take the fuzz instrumentation, whose runtime only the fuzz targets carry), nor does
# the configuration offer the desktop at all. Exits 77 (skipped) without clang.
#
# Usage: fuzz_build_check.sh SOURCE_DIR
set -euo pipefail

SOURCE=$1
command -v clang++ >/dev/null || { echo "clang++ is not installed: skipped"; exit 77; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

if ! CC=clang CXX=clang++ cmake -S "$SOURCE" -B "$WORK" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUILLET_FUZZ=ON -DQUILLET_TESTS=OFF >"$WORK/configure.log" 2>&1; then
  echo "FAIL: the fuzz configuration does not configure:" >&2
  cat "$WORK/configure.log" >&2
  exit 1
fi

read -r -a targets <<<"$(make -s --no-print-directory -C "$SOURCE" fuzz-targets)"
[ "${#targets[@]}" -gt 0 ] || { echo "FAIL: the Makefile names no fuzz target" >&2; exit 1; }

# The commands building the targets would run; an unknown target fails here.
if ! ninja -C "$WORK" -t commands "${targets[@]}" >"$WORK/commands" 2>"$WORK/ninja.log"; then
  echo "FAIL: the fuzz configuration lacks a target of the Makefile (${targets[*]}):" >&2
  cat "$WORK/ninja.log" >&2
  exit 1
fi
status=0
for t in "${targets[@]}"; do
  grep -q -- "-o fuzz/$t " "$WORK/commands" || { echo "FAIL: nothing links fuzz/$t" >&2; status=1; }
done
if grep -E -- '-shared' "$WORK/commands" | grep -oE -- '-o [^ ]+' >"$WORK/shared"; then
  echo "FAIL: building the fuzz targets links shared objects:" >&2
  cat "$WORK/shared" >&2
  status=1
fi
if ninja -C "$WORK" -t targets all | grep -q 'quillet-wx'; then
  echo "FAIL: the fuzz configuration builds the desktop's shared object" >&2
  status=1
fi
[ "$status" = 0 ] && echo "the fuzz configuration builds ${targets[*]} and no shared object"
exit "$status"
