#!/usr/bin/env bash
# Whole-process comparison of the engine with the tools a corpus linguist would otherwise use,
# on one generated corpus (about 200 MB in 50 files; BENCH_MB and BENCH_FILES change it).
# Prints seconds and ratios; peers that are not installed are skipped.
set -uo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
mb=${BENCH_MB:-200}
files=${BENCH_FILES:-50}
work="$build/bench-engine"
corpus="$work/corpus-${mb}mb-${files}-topics"
mkdir -p "$work/out"
py=/usr/bin/python3
[ -x "$py" ] || py=python3
echo "== generating the corpus ($mb MB in $files files) in $corpus"
"$py" "$here/gen_corpus.py" "$corpus" "$files" "$mb"
gcc -O2 -o "$work/floor_read" "$here/floor_read.c"
gcc -O2 -o "$work/floor_tokens" "$here/floor_tokens.c"
verbarium="$build/bin/verbarium"
export VERBARIUM_SESSION=bench-engine
# Read everything once so that every program starts from the page cache.
cat "$corpus"/*.txt > /dev/null

declare -A secs mem cpu
echo "(load average now: $(cut -d" " -f1-3 /proc/loadavg); wall times on a busy machine mislead, cpu times less so)"
measure() { # name, command...
  local name=$1; shift
  local t0 t1
  t0=$(date +%s.%N)
  /usr/bin/time -f "%M %U %S" -o "$work/mem.$name" "$@" > "$work/out.$name" 2> "$work/err.$name"
  local rc=$?
  t1=$(date +%s.%N)
  secs[$name]=$(echo "$t1 - $t0" | bc -l)
  read -r m u s < <(tail -n1 "$work/mem.$name")
  mem[$name]=$m
  cpu[$name]=$(echo "$u + $s" | bc -l)
  printf "%-28s %8.2f s wall %8.2f s cpu %7d MB peak%s\n" "$name" "${secs[$name]}" "${cpu[$name]}" "$(( ${mem[$name]:-0} / 1024 ))" \
    "$([ $rc -ne 0 ] && echo "  (exit $rc)")"
}
ratio() { echo "scale=2; $1 / $2" | bc -l; }

cat > "$work/wordlist.txt" <<S
tallier corpus="$corpus/*.txt" output="$work/out/all.lst"
S
cat > "$work/study.txt" <<S
tallier corpus="$corpus/text0*.txt" output="$work/out/study.lst"
tallier corpus="$corpus/text0*.txt" output="$work/out/study.txt" TXT_format="true"
tallier corpus="$corpus/*.txt" output="$work/out/all.txt" TXT_format="true"
S
cat > "$work/keywords.txt" <<S
salient tallier="$work/out/study.lst" refcorpus="$work/out/all.lst" output="$work/out/kw.kws"
S
# Key words of every text against the whole corpus: one word list per text first.
mkdir -p "$work/pertext" "$work/pertext-txt"
cat > "$work/pertext.txt" <<S
tallier corpus="$corpus/*.txt" output="$work/pertext/x.lst" 1_at_a_time="true"
tallier corpus="$corpus/*.txt" output="$work/pertext-txt/x.txt" 1_at_a_time="true" TXT_format="true"
S
cat > "$work/keywords-pertext.txt" <<S
salient tallier="$work/pertext/*.lst" refcorpus="$work/out/all.lst" output="$work/out/kw-pertext.kws" 1_at_a_time="true"
S
cat > "$work/conc.txt" <<S
contexa corpus="$corpus/*.txt" node="river" output="$work/out/river.cnc"
S
# Minimal processing: the dazazevance lines without collocates and clusters, as a search.
cat > "$work/minimal.ini" <<S
[CONTEXA]
fast minimal processing=1
S

echo "== word lists"
measure floor_read "$work/floor_read" "$corpus"/*.txt
measure floor_tokens "$work/floor_tokens" "$corpus"/*.txt
measure engine_wordlist "$verbarium" run "$work/wordlist.txt"
measure coreutils_pipeline sh -c "cat '$corpus'/*.txt | tr -cs \"A-Za-z'\" '\n' | tr A-Z a-z | sort | uniq -c > /dev/null"
measure python_counter "$py" "$here/py_counter.py" "$corpus"/*.txt
if "$py" -c "import nltk" 2>/dev/null; then
  measure nltk_freqdist "$py" "$here/nltk_freqdist.py" "$corpus"/*.txt
else
  echo "nltk_freqdist                skipped (python3-nltk not installed)"
fi
fastest=${secs[coreutils_pipeline]}
for p in python_counter nltk_freqdist; do
  [ -n "${secs[$p]:-}" ] && [ "$(echo "${secs[$p]} < $fastest" | bc -l)" = 1 ] && fastest=${secs[$p]}
done
echo "word list: fastest peer / engine = $(ratio "$fastest" "${secs[engine_wordlist]}")x wall (aim >= 20)"
echo "word list: python Counter / engine = $(ratio "${cpu[python_counter]}" "${cpu[engine_wordlist]}")x cpu"
echo "word list: engine / C tokenising floor = $(ratio "${secs[engine_wordlist]}" "${secs[floor_tokens]}")x wall, $(ratio "${cpu[engine_wordlist]}" "${cpu[floor_tokens]}")x cpu (aim <= 2)"
echo "word list: engine / C reading floor = $(ratio "${secs[engine_wordlist]}" "${secs[floor_read]}")x"
echo "word list: engine peak memory = $(( ${mem[engine_wordlist]} / 1024 )) MB (aim < 500)"
# The dispersion measures beyond Juilland's D: DP costs nothing more; ARF keeps every text's
# word numbers (4 bytes a running word) until the list is made.
cat > "$work/wordlist-dp-arf.txt" <<S
tallier corpus="$corpus/*.txt" output="$work/out/all-dp-arf.lst" statistics="dp, arf"
S
measure engine_wordlist_dp_arf "$verbarium" run "$work/wordlist-dp-arf.txt"
echo "word list with DP and ARF / without = $(ratio "${cpu[engine_wordlist_dp_arf]}" "${cpu[engine_wordlist]}")x cpu, $(( ${mem[engine_wordlist_dp_arf]} / 1024 )) MB peak"

echo "== dazazevances"
measure engine_dazazevance "$verbarium" run "$work/conc.txt"
measure engine_dazazevance_minimal "$verbarium" run "$work/conc.txt" --settings "$work/minimal.ini"
if command -v rg > /dev/null; then
  measure ripgrep rg -i -w -n river "$corpus"
  echo "dazazevance (minimal processing): engine / ripgrep = $(ratio "${secs[engine_dazazevance_minimal]}" "${secs[ripgrep]}")x wall, $(ratio "${cpu[engine_dazazevance_minimal]}" "${cpu[ripgrep]}")x cpu (aim <= 1)"
  echo "dazazevance with collocates and clusters: engine / ripgrep = $(ratio "${secs[engine_dazazevance]}" "${secs[ripgrep]}")x wall, $(ratio "${cpu[engine_dazazevance]}" "${cpu[ripgrep]}")x cpu"
else
  echo "ripgrep                      skipped (ripgrep not installed)"
fi
if "$py" -c "import nltk" 2>/dev/null; then
  measure nltk_concordance "$py" "$here/nltk_conc.py" river "$corpus"/*.txt
  echo "dazazevance: nltk / engine = $(ratio "${secs[nltk_concordance]}" "${secs[engine_dazazevance]}")x"
fi

echo "== key words"
"$verbarium" run "$work/study.txt" > /dev/null
measure engine_keywords "$verbarium" run "$work/keywords.txt"
measure python_loglikelihood "$py" "$here/py_keywords.py" "$work/out/study.txt" "$work/out/all.txt"
echo "key words of one list: python / engine = $(ratio "${secs[python_loglikelihood]}" "${secs[engine_keywords]}")x wall, $(ratio "${cpu[python_loglikelihood]}" "${cpu[engine_keywords]}")x cpu (both mostly process start)"
"$verbarium" run "$work/pertext.txt" > /dev/null
measure engine_keywords_pertext "$verbarium" run "$work/keywords-pertext.txt"
sed 's/1_at_a_time="true"/1_at_a_time="true" statistics="all" p_correction="bh"/; s/kw-pertext/kw-pertext-all/' \
  "$work/keywords-pertext.txt" > "$work/keywords-pertext-all.txt"
measure engine_keywords_pertext_all_stats "$verbarium" run "$work/keywords-pertext-all.txt"
echo "key words of $files texts with every further statistic / without = $(ratio "${cpu[engine_keywords_pertext_all_stats]}" "${cpu[engine_keywords_pertext]}")x cpu"
lists=()
for f in "$work"/pertext-txt/*.txt; do
  case $f in *_lengths.txt|*_statistics.txt) ;; *) lists+=("$f") ;; esac
done
measure python_loglikelihood_pertext "$py" "$here/py_keywords.py" "${lists[@]}" "$work/out/all.txt"
echo "key words of $files texts: python / engine = $(ratio "${secs[python_loglikelihood_pertext]}" "${secs[engine_keywords_pertext]}")x wall, $(ratio "${cpu[python_loglikelihood_pertext]}" "${cpu[engine_keywords_pertext]}")x cpu (aim >= 20)"
