#!/usr/bin/env bash
# The checks to run before a commit: clang-format over every tracked C++ file, then clang-tidy
# with the repo's .clang-tidy over src/ and tests/ as the asan preset compiles them, on all
# cores. Exits non-zero on any finding. Too slow for the CI machine, so CI does not run it.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t sources < <(git ls-files -- '*.cpp' '*.hpp' '*.h')
clang-format --dry-run --Werror "${sources[@]}"
echo "clang-format: ${#sources[@]} files clean"
if [[ ! -f build/asan/compile_commands.json ]]; then
    cmake --preset asan >/dev/null
fi
# The Windows-only sources and tests are not in the asan build, so not checked here.
run-clang-tidy -quiet -j "$(nproc)" -p build/asan "^$PWD/(src|tests)/"
echo "clang-tidy: src/ and tests/ clean"
