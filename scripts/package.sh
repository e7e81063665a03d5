#!/usr/bin/env bash
# Builds the release packages: the Debian package (release preset) and the Windows .zip
# (windows preset, cross-built with mingw-w64), installing what each needs first. Prints one
# line per package in sha256sum's format, "<sha-256>  <path>", so that `sha256sum -c` can check
# a copy. Progress, and the output of a failing step, go to standard error.
set -euo pipefail
# A failing build step inside $(...) stops the script too.
shopt -s inherit_errexit
cd "$(dirname "$0")/.."

# Runs a build step quietly, showing its output only when it fails.
quietly() {
  local log
  log=$(mktemp)
  if ! "$@" >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    return 1
  fi
  cat "$log"
  rm -f "$log"
}

# Builds one preset's package and prints the path CPack reports for it.
package() {
  local preset=$1 output
  echo "package.sh: building the $preset preset's package" >&2
  quietly cmake --preset "$preset" >/dev/null
  quietly cmake --build --preset "$preset" >/dev/null
  output=$(quietly cpack --preset "$preset")
  sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p' <<<"$output"
}

scripts/install-deps.sh --package >&2
deb=$(package release)
scripts/install-windows-deps.sh >&2
zip=$(package windows)
[ -n "$deb" ] && [ -n "$zip" ] || { echo "package.sh: CPack named no package" >&2; exit 1; }
sha256sum "$deb" "$zip"
