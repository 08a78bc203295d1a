#!/usr/bin/env bash
# Installs a build into a staging folder (DESTDIR) under a prefix of its own and checks the tree as
# a host's developer meets it: the library with its SONAME, the public headers each compiling on
# its own, quillet.pc, the CMake package, the program, the manual page. Then it
# builds the installed example host out of tree, once with the CMake package and once with
# pkg-config, runs both and compares the report they write. Last, the installed program finds its
# examples, its conversion library and its windows under the prefix.
#
#   install_test.sh --build DIR --source DIR --version X.Y --libdir lib --cxx COMPILER
#                   [--sanitize=FLAGS]   (a sanitized library needs a host built with them)
set -euo pipefail

sanitize=""
while [[ $# -gt 0 ]]; do
  case "$1" in
    --build) build=$2 ;;
    --source) source=$2 ;;
    --version) version=$2 ;;
    --libdir) libdir=$2 ;;
    --cxx) cxx=$2 ;;
    --sanitize=*) sanitize=${1#--sanitize=}; shift; continue ;;
    *) echo "install_test: unknown argument $1" >&2; exit 2 ;;
  esac
  shift 2
done

work=$(mktemp -d "${TMPDIR:-/tmp}/quillet-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
expect_eq() {  # name, expected, actual
  [[ "$2" == "$3" ]] || fail "$1: expected '$2', got '$3'"
}

# The prefix is only a name: everything goes under the staging folder.
prefix=/opt/quillet-staged
stage=$work/stage
root=$stage$prefix
unset LD_LIBRARY_PATH
export XDG_CONFIG_HOME=$work/config QUILLET_OPEN=none

if ! DESTDIR=$stage cmake --install "$build" --prefix "$prefix" > "$work/install.log" 2>&1; then
  cat "$work/install.log" >&2
  echo "FAIL: cmake --install" >&2
  exit 1
fi

# --- what is installed, and where ------------------------------------------------------------
while IFS= read -r file; do
  case "${file#"$root"/}" in
    bin/quillet | "$libdir"/libquillet.so* | "$libdir"/libquillet-kvx.so | "$libdir"/libquillet-wx.so) ;;
    include/quillet/*.h) ;;
    "$libdir"/pkgconfig/quillet.pc | "$libdir"/cmake/Quillet/*.cmake) ;;
    share/man/man1/quillet.1 | share/doc/quillet/* | share/quillet/examples/*) ;;
    *) fail "installed a file nobody asked for: ${file#"$stage"}" ;;
  esac
done < <(find "$stage" -type f -o -type l)

# The public headers and nothing else, each compiling on its own from the installed folder.
expect_eq "installed headers" "$(cd "$source/include/quillet" && ls ./*.h)" "$(cd "$root/include/quillet" && ls ./*.h)"
for header in "$root"/include/quillet/*.h; do
  name=quillet/$(basename "$header")
  echo "#include <$name>" | "$cxx" -std=c++20 -fsyntax-only -Wall -Wextra -Werror -I"$root/include" -x c++ - \
    || fail "$name does not compile on its own"
done

# The library: real file, SONAME link and development link.
major=${version%%.*}
lib=$root/$libdir
[[ -f "$lib/libquillet.so.$version" && ! -L "$lib/libquillet.so.$version" ]] || fail "no libquillet.so.$version"
expect_eq "SONAME link" "libquillet.so.$version" "$(readlink "$lib/libquillet.so.$major" || true)"
expect_eq "development link" "libquillet.so.$major" "$(readlink "$lib/libquillet.so" || true)"
expect_eq "SONAME" "libquillet.so.$major" \
  "$(readelf -d "$lib/libquillet.so.$version" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')"

# The program: its version; it holds the library's code and links system libraries only, so it has
# no RUNPATH (none into the build tree) and nothing unresolved.
expect_eq "quillet --version" "quillet $version" "$("$root/bin/quillet" --version)"
# (Tool output is read whole before it is searched: with pipefail, a grep -q that stops early would
# fail the pipe.)
dynamic=$(readelf -d "$root/bin/quillet")
if grep -Eq '\((RPATH|RUNPATH)\)' <<< "$dynamic"; then
  fail "the installed program keeps a search path: $(grep -E 'R(UN)?PATH' <<< "$dynamic")"
fi
libraries=$(ldd "$root/bin/quillet")
if grep -Eq 'not found|libquillet' <<< "$libraries"; then
  fail "the installed program links: $(grep -E 'not found|libquillet' <<< "$libraries")"
fi

# The manual page renders without a warning and names the version and the commands.
man_page=$root/share/man/man1/quillet.1
if MANWIDTH=100 man --warnings -P cat -l "$man_page" > "$work/man.txt" 2> "$work/man.err"; then
  [[ ! -s "$work/man.err" ]] || fail "man -l warns: $(cat "$work/man.err")"
  grep -q "Quillet $version" "$work/man.txt" || fail "the manual page does not name version $version"
  for command in "quillet run" "quillet template build" "quillet model show"; do
    grep -q "^   $command\$" "$work/man.txt" || fail "the manual page has no section for $command"
  done
  grep -q "$prefix/share/doc/quillet" "$work/man.txt" || fail "the manual page does not point to $prefix/share/doc/quillet"
else
  fail "man -l $man_page: $(cat "$work/man.err")"
fi

# --- pkg-config, as a cross or staged build sees it -------------------------------------------
export PKG_CONFIG_LIBDIR=$lib/pkgconfig PKG_CONFIG_SYSROOT_DIR=$stage
unset PKG_CONFIG_PATH
pc() {  # pkg-config's answer without the blank it may end with
  local out
  out=$(pkg-config "$@" quillet)
  echo "${out%"${out##*[![:space:]]}"}"
}
expect_eq "pkg-config --modversion" "$version" "$(pc --modversion)"
expect_eq "pkg-config --cflags" "-I$root/include" "$(pc --cflags)"
expect_eq "pkg-config --libs" "-L$lib -lquillet" "$(pc --libs)"
expect_eq "quillet.pc prefix" "prefix=$prefix" "$(grep '^prefix=' "$lib/pkgconfig/quillet.pc")"

# --- the example host, built against the installed tree -------------------------------------
example=$root/share/quillet/examples/host
# What the template asks for, as the comma-separated report writes it (CR LF lines).
printf '%s\r\n' \
  '"Author Name","Author Born","Books Title","Books Year"' \
  '"Ines Marrow",1961,"Salt Roads",1994' \
  ',,"The Tide Clock",2003' \
  '"Tomas ""Tom"" Quay",,"Lanterns, Ropes & Knots",2011' \
  '' '' > "$work/expected.csv"

run_host() {  # name, host program, template
  local folder=$work/run-$1
  mkdir -p "$folder"
  cp "$3" "$folder/report.qlt"
  if ! "$2" "$folder/report.qlt" > "$folder/out.txt" 2>&1; then
    fail "$1: the example host failed: $(cat "$folder/out.txt")"
    return
  fi
  cmp -s "$work/expected.csv" "$folder/report/report.csv" \
    || fail "$1: the report differs: $(diff "$work/expected.csv" "$folder/report/report.csv" | head -20)"
  local libraries
  libraries=$(ldd "$2")
  grep -q "libquillet.so.$major => $lib/libquillet.so.$major" <<< "$libraries" \
    || fail "$1: the host does not load the installed library: $(grep quillet <<< "$libraries")"
}

# With the CMake package (which also runs the installed program to make the template).
unset PKG_CONFIG_LIBDIR PKG_CONFIG_SYSROOT_DIR
if cmake -S "$example" -B "$work/cmake-build" -G Ninja -DCMAKE_PREFIX_PATH="$root" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_CXX_FLAGS="-g $sanitize" -DCMAKE_EXE_LINKER_FLAGS="$sanitize" > "$work/cmake.log" 2>&1 \
  && cmake --build "$work/cmake-build" >> "$work/cmake.log" 2>&1; then
  grep -q "Quillet_DIR:PATH=$lib/cmake/Quillet" "$work/cmake-build/CMakeCache.txt" \
    || fail "CMake found another Quillet package"
  run_host cmake "$work/cmake-build/example-host" "$work/cmake-build/report.qlt"
else
  fail "the example host does not build with CMake: $(tail -30 "$work/cmake.log")"
fi

# With pkg-config and make, in a copy of the installed example.
cp -r "$example" "$work/make-build"
if PKG_CONFIG_LIBDIR=$lib/pkgconfig PKG_CONFIG_SYSROOT_DIR=$stage \
  make -C "$work/make-build" CXX="$cxx" CXXFLAGS="-g -Wall -Wextra -Werror $sanitize" LDFLAGS="$sanitize" \
  QUILLET="$root/bin/quillet" example-host report.qlt > "$work/make.log" 2>&1; then
  run_host pkg-config "$work/make-build/example-host" "$work/make-build/report.qlt"
else
  fail "the example host does not build with pkg-config: $(tail -30 "$work/make.log")"
fi

# --- the installed program finds what it loads, and its examples, from its own place ----------
# Away from the source tree, the demo finds PREFIX/share/quillet/examples and converts the older
# reports there with the installed conversion library.
if ! (cd "$work" && "$root/bin/quillet" demo --out "$work/demo") > "$work/demo.log" 2>&1; then
  fail "the installed program's demo: $(tail -20 "$work/demo.log")"
fi
# The windows' object is found under the staged prefix: given a display that cannot be opened, the
# program says so, not that its windows are missing. (GTK's own allocations are not ours to check.)
if [[ -e $root/$libdir/libquillet-wx.so ]]; then
  DISPLAY=:nowhere WAYLAND_DISPLAY= ASAN_OPTIONS=detect_leaks=0 "$root/bin/quillet" browse \
    --model "$root/share/quillet/examples/sample-schema.sql" > "$work/browse.log" 2>&1 || true
  grep -q "need a display" "$work/browse.log" || fail "the installed program's windows: $(cat "$work/browse.log")"
fi

if [[ $failures -ne 0 ]]; then
  echo "install_test: $failures check(s) failed" >&2
  exit 1
fi
echo "install_test: the installed tree builds and runs the example host"
