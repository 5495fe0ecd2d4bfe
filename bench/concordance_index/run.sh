#!/usr/bin/env bash
# A search word's dazazevance lines from an index against the scan, on the engine
# benchmark's generated corpus (made here when missing, as bench/engine/run.sh makes it).
set -uo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
corpus="$build/bench-engine/corpus-200mb-50-topics"
py=/usr/bin/python3
[ -x "$py" ] || py=python3
"$py" "$here/../engine/gen_corpus.py" "$corpus" 50 200
cat "$corpus"/*.txt > /dev/null
echo "(load average now: $(cut -d" " -f1-3 /proc/loadavg); compare CPU times)"
VB_BENCH_CORPUS="$corpus" "$build/bench/bench_concordance_index" --benchmark_min_time=1
