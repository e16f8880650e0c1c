#!/usr/bin/env bash
# Builds the DLLs, plughost.exe and the release bundle a second time from a copy of the
# source tree in another folder (a path of a different length) and fails unless every
# DLL, the program and the bundle in dist/ are byte-identical to the copy's: the shipped
# bytes must follow from the sources alone.
#   tests/reproducible/same_bytes.sh        (from the top of the tree, after building dist/)
set -euo pipefail
cd "$(dirname "$0")/../.."
scratch=$(mktemp -d /tmp/plug-second-build.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
copy="$scratch/elsewhere/in/a/deeper/folder"
mkdir -p "$copy"
# The files a clean clone would have, plus any not yet committed (ignored ones excluded).
git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' f; do
  [ -e "$f" ] && printf '%s\0' "$f"
done | xargs -0 cp --parents -t "$copy"
(cd "$copy" && cmake --preset win32 >/dev/null && cmake --build --preset win32 --target bundle >/dev/null)
status=0
for dll in dist/*.dll dist/*.exe dist/*.zip; do
  if cmp -s "$dll" "$copy/$dll"; then
    echo "same bytes: $dll"
  else
    echo "DIFFERENT: $dll differs from a build in $copy" >&2
    status=1
  fi
done
exit $status
