#!/usr/bin/env bash
# CI: builds every fuzz target with clang (build-fuzz/) and runs each for a
# short time (FUZZ_SECONDS, default 20), as many at once as there are cores,
# failing on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."
export FUZZ_SECONDS=${FUZZ_SECONDS:-20}

scripts/install-deps.sh
scripts/fuzz-build.sh
rm -f build-fuzz/fuzz_*.failed
# Each target's output goes to its own log; a finding leaves a .failed mark.
run_one() {
  local name=$1
  if scripts/fuzz-run.sh "$name" "$FUZZ_SECONDS" >"build-fuzz/fuzz_$name.log" 2>&1; then
    echo "-- fuzz_$name for $FUZZ_SECONDS s: $(grep -E '^stat::number_of_executed_units' "build-fuzz/fuzz_$name.log" || echo 'no count')"
  else
    echo "-- fuzz_$name for $FUZZ_SECONDS s: FINDING"
    : >"build-fuzz/fuzz_$name.failed"
  fi
}
export -f run_one
grep -v '^$' build-fuzz/fuzz/fuzz_targets.txt | xargs -P "$(nproc)" -I{} bash -c 'run_one "$1"' _ {}
failed=()
for mark in build-fuzz/fuzz_*.failed; do
  [ -e "$mark" ] || continue
  name=$(basename "$mark" .failed)
  name=${name#fuzz_}
  tail -n 60 "build-fuzz/fuzz_$name.log"
  failed+=("$name")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets with findings: ${failed[*]} (inputs in build-fuzz/findings/)" >&2
  exit 1
fi
