#!/usr/bin/env bash
# Builds every test under the sanitizers and runs them all, then cross-builds the Windows .exe
# and its tests and runs those under Wine.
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
