#!/usr/bin/env bash
# Builds the tool (optimised) and runs it; arguments are passed on. The tool runs in the
# caller's folder, so a relative workbook path means what the caller meant.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
(
  cd "$root"
  scripts/install-deps.sh --tool-only >&2
  cmake --preset release >/dev/null
  cmake --build --preset release >/dev/null
)
exec "$root/build/release/dedupe-transactions" "$@"
