#!/usr/bin/env bash
# Scaling of verbarium-mpi on this machine: the word list of the generated corpus (about
# 200 MB in 50 files, made as bench/engine does; BENCH_MB and BENCH_FILES change it) by one
# process (`verbarium run`) and by 1 and 2 ranks under mpirun, each rank with the cores of
# the machine shared among the ranks. Prints wall and cpu seconds and rank 0's log lines, and
# checks that every run wrote the same list. Usage: bench/distributed/run.sh [BUILD_DIR]
set -uo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
mb=${BENCH_MB:-200}
files=${BENCH_FILES:-50}
work="$build/bench-distributed"
corpus="$build/bench-engine/corpus-${mb}mb-${files}-topics"
mkdir -p "$work"
py=/usr/bin/python3
[ -x "$py" ] || py=python3
echo "== corpus: $corpus"
"$py" "$here/../engine/gen_corpus.py" "$corpus" "$files" "$mb"
cat "$corpus"/*.txt > /dev/null
export VERBARIUM_SESSION=bench-distributed OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
echo "(load average now: $(cut -d" " -f1-3 /proc/loadavg))"

measure() { # name, output list, command...
  local name=$1 out=$2; shift 2
  cat > "$work/$name.script" <<S
tallier corpus="$corpus/*.txt" output="$out"
S
  local t0 t1
  t0=$(date +%s.%N)
  /usr/bin/time -f "%M %U %S" -o "$work/time.$name" "$@" "$work/$name.script" > "$work/log.$name" 2>&1
  local rc=$?
  t1=$(date +%s.%N)
  read -r m u s < <(tail -n1 "$work/time.$name")
  printf "%-22s %7.2f s wall %7.2f s cpu (all processes) %6d MB peak of one%s\n" "$name" \
    "$(echo "$t1 - $t0" | bc -l)" "$(echo "$u + $s" | bc -l)" "$((m / 1024))" \
    "$([ $rc -ne 0 ] && echo "  (exit $rc)")"
}

measure single "$work/single.lst" "$build/bin/verbarium" run --defaults
for n in 1 2; do
  measure "mpi-np$n" "$work/np$n.lst" mpirun -np "$n" --oversubscribe "$build/bin/verbarium-mpi" run --defaults
done
# The lists differ only in their creation time.
same=1
for n in 1 2; do
  cmp -s <(sed -E 's/[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}/T/' "$work/single.lst" | LC_ALL=C tr -d '\000') \
         <(sed -E 's/[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}/T/' "$work/np$n.lst" | LC_ALL=C tr -d '\000') || same=0
done
[ $same -eq 1 ] && echo "lists identical apart from their creation time" || echo "LISTS DIFFER"
echo "== the merge alone (bench_distributed)"
[ -x "$build/bench/bench_distributed" ] && "$build/bench/bench_distributed" --benchmark_min_time=0.2
