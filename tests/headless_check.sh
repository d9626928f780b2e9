#!/usr/bin/env bash
# Fails when a binary (an executable, a shared or a static library) needs a
# display library or holds the window's code: every library in its whole
# dependency tree (ldd) is held against GLFW, X11, GTK and Vulkan, and the
# symbols of the binary and of each of this build's own libraries in that
# tree (nm) against Dear ImGui's, the UI library's, vulkan.hpp's and GLFW's.
# Dear ImGui is a static archive and the Vulkan loader is opened at run time,
# so only the symbols show them. Prints each find.
#   bash tests/headless_check.sh BINARY
set -uo pipefail
binary=$1
[ -e "$binary" ] || { echo "headless_check: no $binary" >&2; exit 2; }
finds=0
files=("$binary")
# A static archive has no dependency tree, only symbols.
if [[ "$binary" != *.a ]]; then
  tree=$(ldd "$binary") || { echo "headless_check: ldd cannot read $binary" >&2; exit 2; }
  while read -r name _ path _; do
    case "$name" in
      libglfw*|libX11*|libxcb*|libgtk*|libgdk*|libvulkan*|libGL*|libwayland*)
        echo "$binary needs $name"; finds=$((finds + 1)) ;;
    esac
    case "$path" in
      */libtarvo*) files+=("$path") ;;
    esac
  done <<<"$tree"
fi
for f in "${files[@]}"; do
  hits=$( { nm -C "$f" 2>/dev/null; nm -C -D "$f" 2>/dev/null; } | grep -E ' (ImGui|UILib|vk)::| glfw[A-Z]' | sort -u)
  if [ -n "$hits" ]; then
    count=$(wc -l <<<"$hits")
    echo "$f holds $count window symbol(s), such as: $(head -1 <<<"$hits" | sed 's/^[0-9a-f ]*[A-Za-z] //')"
    finds=$((finds + 1))
  fi
done
if [ "$finds" -ne 0 ]; then
  echo "$binary is not headless: $finds find(s)"
  exit 1
fi
echo "$binary needs no display library and holds no window code"
