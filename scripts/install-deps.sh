#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the tools need.
# As root it runs apt-get; otherwise it prints the command to run.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  libxcb1-dev libxcb-xtest0-dev libxcb-composite0-dev libfftw3-dev libfreetype-dev libharfbuzz-dev libpng-dev libpixman-1-dev
  libsndfile1-dev
  libcli11-dev nlohmann-json3-dev
  xvfb xauth python3
  clang libclang-rt-14-dev
  dpkg-dev file binutils lintian man-db zopfli
  lv2-dev sordi lilv-utils jalv jackd2
  ardour
  # The LV2 UI's tests: xwininfo and ImageMagick's import look at jalv.gtk3's
  # window.
  x11-utils imagemagick
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Missing packages. Install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
