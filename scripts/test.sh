#!/usr/bin/env bash
# Builds every test under the sanitizers and runs them all, then cross-builds the Windows .exe
# and its tests and runs those under Wine; last, builds the .deb and the .zip and checks both.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset asan
cmake --build --preset asan
ctest --preset asan

scripts/install-windows-deps.sh
cmake --preset windows
cmake --build --preset windows
ctest --preset windows

# The packages as shipped: the release preset's .deb and the windows preset's .zip, built, then
# installed or unpacked and run.
packages=$(scripts/package.sh)
echo "$packages"
mapfile -t package_paths < <(awk '{print $2}' <<<"$packages")
tests/packaging/package_test.sh "${package_paths[@]}"
