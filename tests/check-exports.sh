#!/usr/bin/env bash
# The library's dynamic symbol table: the exported C functions unmangled, the host classes with
# their virtual tables, and nothing of the library's internals.
set -euo pipefail
lib=$1
syms=$(nm -D --defined-only "$lib" | awk '{print $3}')
fail=0
for f in StartQLT MallowReporting SetHelpContext QLTDups QLTOutputType QLTLastRunResult; do
  grep -qx "$f" <<<"$syms" || { echo "missing unmangled export: $f"; fail=1; }
done
for c in ID_OBJECT ID_OBJECTLong CQLTRecord CQLTRecordSet CQLTModelObjects CQLTModelCategories \
         CQLTModelObjectProperty CQLTModelObjectInterface; do
  grep -q "^_ZTV${#c}${c}\$" <<<"$syms" || { echo "missing virtual table of $c"; fail=1; }
  grep -q "^_ZN${#c}${c}C[12]Ev\$" <<<"$syms" || { echo "missing default constructor of $c"; fail=1; }
done
# Everything else that is exported must belong to the public surface: the host classes, the
# archive and its exceptions, the picture types. Anything else is an internal symbol leaking out.
public='^(StartQLT|MallowReporting|SetHelpContext|QLT[A-Za-z]+|_Z.*(ID_OBJECT|ID_OBJECTLong|CQLTRecord|CQLTRecordSet|CQLTModelObjects|CQLTModelCategories|CQLTModelObjectProperty|CQLTModelObjectInterface|CArchive|CArchiveException|CFileException|CInvalidArgException|QLTPicture|QLTDestroyPictureList).*|_init|_fini|_edata|_end|__bss_start)$'
leaks=$(grep -Ev "$public" <<<"$syms" || true)
if [[ -n "$leaks" ]]; then
  echo "internal symbols exported:"; echo "$leaks" | c++filt; fail=1
fi
exit $fail
