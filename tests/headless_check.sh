#!/usr/bin/env bash
# Fails when a binary (an executable, a shared or a static library) needs a
# display library or holds the window's code: every library in its whole
# dependency tree (ldd) is held against GLFW, X11, GTK and Vulkan, and the
# symbols of the binary and of each of this build's own libraries in that
# tree (nm) against Dear ImGui's, the UI library's, vulkan.hpp's and GLFW's.
# Dear ImGui is a static archive and the Vulkan loader is opened at run time,
# so only the symbols show them. Each further argument names a symbol (a
# demangled name) the binary or one of its libraries must define: what it is
# meant to hold, such as the engine in tarvo-server. Prints each find.
#   bash tests/headless_check.sh BINARY [SYMBOL...]
set -uo pipefail
binary=$1
shift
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
defined=""
for f in "${files[@]}"; do
  defined+=$( { nm -C --defined-only "$f" 2>/dev/null; nm -C -D --defined-only "$f" 2>/dev/null; } |
              sed 's/^[0-9a-f ]*[A-Za-z] //')$'\n'
  hits=$( { nm -C "$f" 2>/dev/null; nm -C -D "$f" 2>/dev/null; } | grep -E ' (ImGui|UILib|vk)::| glfw[A-Z]' | sort -u)
  if [ -n "$hits" ]; then
    count=$(wc -l <<<"$hits")
    echo "$f holds $count window symbol(s), such as: $(head -1 <<<"$hits" | sed 's/^[0-9a-f ]*[A-Za-z] //')"
    finds=$((finds + 1))
  fi
done
missing=0
for symbol in "$@"; do
  if ! grep -qF -- "$symbol" <<<"$defined"; then
    echo "$binary defines no $symbol"
    missing=$((missing + 1))
  fi
done
if [ "$missing" -ne 0 ] && [ "$finds" -eq 0 ]; then
  echo "$binary lacks $missing of the symbols it is meant to hold"
  exit 1
fi
finds=$((finds + missing))
if [ "$finds" -ne 0 ]; then
  echo "$binary is not headless: $finds find(s)"
  exit 1
fi
echo "$binary needs no display library and holds no window code${1:+, and holds $*}"
