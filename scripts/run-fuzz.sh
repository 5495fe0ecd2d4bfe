#!/usr/bin/env bash
# Runs each libFuzzer target for a bounded time on its seed corpus.
set -euo pipefail
build=${1:-build-fuzz}
seconds=${2:-30}
status=0
for f in "$build"/fuzz/fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f"); name=${name#fuzz_}
  corpus="$build/fuzz-corpus/$name"
  mkdir -p "$corpus"
  seeds="fuzz/seeds/$name"
  echo "== $name (${seconds}s)"
  if [ -d "$seeds" ]; then
    "$f" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 "$corpus" "$seeds" || status=1
  else
    "$f" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 "$corpus" || status=1
  fi
done
exit $status
