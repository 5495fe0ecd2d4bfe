#!/usr/bin/env bash
# Renders every window and page of the suite to docs/screenshots/ (offscreen), with the sample
# texts and the sample script's results loaded: each test program's Screenshots.* cases write
# their pictures when VB_SCREENSHOT_DIR names the folder.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$build" && pwd)
out="$root/docs/screenshots"
mkdir -p "$out"
echo "== the sample results (make run)"
bash "$root/scripts/run-sample.sh" "$build" > /dev/null
export VB_SCREENSHOT_DIR="$out"
export VB_SAMPLE_RESULTS="$build/sample-run/results"
export QT_QPA_PLATFORM=offscreen
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
for t in "$build"/tests/test_*; do
  [ -x "$t" ] || continue
  "$t" --gtest_filter='Screenshots.*' > /dev/null
done
echo "== $(ls "$out"/*.png | wc -l) pictures in $out"
