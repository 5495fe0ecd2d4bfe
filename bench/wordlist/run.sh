#!/usr/bin/env bash
# The word list against its floors, on three shapes of corpus of about 200 MB: repetitive text
# (60,000 types in 50 files, the engine benchmark's corpus), a large vocabulary (a Zipf law over
# 250,000 types in 50 files) and the same large-vocabulary text as one file. For each: the
# tokenising floor (read and split into words), a plain single-threaded C word counter (open
# addressing, no SIMD) and the engine's word list; then the peak memory of a dazazevance of a
# frequent word. CPU seconds (user + system, from getrusage through /usr/bin/time) are the
# figures to compare on a shared machine; each measure is the best of BENCH_REPEAT runs (3).
# Usage: bench/wordlist/run.sh build-folder
set -uo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
repeat=${BENCH_REPEAT:-3}
work="$build/bench-wordlist"
mkdir -p "$work/out"
export VERBARIUM_SESSION=bench-wordlist
verbarium="$build/bin/verbarium"
for p in gen_zipf wordcount floor_split; do
  gcc -O2 -o "$work/$p" "$here/$p.c" || exit 1
done

repetitive="$build/bench-engine/corpus-200mb-50-topics"
if [ ! -f "$repetitive/text49.txt" ]; then
  echo "== generating the repetitive corpus in $repetitive"
  python3 "$here/../engine/gen_corpus.py" "$repetitive" 50 200
fi
zipf="$work/zipf-200mb-250k"
if [ ! -f "$zipf/text049.txt" ]; then
  echo "== generating the large-vocabulary corpus in $zipf"
  "$work/gen_zipf" "$zipf" 50 200 250000 || exit 1
fi
one="$work/zipf-one-file"
if [ ! -s "$one/corpus.txt" ]; then
  mkdir -p "$one"
  cat "$zipf"/*.txt > "$one/corpus.txt"
fi

echo "(load average now: $(cut -d" " -f1-3 /proc/loadavg); best of $repeat runs)"
declare -A cpu wall mem
# measure name command...: best CPU and wall seconds of the runs, highest peak memory (MB).
measure() {
  local name=$1; shift
  local best_cpu="" best_wall="" peak=0 rc=0
  for ((r = 0; r < repeat; ++r)); do
    /usr/bin/time -f "%e %U %S %M" -o "$work/time.$name" "$@" > "$work/out.$name" 2> "$work/err.$name" || rc=$?
    read -r e u s m < <(tail -n1 "$work/time.$name")
    local c; c=$(echo "$u + $s" | bc -l)
    if [ -z "$best_cpu" ] || [ "$(echo "$c < $best_cpu" | bc -l)" = 1 ]; then best_cpu=$c; fi
    if [ -z "$best_wall" ] || [ "$(echo "$e < $best_wall" | bc -l)" = 1 ]; then best_wall=$e; fi
    [ "$m" -gt "$peak" ] && peak=$m
  done
  cpu[$name]=$best_cpu; wall[$name]=$best_wall; mem[$name]=$((peak / 1024))
  printf "%-34s %6.2f s cpu %6.2f s wall %6d MB peak%s\n" "$name" "$best_cpu" "$best_wall" "${mem[$name]}" \
    "$([ $rc -ne 0 ] && echo "  (exit $rc)")"
}
ratio() { echo "scale=2; $1 / $2" | bc -l; }

shape() { # name folder
  local name=$1 folder=$2
  cat "$folder"/*.txt > /dev/null
  echo "== $name ($(du -sm "$folder" | cut -f1) MB, $(ls "$folder" | wc -l) files)"
  echo "tallier corpus=\"$folder/*.txt\" output=\"$work/out/$name.lst\"" > "$work/$name.script"
  measure "floor_$name" "$work/floor_split" "$folder"/*.txt
  measure "c_counter_$name" "$work/wordcount" "$folder"/*.txt
  measure "engine_$name" "$verbarium" run "$work/$name.script" --defaults
  echo "$name: engine / floor = $(ratio "${cpu[engine_$name]}" "${cpu[floor_$name]}")x cpu;" \
    "engine / C counter = $(ratio "${cpu[engine_$name]}" "${cpu[c_counter_$name]}")x cpu;" \
    "cores in use: $(ratio "${cpu[engine_$name]}" "${wall[engine_$name]}")"
}
shape repetitive "$repetitive"
shape large_vocabulary "$zipf"
shape one_file "$one"
echo "(aims: repetitive within 2.5x the floor's cpu; large vocabulary no more cpu than the C counter;"
echo " both cores in use on every shape; under 300 MB)"

echo "== dazazevance of a frequent word (one run)"
repeat=1
word=$(head -n1 "$work/out.c_counter_repetitive" | cut -d" " -f2)
echo "contexa corpus=\"$repetitive/*.txt\" node=\"$word\" output=\"$work/out/frequent.cnc\"" > "$work/conc.script"
measure "dazazevance_$word" "$verbarium" run "$work/conc.script" --defaults
echo "lines: $(grep -o 'saved[^(]*' "$work/out.dazazevance_$word" | head -n1) (aim: under 250 MB)"
