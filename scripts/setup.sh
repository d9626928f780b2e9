#!/usr/bin/env bash
# Installs every Debian package Tarvo needs to build, run and test, skipping
# what is already present. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache
  libimgui-dev libstb-dev libglfw3-dev libvulkan-dev mesa-vulkan-drivers vulkan-validationlayers
  glslc spirv-tools xvfb xauth xdotool imagemagick curl
  libboost-dev libboost-system-dev libboost-regex-dev libboost-program-options-dev libwebsocketpp-dev
  libssl-dev zlib1g-dev libsimdjson-dev libfast-float-dev libshp-dev
  libglm-dev libzip-dev libgtk-3-dev libtre-dev libsqlite3-dev libpq-dev postgresql
  libpg-query-dev
  fonts-open-sans fonts-inconsolata
  libgtest-dev libgmock-dev libbenchmark-dev unzip zip
  clang libclang-rt-14-dev lld dpkg-dev lintian help2man desktop-file-utils heaptrack systemd
  chromium chromium-driver python3-selenium libjs-chart.js libjs-leaflet
  nodejs eslint
  nginx
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=""
if [ "$(id -u)" -ne 0 ]; then sudo_cmd="sudo"; fi
echo "Installing: ${missing[*]}"
$sudo_cmd apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -q --no-install-recommends "${missing[@]}"
