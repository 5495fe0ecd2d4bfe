#!/usr/bin/env bash
# Checks the suite as it is installed, in a throw-away root:
#
#   check-install.sh --deb FILE.deb          the Debian package (lintian, then dpkg -x)
#   check-install.sh --build BUILD_DIR       the build's install rules (cmake --install)
#
# The installed files are validated (desktop entries, AppStream metainfo, MIME package,
# manual pages, completions), must not name the build or source folder, and are run:
# `verbarium --help`, the sample batch script on the installed sample texts, and the first
# start of the Controller for two users, who each get a user folder of their own made from
# the installed data (as root, the second user is a real one: uid 65534).
#
# Exit 0 when every check passed, 1 when one failed, 77 when the tools it needs are missing.
set -uo pipefail

usage() { echo "usage: $0 --deb FILE.deb | --build BUILD_DIR" >&2; exit 2; }
[ $# -eq 2 ] || usage
mode=$1
input=$(realpath "$2")
source_dir=$(cd "$(dirname "$0")/.." && pwd)

need=(desktop-file-validate appstreamcli update-mime-database)
[ "$mode" = --deb ] && need+=(dpkg-deb lintian)
for tool in "${need[@]}"; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/install-deps.sh installs it)"
    exit 77
  fi
done

work=$(mktemp -d /tmp/verbarium-install-check.XXXXXX)
chmod 755 "$work" # the second user must reach the installed programs
root=$work/root
session=pkgcheck$$
failures=0
started=() # Controllers started, ended by their ids when the script ends early
cleanup() {
  local pid
  for pid in "${started[@]}"; do kill -KILL "$pid" 2>/dev/null; done
  rm -rf "$work"
  rm -f /dev/shm/verbarium7.*."$session"*
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

install_tree() {
  case $mode in
    --deb)
      local out
      out=$(lintian --fail-on error "$input" 2>&1)
      local status=$?
      [ -n "$out" ] && echo "$out"
      [ $status -eq 0 ] && pass "lintian reports no error" || fail "lintian reports errors"
      dpkg-deb -x "$input" "$root" || { fail "dpkg -x $input"; return 1; }
      ;;
    --build)
      DESTDIR=$root cmake --install "$input" --prefix /usr >/dev/null \
        || { fail "cmake --install $input"; return 1; }
      ;;
    *) usage ;;
  esac
  pass "installed into $root"
}

check_layout() {
  local f missing=0
  for f in usr/bin/verbarium7 usr/bin/verbarium usr/bin/vbtool usr/bin/tallier7 \
    usr/share/verbarium7/verbarium7.ini usr/share/verbarium7/scripts/sample_script.txt \
    usr/share/verbarium7/help/index.html usr/share/applications/verbarium7.desktop \
    usr/share/icons/hicolor/scalable/apps/verbarium7.svg \
    usr/share/mime/packages/verbarium7.xml \
    usr/share/metainfo/example.verbarium_tools.verbarium7.metainfo.xml \
    usr/share/man/man1/verbarium.1.gz usr/share/man/man1/verbarium7.1.gz \
    usr/share/bash-completion/completions/verbarium usr/share/zsh/vendor-completions/_verbarium \
    usr/share/fish/vendor_completions.d/verbarium.fish usr/share/doc/verbarium7/copyright; do
    [ -e "$root/$f" ] || { fail "missing /$f"; missing=1; }
  done
  [ -x "$root/usr/bin/tallier7" ] || fail "the tool link tallier7 does not reach vbtool"
  [ $missing -eq 0 ] && pass "every kind of installed file is there"
}

# Nothing installed may refer to the folders it was built in.
check_no_build_paths() {
  local hits
  hits=$(grep -rIl -e "$source_dir" "$root" 2>/dev/null)
  if [ "$mode" = --deb ]; then
    # The package's programs are stripped: not even their debugging data names the build.
    hits+=$(grep -rl -e "$(dirname "$input")" "$root/usr/bin" 2>/dev/null)
  fi
  [ -z "$hits" ] && pass "no build paths inside" || fail "build paths inside: $hits"
}

check_desktop_entries() {
  local entry program icon ok=1
  for entry in "$root"/usr/share/applications/*.desktop; do
    desktop-file-validate "$entry" || ok=0
    program=$(sed -n 's/^TryExec=//p' "$entry")
    [ -x "$root/usr/bin/$program" ] || { fail "$entry starts the missing $program"; ok=0; }
    icon=$(sed -n 's/^Icon=//p' "$entry")
    [ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] \
      || { fail "$entry shows the missing icon $icon"; ok=0; }
  done
  [ $ok -eq 1 ] && pass "desktop entries valid, their programs and icons installed" \
    || fail "desktop entries"
}

check_metainfo() {
  local file=$root/usr/share/metainfo/example.verbarium_tools.verbarium7.metainfo.xml
  appstreamcli validate --no-net "$file" >/dev/null \
    && pass "AppStream metainfo valid" || { appstreamcli validate --no-net "$file"; fail "metainfo"; }
  local launchable
  launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$file")
  [ -f "$root/usr/share/applications/$launchable" ] || fail "metainfo launches the missing $launchable"
}

check_mime() {
  local db=$work/mime type missing=0
  mkdir -p "$db/packages"
  cp "$root/usr/share/mime/packages/verbarium7.xml" "$db/packages/"
  if ! XDG_DATA_DIRS=$work update-mime-database "$db" 2>"$work/mime.err" \
    || [ -s "$work/mime.err" ]; then
    cat "$work/mime.err"
    fail "MIME package"
    return
  fi
  # Every type the Controller opens is one the package defines.
  for type in $(sed -n 's/^MimeType=//p' "$root/usr/share/applications/verbarium7.desktop" | tr ';' ' '); do
    [ -f "$db/$type.xml" ] || { fail "the Controller opens the undefined type $type"; missing=1; }
  done
  [ $missing -eq 0 ] && pass "MIME package valid and matches the Controller's entry"
}

# The subcommands as the installed program lists them.
subcommands() {
  "$root/usr/bin/verbarium" --help | sed -n '/^Subcommands:/,$p' | awk 'NR > 1 && NF { print $1 }'
}

check_man_pages() {
  local page name out ok=1
  command -v man >/dev/null || { echo "note: man is not installed; manual pages not rendered"; return; }
  for page in "$root"/usr/share/man/man1/*.1.gz; do
    name=$(basename "$page" .1.gz)
    out=$(MANWIDTH=80 man -M "$root/usr/share/man" --warnings 1 "$name" 2>&1 >/dev/null)
    [ -z "$out" ] || { echo "$out"; fail "manual page $name"; ok=0; }
  done
  for name in $(subcommands); do
    [ -f "$root/usr/share/man/man1/verbarium-$name.1.gz" ] \
      || { fail "no manual page for verbarium $name"; ok=0; }
  done
  [ $ok -eq 1 ] && pass "manual pages render without warnings, one per subcommand"
}

check_completions() {
  local dir=$root/usr/share
  local words
  words=$(bash -c 'source "$1"; COMP_WORDS=(verbarium ""); COMP_CWORD=1; _verbarium
    echo "${COMPREPLY[*]}"; COMP_WORDS=(verbarium run --); COMP_CWORD=2; _verbarium
    echo "${COMPREPLY[*]}"' _ "$dir/bash-completion/completions/verbarium")
  local name ok=1
  for name in $(subcommands); do
    [[ " $(head -n1 <<<"$words") " == *" $name "* ]] || { fail "bash does not complete $name"; ok=0; }
  done
  [[ " $(tail -n1 <<<"$words") " == *" --log "* ]] || { fail "bash does not complete run --log"; ok=0; }
  if command -v zsh >/dev/null; then
    zsh -n "$dir/zsh/vendor-completions/_verbarium" || { fail "zsh completion syntax"; ok=0; }
  fi
  if command -v fish >/dev/null; then
    fish -n "$dir/fish/vendor_completions.d/verbarium.fish" || { fail "fish completion syntax"; ok=0; }
  fi
  [ $ok -eq 1 ] && pass "completions complete every subcommand"
}

# Replaces the calling (sub)shell with an installed program run as a fresh user with home $1
# (and, when $2 is given, as that uid); call it in a subshell.
run_as_user() {
  local home=$1 uid=$2
  shift 2
  mkdir -p "$home/run"
  chmod 700 "$home/run"
  local -a prefix=()
  if [ -n "$uid" ]; then
    chown -R "$uid" "$home"
    prefix=(setpriv --reuid="$uid" --regid="$uid" --clear-groups)
  fi
  exec env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$home/run" LANG=C.UTF-8 \
    VERBARIUM_SESSION="$session" QT_QPA_PLATFORM=offscreen "${prefix[@]}" "$@"
}

check_help() {
  local out
  out=$(run_as_user "$work/help-user" "" "$root/usr/bin/verbarium" --help 2>&1) \
    && grep -q "run" <<<"$out" && pass "verbarium --help" || { echo "$out"; fail "verbarium --help"; }
}

check_sample_run() {
  local run=$work/sample-run data=$root/usr/share/verbarium7
  # The folder the sample script expects, laid out as scripts/run-sample.sh does: the sample
  # texts (not the sample lists) in texts/, the reference texts in reference/.
  mkdir -p "$run/texts" "$run/reference" "$run/results/per_text"
  cp "$data"/sample_*.txt "$run/texts/"
  rm -f "$run"/texts/sample_*list*.txt
  cp "$data"/reference_*.txt "$run/reference/" 2>/dev/null
  cp "$data/scripts/sample_script.txt" "$run/"
  # Exit code 0: every command of the script succeeded.
  if (cd "$run" && run_as_user "$work/run-user" "" "$root/usr/bin/verbarium" run sample_script.txt \
    >"$work/sample.log" 2>&1) && [ -s "$run/results/all_texts.lst" ]; then
    pass "verbarium run sample_script.txt on the installed sample texts"
  else
    cat "$work/sample.log"
    fail "the sample script from the installed files"
  fi
}

# Starts the installed Controller for a user whose home is $1 (as uid $2 when given), waits
# until it has made the user folder, and ends it with SIGTERM.
first_start() {
  local home=$1 uid=$2
  mkdir -p "$home"
  (run_as_user "$home" "$uid" "$root/usr/bin/verbarium7" /log "$home/controller.log" \
    >"$home/controller.out" 2>&1) &
  local pid=$! i
  started+=("$pid")
  for i in $(seq 1 150); do
    [ -f "$home/Documents/Verbarium7/readme.txt" ] \
      && [ -f "$home/.config/verbarium7/settings_folder.ini" ] && break
    kill -0 $pid 2>/dev/null || break
    sleep 0.2
  done
  kill -TERM $pid 2>/dev/null
  for i in $(seq 1 100); do
    kill -0 $pid 2>/dev/null || break
    sleep 0.2
  done
  if kill -0 $pid 2>/dev/null; then
    kill -KILL $pid
    fail "the Controller of $home did not end on SIGTERM"
  fi
  wait $pid 2>/dev/null
}

check_user_folder() {
  local home=$1 who=$2 folder=$1/Documents/Verbarium7
  if ! grep -q "$marker" "$folder/readme.txt" 2>/dev/null; then
    cat "$home/controller.out"
    fail "$who: the first start did not make the user folder from the installed data"
    return
  fi
  grep -q "folder=$folder" "$home/.config/verbarium7/settings_folder.ini" \
    || fail "$who: the settings-folder record does not name $folder"
  grep -q "HelpFile = $root/usr/share/verbarium7/help" "$home/controller.log" \
    || fail "$who: the Controller did not take its help pages from the installed data"
  [ -f "$folder/verbarium7.ini" ] && [ -f "$folder/sample_english.txt" ] \
    || fail "$who: settings file or sample texts were not copied"
  pass "$who: first start made $folder from the installed data"
}

check_first_start() {
  # A line only the installed copy has: the user folder must be made from it.
  marker="installed-copy-$session"
  echo "$marker" >>"$root/usr/share/verbarium7/readme.txt"
  first_start "$work/alice" ""
  check_user_folder "$work/alice" "first user"
  first_start "$work/bob" ""
  check_user_folder "$work/bob" "second user"
  if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
    first_start "$work/nobody" 65534
    check_user_folder "$work/nobody" "user 65534"
    [ "$(stat -c %u "$work/nobody/Documents/Verbarium7/verbarium7.ini" 2>/dev/null)" = 65534 ] \
      || fail "user 65534 does not own their settings file"
  fi
}

install_tree || exit 1
check_layout
check_no_build_paths
check_desktop_entries
check_metainfo
check_mime
check_man_pages
check_completions
check_help
check_sample_run
check_first_start

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all installation checks passed"
