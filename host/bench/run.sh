#!/usr/bin/env bash
# Runs every benchmark: the host's Google Benchmark programs, then the
# end-to-end timings of the real program.
set -euo pipefail
cd "$(dirname "$0")/../.."

shopt -s nullglob
for program in build/host/bench/bench_*; do
  [[ -x "$program" && -f "$program" ]] || continue
  echo "== $program"
  "$program"
done
for script in tests/e2e/bench/*.mjs; do
  echo "== $script"
  node "$script"
done
