#!/usr/bin/env bash
# Saves the 32-bit plug-in's panel (its curve and hue-wheel displays and its
# two button strips, drawn through the host's port) as
# build-32/screenshots/panel-32.png after the worked clicks and drags: a
# click straight above the master wheel's centre, to the right of the
# shadows', below the midtones' and beyond the highlights' rim; the red
# curve's end points dragged to (0.2, 0.3) and (0.8, 0.9); the pointer left
# over Auto Color. Where the 64-bit build is in build/, the same script
# saves its panel as build-32/screenshots/panel-64.png to set beside it.
# Needs build-32/ (scripts/test-32.sh makes it).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/build-32/screenshots"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# panel_script FILE PNG: the worked gestures, then the picture.
panel_script() {
  {
    # Wheels (area 45, cells 181 apart, centres at 90): above, right, below,
    # beyond the rim.
    printf 'click 45 90 40\nrelease 90 40\n'
    printf 'click 45 321 90\nrelease 321 90\n'
    printf 'click 45 90 311\nrelease 90 311\n'
    printf 'click 45 346 196\nrelease 346 196\n'
    # The red curve (area 104, plot from 191, 16, 161 pixels): (0, 0) to
    # (0.2, 0.3) and (1, 1) to (0.8, 0.9).
    printf 'click 104 191 176\ndrag 207 152\ndrag 223 128\nrelease 223 128\n'
    printf 'click 104 351 16\ndrag 335 24\ndrag 319 32\nrelease 319 32\n'
    printf 'move 118 40 8\npng %s\n' "$2"
  } >"$1"
}

run=()
if ! "$root/build-32/tools/standin_host/velmora-host" --version >/dev/null 2>&1; then
  run=(qemu-i386)  # a kernel without 32-bit support
fi
panel_script "$work/panel-32.txt" "$out/panel-32.png"
VELMORA_PREFERENCES="$work/prefs-32" \
  "${run[@]}" "$root/build-32/tools/standin_host/velmora-host" --panel "$work/panel-32.txt" --out "$work/out-32" >/dev/null
echo "$out/panel-32.png"
if [ -x "$root/build/tools/standin_host/velmora-host" ]; then
  panel_script "$work/panel-64.txt" "$out/panel-64.png"
  VELMORA_PREFERENCES="$work/prefs-64" \
    "$root/build/tools/standin_host/velmora-host" --panel "$work/panel-64.txt" --out "$work/out-64" >/dev/null
  echo "$out/panel-64.png"
fi
