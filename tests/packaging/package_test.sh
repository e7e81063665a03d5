#!/usr/bin/env bash
# The packages as a user receives them: the .deb installs (into the machine as root, otherwise
# unpacked into a scratch folder) and its program cleans a copy of the example workbook, and a
# generated one exactly as the test build does; the .zip unpacks and its .exe cleans the example
# under Wine. Both carry the project's one version.
#
# Usage: tests/packaging/package_test.sh DEB ZIP        (scripts/package.sh builds both)
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
deb=$(realpath "$1")
zip=$(realpath "$2")
version=$(sed -n 's/^project([a-z_]* VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || { echo "no project(VERSION) in CMakeLists.txt" >&2; exit 2; }
release=$(sed -n 's/^set(DEDUPE_DEBIAN_RELEASE \([0-9]*\))$/\1/p' "$root/cmake/packaging.cmake")
[ -n "$release" ] || { echo "no DEDUPE_DEBIAN_RELEASE in cmake/packaging.cmake" >&2; exit 2; }
example="$root/examples/budget-example.xlsx"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

passed=0
failed=0
# check NAME COMMAND...: runs one check, its output shown only when it fails.
check() {
  local name=$1 log
  shift
  log="$scratch/check.log"
  if "$@" >"$log" 2>&1; then
    echo "ok   $name"
    passed=$((passed + 1))
  else
    echo "FAIL $name"
    sed 's/^/     /' "$log"
    failed=$((failed + 1))
  fi
}

# expect_line TEXT: fails unless standard input holds TEXT as a whole line (CR ends allowed).
expect_line() {
  local input
  input=$(tr -d '\r')
  grep -qxF -- "$1" <<<"$input" && return 0
  printf 'expected the line: %s\ngot:\n%s\n' "$1" "$input"
  return 1
}
export -f expect_line

# clean_example PATH_STYLE PROGRAM...: the whole dialogue on a copy of the example workbook,
# answering y. The workbook must change and a backup identical to the original appear beside it.
clean_example() {
  local style=$1
  shift
  local work path output
  work=$(mktemp -d "$scratch/run.XXXXXX")
  cp "$example" "$work/"
  path="$work/budget-example.xlsx"
  # Under Wine the program sees the Unix file system as drive Z:.
  [ "$style" = windows ] && path="Z:${path//\//\\}"
  local status=0
  output=$(printf '%s\ny\n\n' "$path" | "$@" 2>&1) || status=$?
  if [ "$status" -ne 0 ]; then
    printf 'exit status %s\n%s\n' "$status" "$output"
    return 1
  fi
  expect_line "Done. Removed 6 duplicate rows." <<<"$output" || return 1
  local backups=("$work"/budget-example.backup-*.xlsx)
  [ -f "${backups[0]}" ] || { echo "no backup in $work:"; ls "$work"; return 1; }
  cmp "$example" "${backups[0]}" || { echo "the backup differs from the original"; return 1; }
  if cmp -s "$example" "$work/budget-example.xlsx"; then
    echo "the workbook was not changed"
    return 1
  fi
}

# same_as_test_build PROGRAM: a generated workbook big enough for the release build's own
# allocation of big blocks, cleaned by the program and by the test build's: the same rows go
# and the saved workbooks are byte for byte the same.
same_as_test_build() {
  local work="$scratch/generated" tested="$root/build/asan/dedupe-transactions"
  mkdir -p "$work/shipped" "$work/tested"
  "$root/build/asan/tests/generate_workbook" 20000 "$work/generated.xlsx" 1 >/dev/null || return 1
  cp "$work/generated.xlsx" "$work/shipped/" && cp "$work/generated.xlsx" "$work/tested/"
  local shipped_done tested_done
  shipped_done=$(printf '%s\ny\n\n' "$work/shipped/generated.xlsx" | "$1" 2>&1 | grep '^Done')
  tested_done=$(printf '%s\ny\n\n' "$work/tested/generated.xlsx" | "$tested" 2>&1 | grep '^Done')
  [ -n "$shipped_done" ] && [ "$shipped_done" = "$tested_done" ] ||
    { printf 'shipped: %s\ntested: %s\n' "$shipped_done" "$tested_done"; return 1; }
  cmp "$work/shipped/generated.xlsx" "$work/tested/generated.xlsx"
}

deb_metadata() {
  local field value
  [ "$(dpkg-deb -f "$deb" Package)" = dedupe-transactions ] || { dpkg-deb -f "$deb"; return 1; }
  [ "$(dpkg-deb -f "$deb" Version)" = "$version-$release" ] || { dpkg-deb -f "$deb"; return 1; }
  for field in Maintainer Section Description Architecture; do
    value=$(dpkg-deb -f "$deb" "$field")
    [ -n "$value" ] || { echo "no $field"; dpkg-deb -f "$deb"; return 1; }
  done
  # Depends comes from dpkg-shlibdeps: it names the libraries the program really links.
  dpkg-deb -f "$deb" Depends | grep -E 'libc6 .*libzip4|libzip4.*libc6' ||
    { dpkg-deb -f "$deb"; return 1; }
  local listing
  listing=$(dpkg-deb -c "$deb" | awk '{print $NF}')
  local doc=./usr/share/doc/dedupe-transactions
  for file in ./usr/bin/dedupe-transactions "$doc/README.md" "$doc/copyright" \
    "$doc/changelog.Debian.gz" "$doc/budget-example.xlsx" \
    ./usr/share/man/man1/dedupe-transactions.1.gz; do
    grep -qxF "$file" <<<"$listing" || { echo "missing $file in:"; echo "$listing"; return 1; }
  done
}

# Debian's own checker finds no error and no warning (it shows both as E: and W: lines).
deb_lintian() {
  local output
  output=$(lintian "$deb" 2>&1) || { echo "$output"; return 1; }
  if grep -E '^[EW]: ' <<<"$output"; then
    return 1
  fi
}

# The manual page renders without a complaint and has every section a user looks for; the
# read-me beside it is the user's, not the developer's.
deb_manual_and_readme() {
  local unpacked="$scratch/docs" page rendered
  dpkg-deb -x "$deb" "$unpacked"
  page="$unpacked/usr/share/man/man1/dedupe-transactions.1.gz"
  rendered=$(MANWIDTH=80 man --warnings -l "$page" 2>"$scratch/man.errors") || return 1
  [ ! -s "$scratch/man.errors" ] || { cat "$scratch/man.errors"; return 1; }
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES EXAMPLES; do
    grep -qx "$section" <<<"$rendered" || { echo "no $section in:"; echo "$rendered"; return 1; }
  done
  grep -qF -- "--dry-run" <<<"$rendered" && grep -qE '^ +130 ' <<<"$rendered" ||
    { echo "$rendered"; return 1; }
  local readme="$unpacked/usr/share/doc/dedupe-transactions/README.md"
  grep -q '^## Exit status' "$readme" || { echo "no exit statuses in the read-me"; return 1; }
  if grep -qE 'scripts/|Benchmarks' "$readme"; then
    echo "the read-me is the developer's"
    return 1
  fi
}

# As root the package goes into the machine, as a user would install it, and comes out again
# afterwards unless it was installed before; otherwise it is unpacked into a scratch root.
installed_before=no
dpkg-query -W -f='${Status}' dedupe-transactions 2>/dev/null | grep -q "install ok installed" &&
  installed_before=yes
if [ "$(id -u)" -eq 0 ]; then
  install_deb() { dpkg -i "$deb"; }
  program=/usr/bin/dedupe-transactions
else
  install_deb() { dpkg-deb -x "$deb" "$scratch/root"; }
  program="$scratch/root/usr/bin/dedupe-transactions"
fi

check "deb: control fields, dependencies and files" deb_metadata
check "deb: lintian reports no error and no warning" deb_lintian
check "deb: manual page and user's read-me" deb_manual_and_readme
check "deb: installs" install_deb
check "deb: --version prints $version" \
  bash -c '"$1" --version | expect_line "dedupe-transactions $2"' _ "$program" "$version"
check "deb: installed program cleans the example workbook" clean_example unix "$program"
check "deb: installed program saves a generated workbook as the test build does" \
  same_as_test_build "$program"
if [ "$(id -u)" -eq 0 ] && [ "$installed_before" = no ]; then
  dpkg -r dedupe-transactions >/dev/null
fi

# The .zip holds one folder named after itself, with the program, the texts and the example.
unzipped="$scratch/zip"
folder="$unzipped/$(basename "$zip" .zip)"
zip_contents() {
  mkdir -p "$unzipped"
  (cd "$unzipped" && cmake -E tar xf "$zip") || return 1
  local expected actual
  expected=$(printf '%s\n' LICENSE.txt README.txt budget-example.xlsx dedupe-transactions.1 \
    dedupe-transactions.exe)
  actual=$(cd "$unzipped" && find . -type f | sort | sed "s|^\./$(basename "$folder")/||")
  [ "$actual" = "$expected" ] || { echo "contents:"; echo "$actual"; return 1; }
  [[ "$(basename "$zip")" == *"-$version-win64.zip" ]] || { echo "name lacks version"; return 1; }
  grep -q $'\r$' "$folder/README.txt" || { echo "README.txt has no CRLF line ends"; return 1; }
}
# Wine in the Windows build's own prefix (as its tests use), quiet and without its installers.
export WINEPREFIX="${DEDUPE_WINEPREFIX:-$root/build/windows/wine-prefix}" WINEDEBUG=-all \
  WINEDLLOVERRIDES="mscoree,mshtml="

check "zip: unpacks to the .exe, README.txt, LICENSE.txt and the example" zip_contents
check "zip: --version prints $version under Wine" \
  bash -c 'wine "$1" --version | expect_line "dedupe-transactions $2"' _ \
  "$folder/dedupe-transactions.exe" "$version"
# Explorer's Properties > Details read the version resource's UTF-16 strings.
check "zip: the .exe's version resource names the product and $version" \
  bash -c 'strings -el "$1" | grep -qxF "$2" && strings -el "$1" | grep -qx "dedupe-transactions"' \
  _ "$folder/dedupe-transactions.exe" "$version"
check "zip: .exe cleans the example workbook under Wine" \
  clean_example windows wine "$folder/dedupe-transactions.exe"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
