#!/usr/bin/env bash
# Scaling of verbarium-mpi on this machine: the word list and a dazazevance of the generated
# corpus (about 200 MB in 50 files, made as bench/engine does; BENCH_MB and BENCH_FILES change
# it) by one process (`verbarium run`) and by 1 and 2 ranks under mpirun (one thread each, so
# that ranks, not threads, share the two cores). Prints wall and cpu seconds and rank 0's
# merge line, and checks that every run wrote the same files. The merge alone is measured by
# bench_distributed (merge_bench.cpp). Usage: bench/distributed/run.sh [BUILD_DIR]
set -uo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
mb=${BENCH_MB:-200}
files=${BENCH_FILES:-50}
work="$build/bench-distributed"
if [ ! -x "$build/bin/verbarium-mpi" ] || ! command -v mpirun > /dev/null; then
  echo "skipped: verbarium-mpi or mpirun missing (Open MPI not installed when the build was configured)"
  exit 0
fi
corpus="$build/bench-engine/corpus-${mb}mb-${files}-topics"
mkdir -p "$work"
py=/usr/bin/python3
[ -x "$py" ] || py=python3
echo "== corpus: $corpus"
"$py" "$here/../engine/gen_corpus.py" "$corpus" "$files" "$mb"
cat "$corpus"/*.txt > /dev/null
export VERBARIUM_SESSION=bench-distributed OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
echo "(load average now: $(cut -d" " -f1-3 /proc/loadavg))"

cat > "$work/wordlist.script" <<S
tallier corpus="$corpus/*.txt" output="$work/out/wordlist.lst"
S
cat > "$work/conc.script" <<S
contexa corpus="$corpus/*.txt" node="river" output="$work/out/river.txt" TXT_format="true"
S

measure() { # name, script, command...
  local name=$1 script=$2; shift 2
  rm -rf "$work/out" && mkdir -p "$work/out"
  local t0 t1
  t0=$(date +%s.%N)
  /usr/bin/time -f "%M %U %S" -o "$work/time.$name" "$@" "$work/$script.script" > "$work/log.$name" 2>&1
  local rc=$?
  t1=$(date +%s.%N)
  read -r m u s < <(tail -n1 "$work/time.$name")
  printf "%-30s %7.2f s wall %7.2f s cpu (all processes) %6d MB peak of one%s\n" "$name" \
    "$(echo "$t1 - $t0" | bc -l)" "$(echo "$u + $s" | bc -l)" "$((m / 1024))" \
    "$([ $rc -ne 0 ] && echo "  (exit $rc)")"
  grep -h "merged" "$work/log.$name" | sed 's/^\t*/    /'
  mkdir -p "$work/results/$name"
  for f in "$work"/out/*; do
    sed -E 's/[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}/T/' "$f" > "$work/results/$name/$(basename "$f")"
  done
}

rm -rf "$work/results"
mpi="mpirun --oversubscribe -np"
for kind in wordlist conc; do
  echo "== $kind"
  measure "$kind single (2 threads)" $kind "$build/bin/verbarium" run --defaults
  measure "$kind 1 rank x 2 threads" $kind $mpi 1 --bind-to none "$build/bin/verbarium-mpi" run --defaults
  measure "$kind 1 rank x 1 thread" $kind $mpi 1 "$build/bin/verbarium-mpi" run --defaults --threads 1
  measure "$kind 2 ranks x 1 thread" $kind $mpi 2 "$build/bin/verbarium-mpi" run --defaults --threads 1
  same=1
  for d in "$work/results/$kind "*; do
    diff -rq "$work/results/$kind single (2 threads)" "$d" > /dev/null || same=0
  done
  [ $same -eq 1 ] && echo "results identical apart from their creation time" || echo "RESULTS DIFFER"
done
