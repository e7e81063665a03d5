#!/usr/bin/env bash
# Builds the benchmarks (optimised) and prints the built-in engine's figures for generated
# workbooks of 10,000, 100,000 and 1,000,000 rows next to the floor measured in the same run
# (inflating the sheet part and deflating it again at zlib level 6), then runs the other
# benchmarks. Sizes can be chosen: BENCH_SIZES="10000 100000" scripts/bench.sh
# Everything runs on the first BENCH_CORES processors (2 unless told), the machine the figures
# are meant for, even where the machine has more.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh >&2
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { cmake --preset bench && cmake --build --preset bench; } >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi

cores=${BENCH_CORES:-2}
pin=()
if command -v taskset >/dev/null && [ "$(nproc --all)" -gt "$cores" ]; then
  pin=(taskset -c "0-$((cores - 1))")
fi

bin=build/bench/bench
data=build/bench/data
mkdir -p "$data"
read -r -a sizes <<<"${BENCH_SIZES:-10000 100000 1000000}"

echo "On ${cores} cores. Built-in engine: open + read + write + save, dropping the uncategorised second copies;"
echo "floor: inflate the sheet part and deflate it again at zlib level 6 (best of the runs);"
echo "whole tool: run as a user runs it, answering y, from the typed path to \"Done.\" and to the question (each the best of the runs);"
echo "peers (up to 100,000 rows): an openpyxl script doing the same job, LibreOffice saving headless."
for rows in "${sizes[@]}"; do
  book="$data/budget-$rows.xlsx"
  # Generated workbooks are kept between runs; a rebuilt generator makes them anew.
  if [ ! -f "$book" ] || [ "$bin/generate_workbook" -nt "$book" ]; then
    "$bin/generate_workbook" "$rows" "$data/new-$rows.xlsx" 1
    mv "$data/new-$rows.xlsx" "$book"
  fi
  # Best of three runs, two at a million rows: one run alone is at the mercy of the machine's
  # drift (its memory, above all).
  repeat=3
  [ "$rows" -lt 1000000 ] || repeat=2
  peers=()
  [ "$rows" -gt 100000 ] || peers=(--peers bench)
  "${pin[@]}" "$bin/engine_bench" "$book" --repeat "$repeat" --tool build/bench/dedupe-transactions "${peers[@]}"
done

for program in "$bin"/*_bench; do
  [ -x "$program" ] && [ "$(basename "$program")" != engine_bench ] || continue
  echo
  echo "$(basename "$program"):"
  "${pin[@]}" "$program"
done
