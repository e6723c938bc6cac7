#!/usr/bin/env bash
# Installs the Debian packages that building, testing, fuzzing and benchmarking need; only the
# missing ones, with one apt-get update when anything is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  libssl-dev liblz4-dev liblua5.4-dev libcurl4-openssl-dev libcpp-httplib-dev
  nlohmann-json3-dev libzip-dev libpugixml-dev libglm-dev libstb-dev libinih-dev
  libenet-dev protobuf-compiler libprotobuf-dev
  curl aria2
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
echo "installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
