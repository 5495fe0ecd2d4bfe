#!/usr/bin/env bash
# The main job: runs the sample batch script on the bundled sample texts and shows the log
# and the first lines of each result.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
bin="$(cd "$build" && pwd)/bin"
work="$(cd "$build" && pwd)/sample-run"
rm -rf "$work"
mkdir -p "$work/texts" "$work/results/per_text"
cp "$root"/data/sample_*.txt "$work/texts/" 2>/dev/null || true
# Only the three sample texts, not the sample lists that share the prefix.
rm -f "$work"/texts/sample_*list*.txt
# A reference text of another genre, for the key words of the English sample.
mkdir -p "$work/reference"
cp "$root/data/reference_english.txt" "$work/reference/"
cp "$root/data/scripts/sample_script.txt" "$work/"
export VERBARIUM_SESSION=${VERBARIUM_SESSION:-make-run}
cd "$work"
echo "== verbarium run sample_script.txt (in $work)"
status=0
"$bin/verbarium" run sample_script.txt --log results/log.txt || status=$?
echo
for f in results/*.txt results/per_text/*; do
  [ -f "$f" ] || continue
  [ "$(basename "$f")" = log.txt ] && continue
  echo "== $f"
  case "$f" in
    *.xlsx) echo "(Excel workbook, $(stat -c %s "$f") bytes)" ;;
    *) head -n 6 "$f" | cut -c1-160 ;;
  esac
done
for f in results/*.lst results/*.tokens results/*.plotdata; do
  [ -f "$f" ] && echo "== $f ($(stat -c %s "$f") bytes, the program's own format)"
done
exit $status
