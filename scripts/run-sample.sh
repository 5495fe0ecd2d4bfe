#!/usr/bin/env bash
# The main job: runs the sample batch script on the bundled sample texts and shows the log
# and the first lines of each result.
set -euo pipefail
build=${1:-build}
bin="$build/bin"
if [ -x "$bin/verbarium" ]; then
  export VERBARIUM_SESSION=${VERBARIUM_SESSION:-make-run}
  "$bin/verbarium" status
fi
