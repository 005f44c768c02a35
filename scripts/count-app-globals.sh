#!/bin/sh
# Lists the objects of the application's libraries that stay writable while
# the program runs (.bss, .data and the relocated data that is not made
# read-only after loading), one per line with its library and section, and
# prints their count last. Guard variables, type information, virtual tables
# and the compiler's personality references are not state and are left out,
# and so are the markers AddressSanitizer adds beside each global.
#
# Each such object must say why it is not in the application's state: a
# comment with "Stays global:" in its source file, at most 12 lines above
# the line that defines it. An object without one is named with its source
# file, and the status is 1.
#
#   scripts/count-app-globals.sh [BUILD_DIR [ROOT]]
#     BUILD_DIR: default build
#     ROOT:      the sources of that build, default this repository
set -eu
build=${1:-build}
root=${2:-$(cd "$(dirname "$0")/.." && pwd)}
set -- "$build"/app/*/*.a
[ -f "$1" ] || { echo "count-app-globals: no application libraries under $build/app" >&2; exit 1; }
status=0
list=$(for lib in "$@"; do
  folder=${lib#"$build"/}
  folder=${folder%/*}
  objdump -t -C "$lib" | awk -v lib="$(basename "$lib")" -v folder="$folder" '
    / file format / { member = $1; sub(/:$/, "", member); sub(/\.o$/, "", member); next }
    / O / {
      section = ""
      for (i = 1; i <= NF; i++) if ($i ~ /^\.(t?bss|t?data)/) { section = $i; at = i }
      if (section == "" || section ~ /^\.data\.rel\.ro/) next
      name = ""
      for (j = at + 2; j <= NF; j++) name = name " " $j
      # AddressSanitizer adds a writable one-definition marker per global.
      if (name ~ /guard variable|typeinfo|vtable|DW\.ref\.|__odr_asan\./) next
      print lib ":" name "\t" folder "/" member
    }'
done | sort)
# The reason: for each object, its own name (the last part of the qualified
# one) defined in its source file below a "Stays global:" comment.
missing=$(printf '%s\n' "$list" | awk -F '\t' -v root="$root" '
  $0 == "" { next }
  {
    full = $1; sub(/^[^:]*: /, "", full)
    name = full; sub(/^.*::/, "", name); sub(/[ \t].*$/, "", name)
    source = root "/" $2
    reason = -100; found = 0; n = 0
    while ((getline line < source) > 0) {
      ++n
      if (line ~ /Stays global:/) reason = n
      # A definition: a type (or a qualifier) before the name, not a use.
      if (n - reason <= 12 && line !~ /^[ \t]*(\/\/|return[ \t])/ &&
          match(line, "[A-Za-z0-9_>*&][ \t*&]+" name "[ \t]*(;|=|\\{|\\[|\\()")) { found = 1; break }
    }
    close(source)
    if (!found) printf "%s: %s is writable and says nowhere why it stays global (\"Stays global:\")\n", $2, full
  }')
printf '%s\n' "$list" | cut -f 1 | sed '/^$/d' >&2
printf '%s\n' "$list" | sed '/^$/d' | wc -l | sed 's/^ */writable objects: /'
if [ -n "$missing" ]; then
  printf '%s\n' "$missing"
  echo "count-app-globals: writable objects without their reason (see the lines above)" >&2
  status=1
fi
exit "$status"
