#!/usr/bin/env bash
# Installs every Debian package Quillory needs to build, run and test.
# Idempotent: packages already present are skipped, apt runs only when needed.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkgconf git python3
  qt6-base-dev qt6-base-dev-tools libqt6widgets6 libqt6printsupport6
  qt6-multimedia-dev libqt6svg6
  libgl-dev libxkbcommon-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libicu-dev zlib1g-dev libssl-dev libsodium-dev
  libhunspell-dev hunspell-en-us libmythes-dev mythes-en-us
  libsqlite3-dev libical-dev
  fonts-dejavu-core poppler-utils xvfb xauth imagemagick xdotool
  clang libclang-rt-14-dev clang-format
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
