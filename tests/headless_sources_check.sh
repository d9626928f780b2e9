#!/usr/bin/env bash
# Fails when a source the data server may build reaches the window: each
# source is preprocessed with the repository as its only include directory of
# our own (no Dear ImGui directory, so <imgui.h> is not found), and every
# header it reads is held against GLFW, Vulkan, Dear ImGui and the folders of
# the program that need them (ui, gpu, app). Prints each find.
#   bash tests/headless_sources_check.sh COMPILER REPOSITORY SOURCE...
set -uo pipefail
compiler=$1
root=$2
shift 2
[ $# -gt 0 ] || { echo "headless_sources_check: no sources" >&2; exit 2; }
finds=0
for source in "$@"; do
  path=$root/$source
  [ -f "$path" ] || { echo "headless_sources_check: no $path" >&2; exit 2; }
  if ! headers=$("$compiler" -std=c++20 -I"$root" -M "$path" 2>&1); then
    echo "$source does not build without the window's headers:"
    echo "$headers" | grep -E 'error' | head -5
    finds=$((finds + 1))
    continue
  fi
  hits=$(echo "$headers" | tr ' \\' '\n\n' | grep -E "/(GLFW|vulkan|imgui)/|imgui|^$root/(ui|gpu|app)/" | sort -u)
  if [ -n "$hits" ]; then
    echo "$source reads the window's headers:"
    echo "$hits"
    finds=$((finds + 1))
  fi
done
if [ "$finds" -gt 0 ]; then
  echo "$finds source(s) reach the window"
  exit 1
fi
echo "$# source(s) build without the window"
