#!/usr/bin/env bash
# The word list against its floors, on three shapes of corpus of about 200 MB: repetitive text
# (60,000 types in 50 files, the engine benchmark's corpus), a large vocabulary (a Zipf law over
# 250,000 types in 50 files) and the same large-vocabulary text as one file. For each: the
# tokenising floor (read and split into words), a plain single-threaded C word counter (open
# addressing, no SIMD) and the engine's word list; then the peak memory of a dazazevance of a
# frequent word. CPU seconds (user + system, from getrusage through /usr/bin/time) are the
# figures to compare on a shared machine; each measure is the best of BENCH_REPEAT rounds (3),
# a round running the floor, the C counter and the engine in turn.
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
# run name command...: one run; keeps the best CPU and wall seconds and the highest peak (MB).
run() {
  local name=$1; shift
  local rc=0
  /usr/bin/time -f "%e %U %S %M" -o "$work/time.$name" "$@" > "$work/out.$name" 2> "$work/err.$name" || rc=$?
  [ $rc -ne 0 ] && echo "$name: exit $rc" >&2
  read -r e u s m < <(tail -n1 "$work/time.$name")
  local c; c=$(echo "$u + $s" | bc -l)
  if [ -z "${cpu[$name]:-}" ] || [ "$(echo "$c < ${cpu[$name]}" | bc -l)" = 1 ]; then cpu[$name]=$c; fi
  if [ -z "${wall[$name]:-}" ] || [ "$(echo "$e < ${wall[$name]}" | bc -l)" = 1 ]; then wall[$name]=$e; fi
  [ "$((m / 1024))" -gt "${mem[$name]:-0}" ] && mem[$name]=$((m / 1024))
  return 0
}
show() {
  printf "%-34s %6.2f s cpu %6.2f s wall %6d MB peak\n" "$1" "${cpu[$1]}" "${wall[$1]}" "${mem[$1]}"
}
ratio() { echo "scale=2; $1 / $2" | bc -l; }

shape() { # name folder
  local name=$1 folder=$2
  cat "$folder"/*.txt > /dev/null
  echo "== $name ($(du -sm "$folder" | cut -f1) MB, $(ls "$folder" | wc -l) files)"
  echo "tallier corpus=\"$folder/*.txt\" output=\"$work/out/$name.lst\"" > "$work/$name.script"
  # The three in turn, round after round, so that each round meets the same load.
  for ((r = 0; r < repeat; ++r)); do
    run "floor_$name" "$work/floor_split" "$folder"/*.txt
    run "c_counter_$name" "$work/wordcount" "$folder"/*.txt
    run "engine_$name" "$verbarium" run "$work/$name.script" --defaults
  done
  show "floor_$name"; show "c_counter_$name"; show "engine_$name"
  echo "$name: engine / floor = $(ratio "${cpu[engine_$name]}" "${cpu[floor_$name]}")x cpu;" \
    "engine / C counter = $(ratio "${cpu[engine_$name]}" "${cpu[c_counter_$name]}")x cpu;" \
    "cores in use: $(ratio "${cpu[engine_$name]}" "${wall[engine_$name]}")"
}
shape repetitive "$repetitive"
shape large_vocabulary "$zipf"
shape one_file "$one"
echo "(aims: repetitive within 2.5x the floor's cpu; large vocabulary no more cpu than the C counter;"
echo " both cores in use on every shape; under 300 MB)"

# The fifth most frequent word: about 470,000 lines, their contexts beyond 16 MB held in an
# unlinked temporary file until saved.
echo "== dazazevance of a frequent word (one run)"
word=$(sed -n 5p "$work/out.c_counter_repetitive" | cut -d" " -f2)
echo "contexa corpus=\"$repetitive/*.txt\" node=\"$word\" output=\"$work/out/frequent.cnc\"" > "$work/conc.script"
run "dazazevance_$word" "$verbarium" run "$work/conc.script" --defaults
show "dazazevance_$word"
echo "$(grep -o 'entries found: [0-9,]*' "$work/out.dazazevance_$word") (aim: under 250 MB)"
