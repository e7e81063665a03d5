#!/usr/bin/env bash
# Installs what building and testing need, from Debian's packages, only when something is missing.
set -euo pipefail

packages=(build-essential cmake ninja-build pkg-config libzip-dev libexpat1-dev
  zlib1g-dev libisal-dev libgtest-dev libgmock-dev libbenchmark-dev libicu-dev python3 python3-openpyxl
  libreoffice-calc-nogui)
tool_packages=(build-essential cmake ninja-build pkg-config libzip-dev libexpat1-dev libisal-dev)
# CPack's .deb takes its Depends from dpkg-shlibdeps (dpkg-dev), which it runs on the files that
# file(1) finds to be ELF programs; lintian checks the package as Debian would.
package_packages=(dpkg-dev file lintian)
packages+=("${package_packages[@]}")
case "${1:-}" in
  --tool-only) packages=("${tool_packages[@]}") ;;
  --package) packages=("${tool_packages[@]}" "${package_packages[@]}") ;;
esac

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
