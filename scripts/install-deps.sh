#!/usr/bin/env bash
# Installs the Debian packages that building and testing VandrelCalc need.
# Does nothing when they are all present; uses sudo when not run as root.
set -euo pipefail

packages=(cmake ninja-build g++ clang clang-14 libclang-rt-14-dev pkg-config libgtest-dev
          libgmock-dev libbenchmark-dev nlohmann-json3-dev libedit-dev "$@")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
