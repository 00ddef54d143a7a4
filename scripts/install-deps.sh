#!/usr/bin/env bash
# Installs the Debian 12 packages that bbstro needs to build, test and run.
# Safe to run again: it installs only what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libsdl2-dev libx11-dev libxext-dev libxrender-dev libadplug-dev libpng-dev zlib1g-dev
  console-data
  googletest libgtest-dev libbenchmark-dev
  xvfb xauth adplay xdotool imagemagick
  ffmpeg desktop-file-utils lintian x11-utils openbox weston
  clang clang-format libclang-rt-14-dev valgrind
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
