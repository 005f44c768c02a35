#!/bin/sh
# Lists the objects of the application's libraries that stay writable while
# the program runs (.bss, .data and the relocated data that is not made
# read-only after loading), one per line with its library and section, and
# prints their count last. Guard variables, type information, virtual tables
# and the compiler's personality references are not state and are left out.
#
#   scripts/count-app-globals.sh [BUILD_DIR]   (default: build)
set -eu
build=${1:-build}
set -- "$build"/app/*/*.a
[ -f "$1" ] || { echo "count-app-globals: no application libraries under $build/app" >&2; exit 1; }
for lib in "$@"; do
  objdump -t -C "$lib" | awk -v lib="$(basename "$lib")" '
    / O / {
      section = ""
      for (i = 1; i <= NF; i++) if ($i ~ /^\.(t?bss|t?data)/) { section = $i; at = i }
      if (section == "" || section ~ /^\.data\.rel\.ro/) next
      name = ""
      for (j = at + 2; j <= NF; j++) name = name " " $j
      if (name ~ /guard variable|typeinfo|vtable|DW\.ref\./) next
      print lib ":" name
    }'
done | sort | tee /dev/stderr | wc -l | sed 's/^ */writable objects: /'
