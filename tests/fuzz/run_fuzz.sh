#!/bin/sh
# Runs every fuzz target of a sanitized clang build for a while, all at once, each from the
# seed corpus kept in the tree (read only) and an output corpus of its own under the build
# directory. Prints the executions of each target and ends non-zero when any target found
# something (a crash, a leak, a timeout, a failed check); its input and log are then kept
# under <build dir>/tests/fuzz/long/<target>/.
#
#   sh tests/fuzz/run_fuzz.sh <san build dir> <seconds> [workers per target]
set -u

if [ $# -lt 2 ]; then
  echo "usage: $0 <san build dir> <seconds> [workers per target]" >&2
  exit 2
fi
build=$(cd "$1" && pwd) || exit 2
seconds=$2
workers=${3:-1}
here=$(cd "$(dirname "$0")" && pwd)
targets="import_lines block_scan screen_memory key_parser"

for t in $targets; do
  if [ ! -x "$build/tests/fuzz/fuzz_$t" ]; then
    echo "$build/tests/fuzz/fuzz_$t is missing: build the sanitized clang build first" >&2
    exit 2
  fi
done

pids=""
for t in $targets; do
  out="$build/tests/fuzz/long/$t"
  rm -rf "$out"
  mkdir -p "$out/corpus"
  # With more than one worker, libFuzzer writes one log per job (fuzz-<n>.log) in the
  # working directory: the target's own output folder.
  (
    cd "$out" || exit 2
    if [ "$workers" -gt 1 ]; then
      "$build/tests/fuzz/fuzz_$t" "$out/corpus" "$here/corpus/$t" -max_total_time="$seconds" \
        -timeout=5 -rss_limit_mb=1024 -artifact_prefix="$out/" -print_final_stats=1 \
        -jobs="$workers" -workers="$workers" >"$out/main.log" 2>&1
    else
      "$build/tests/fuzz/fuzz_$t" "$out/corpus" "$here/corpus/$t" -max_total_time="$seconds" \
        -timeout=5 -rss_limit_mb=1024 -artifact_prefix="$out/" -print_final_stats=1 \
        >"$out/fuzz-0.log" 2>&1
    fi
    echo $? >"$out/status"
  ) &
  pids="$pids $!"
done
for pid in $pids; do wait "$pid"; done

failed=0
for t in $targets; do
  out="$build/tests/fuzz/long/$t"
  status=$(cat "$out/status" 2>/dev/null || echo 1)
  # Each job's last "#N DONE" line (or "Done N runs") holds its executions.
  runs=0
  for log in "$out"/fuzz-*.log; do
    [ -f "$log" ] || continue
    n=$(sed -n -e 's/^#\([0-9][0-9]*\)[[:space:]]*DONE.*/\1/p' \
      -e 's/^Done \([0-9][0-9]*\) runs.*/\1/p' "$log" | tail -n 1)
    runs=$((runs + ${n:-0}))
  done
  found=$(ls "$out" | grep -E '^(crash|leak|timeout|oom)-' || true)
  # A job's finding shows in its log even where the jobs' parent reports none.
  reported=$(grep -lE '^(==[0-9]+==ERROR|SUMMARY: )' "$out"/fuzz-*.log 2>/dev/null || true)
  if [ "$status" -ne 0 ] || [ -n "$found" ] || [ -n "$reported" ]; then
    failed=1
    echo "$t: $runs executions, FOUND SOMETHING (exit $status): see $out"
    for f in $found; do echo "  $out/$f"; done
    for f in $reported; do echo "  $f"; done
  else
    echo "$t: $runs executions, nothing found"
  fi
done
exit $failed
