#!/usr/bin/env bash
# Builds the tool (optimised) and runs it; arguments are passed on.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --tool-only >&2
cmake --preset release >/dev/null
cmake --build --preset release >/dev/null
exec build/release/dedupe-transactions "$@"
