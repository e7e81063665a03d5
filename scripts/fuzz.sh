#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/, clang-14, address and undefined-behaviour sanitizers) and
# runs each for a bounded time, one after the other, then prints executions and findings per
# target. Findings (crash-*, timeout-*, oom-*, leak-*) land in build/fuzz/findings/<target>/;
# keep the small ones under tests/fuzz/regressions/<target>/ once fixed.
#
# Usage: scripts/fuzz.sh [seconds-per-target]       (default 60)
#   FUZZ_TARGETS="workbook zip"  runs only those targets
#   FUZZ_JOBS=N                  build parallelism (default 2)
#   FUZZ_BUILD=DIR               build folder (default build/fuzz)
#   FUZZ_PARALLEL=N              runs N targets at a time (default 1)
#   FUZZ_KEEP_CORPUS=1           merges each target's corpus into tests/fuzz/corpus/<target>,
#                                which later runs also start from
set -euo pipefail

seconds="${1:-60}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${FUZZ_BUILD:-$root/build/fuzz}"
fixtures="${DEDUPE_FIXTURES_DIR:-$root/tests/fixtures}"
targets="${FUZZ_TARGETS:-workbook package zip xml_parts sheet_xml xlsx_fields utf8 upper_case clean_path amount text_form}"
compiler="${CXX_FUZZ:-clang++-14}"

# clang-14 and its sanitizer runtimes are not among the usual build dependencies: as root (a CI
# container, say) they are installed here when missing; otherwise the message below says what to
# install.
fuzz_packages=(clang-14 libclang-rt-14-dev)
missing=()
for package in "${fuzz_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ] && [ "$(id -u)" -eq 0 ] && command -v apt-get > /dev/null; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
if ! command -v "$compiler" > /dev/null; then
  echo "fuzz.sh: $compiler not found (Debian: apt-get install clang-14 libclang-rt-14-dev)" >&2
  exit 2
fi

mkdir -p "$build"
cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$compiler" \
  > "$build.configure.log" 2>&1 ||
  { cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j"${FUZZ_JOBS:-2}"

rm -rf "$build/seeds"
"$build/seed_corpus_builder" "$fixtures" "$build/seeds"

# Scratch workbooks go to memory, not to the disk.
scratch_root="$(mktemp -d "${FUZZ_SCRATCH:-/dev/shm}/dedupe-fuzz.XXXXXX")"
trap 'rm -rf "$scratch_root"' EXIT

# One target's run: its summary line goes to $build/summary/<target>.
run_target() {
  local target="$1"
  local corpus="$build/corpus/$target"
  local findings="$build/findings/$target"
  local regressions="$root/tests/fuzz/regressions/$target"
  local kept="$root/tests/fuzz/corpus/$target"
  mkdir -p "$corpus" "$findings" "$regressions"
  local log="$build/logs/$target.log"
  mkdir -p "$(dirname "$log")" "$build/summary"
  local before after status
  before=$(find "$findings" -type f | wc -l)
  echo "== $target: ${seconds}s"
  local seeds=("$corpus" "$build/seeds/$target" "$regressions")
  [ -d "$kept" ] && seeds+=("$kept")
  set +e
  TMPDIR="$scratch_root" ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1" \
    "$build/fuzz_$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
    -max_len=262144 -print_final_stats=1 -artifact_prefix="$findings/" \
    "${seeds[@]}" > "$log" 2>&1
  status=$?
  set -e
  local executions speed coverage
  executions=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  speed=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  coverage=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -1)
  after=$(find "$findings" -type f | wc -l)
  local new=$((after - before))
  local corpus_size
  corpus_size=$(find "$corpus" -type f | wc -l)
  printf '%-12s %12s %8s/s %7s %9s  %s  (%s)\n' "$target" "${executions:-?}" "${speed:-?}" \
    "$corpus_size" "$new" "exit $status" "${coverage:-cov ?}" > "$build/summary/$target"
  if [ "$new" -gt 0 ]; then
    grep -E 'ERROR|FINDING|SUMMARY|Test unit written' "$log" | head -8 || true
  fi
  if [ -n "${FUZZ_KEEP_CORPUS:-}" ]; then
    # The corpus kept in the repository: the inputs that reach new coverage, merged down.
    mkdir -p "$kept"
    TMPDIR="$scratch_root" "$build/fuzz_$target" -merge=1 -timeout=30 -rss_limit_mb=4096 \
      -max_len=262144 "$kept" "$corpus" > "$build/logs/$target.merge.log" 2>&1 || true
  fi
}

# FUZZ_PARALLEL=N runs the targets in N lanes at once (one core each).
lanes="${FUZZ_PARALLEL:-1}"
rm -rf "$build/summary"
read -r -a target_list <<< "$targets"
pids=()
for ((lane = 0; lane < lanes; ++lane)); do
  (
    for ((i = lane; i < ${#target_list[@]}; i += lanes)); do
      run_target "${target_list[$i]}"
    done
  ) &
  pids+=($!)
done
for pid in "${pids[@]}"; do
  wait "$pid"
done

total_findings=0
echo
printf '%-12s %12s %10s %7s %9s\n' target executions speed corpus findings
for target in "${target_list[@]}"; do
  line="$(cat "$build/summary/$target" 2>/dev/null || echo "$target: no summary")"
  echo "$line"
  count=$(echo "$line" | awk '{print $5}')
  [[ "$count" =~ ^[0-9]+$ ]] && total_findings=$((total_findings + count))
done
echo "findings: $total_findings (in $build/findings)"
[ "$total_findings" -eq 0 ]
