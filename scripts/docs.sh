#!/usr/bin/env bash
# Builds the HTML reference of the class interface into build/docs/html (open index.html): the
# task guide of docs/guide.md as its main page and one page per public class. Doxygen reads
# doc-only copies of the public headers (scripts/docs-flatten.py), in which the members that
# public classes inherit from private shells are written out with the public types.
# Fails on every Doxygen warning, public members without a doc comment included (listed in
# build/docs/undocumented.txt); QEL_DOCS_STRICT=0 only counts those, for work in progress.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v doxygen >/dev/null 2>&1; then
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
    echo "Installing doxygen"
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq doxygen
  else
    echo "error: doxygen is missing (Debian: sudo apt-get install doxygen)" >&2
    exit 1
  fi
fi
command -v python3 >/dev/null 2>&1 || { echo "error: python3 is missing" >&2; exit 1; }

# Comments that document public declarations are doc comments in the sources too.
python3 scripts/doc-comments.py --check $(find qel -name '*.h' | sort)

out=build/docs
rm -rf "$out/src" "$out/html"
mkdir -p "$out"
python3 scripts/docs-flatten.py qel "$out/src"
doxygen docs/Doxyfile

grep 'is not documented' "$out/warnings.log" | sort -u > "$out/undocumented.txt" || true
other=$(grep -v 'is not documented' "$out/warnings.log" | grep -c . || true)
undocumented=$(grep -c . "$out/undocumented.txt" || true)
echo "== reference: $undocumented public members without a doc comment (listed in $out/undocumented.txt)"
if [ "$other" != 0 ]; then
  echo "error: Doxygen warned:" >&2
  grep -v 'is not documented' "$out/warnings.log" | sed "s|$out/src/|qel/|" >&2
  exit 1
fi
if [ "${QEL_DOCS_STRICT:-1}" != 0 ] && [ "$undocumented" != 0 ]; then
  echo "error: public members without a doc comment" >&2
  exit 1
fi
echo "reference: $out/html/index.html"
