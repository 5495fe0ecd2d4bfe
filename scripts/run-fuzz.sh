#!/usr/bin/env bash
# Runs each libFuzzer target of a fuzz build for a bounded time, one after the other, on its
# seeds (fuzz/seeds/<name>/) and the corpus it grew before (<build>/fuzz-corpus/<name>/).
# Prints one line per target; exits non-zero when any target found a crash, leak, time-out
# or memory blow-up. Inputs that did are kept in <build>/fuzz-artifacts/<name>/, the full
# output in <build>/fuzz-logs/<name>.log. Extra flags for one target: fuzz/<name>/fuzz.options.
#
#   scripts/run-fuzz.sh [build-dir] [seconds-per-target] [target-name...]
set -uo pipefail
build=${1:-build-fuzz}
seconds=${2:-30}
shift $(($# > 2 ? 2 : $#))
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$build" && pwd) || { echo "no build folder $1" >&2; exit 2; }

# UBSan findings stop the run like ASan's; leaks are findings too. Qt may make a GUI object.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/fuzz/lsan.supp:print_suppressions=0}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

targets=()
if [ $# -gt 0 ]; then
  for n in "$@"; do targets+=("$build/fuzz/fuzz_${n#fuzz_}"); done
else
  for f in "$build"/fuzz/fuzz_*; do
    [ -f "$f" ] && [ -x "$f" ] && targets+=("$f")
  done
fi
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets in $build/fuzz" >&2
  exit 2
fi

status=0
found=()
for f in "${targets[@]}"; do
  name=$(basename "$f"); name=${name#fuzz_}
  if [ ! -x "$f" ]; then
    printf '%-20s MISSING (not built)\n' "$name"
    status=1; found+=("$name"); continue
  fi
  corpus="$build/fuzz-corpus/$name"
  artifacts="$build/fuzz-artifacts/$name"
  log="$build/fuzz-logs/$name.log"
  mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
  # A target may add libFuzzer flags of its own, one line in fuzz/<name>/fuzz.options.
  extra=()
  [ -f "$root/fuzz/$name/fuzz.options" ] && read -r -a extra <"$root/fuzz/$name/fuzz.options"
  dirs=("$corpus")
  [ -d "$root/fuzz/seeds/$name" ] && dirs+=("$root/fuzz/seeds/$name")
  "$f" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" ${extra[@]+"${extra[@]}"} \
    "${dirs[@]}" >"$log" 2>&1
  rc=$?
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*')
  if [ $rc -eq 0 ]; then
    printf '%-20s clean   %8s runs  cov %s  (%ss)\n' "$name" "${runs:-?}" "${cov:-?}" "$seconds"
  else
    kind=$(grep -o -m1 -E 'ERROR: (AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|libFuzzer): [a-zA-Z_-]+|runtime error: [^/]*|deadly signal|out-of-memory|timeout' "$log" | head -1)
    unit=$(grep -o 'Test unit written to [^ ]*' "$log" | tail -1 | sed 's/Test unit written to //')
    printf '%-20s FOUND   %s -> %s  (log %s)\n' "$name" "${kind:-exit $rc}" "${unit:-?}" "$log"
    status=1; found+=("$name")
  fi
done
if [ $status -eq 0 ]; then
  echo "fuzz: ${#targets[@]} targets clean"
else
  echo "fuzz: findings in ${found[*]}"
fi
exit $status
