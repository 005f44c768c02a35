#!/usr/bin/env bash
# Holds the folders to their order, bottom up:
#   platform < platform/ui < platform/host < support < support/ui < core < settings
#   < media < plugin < app/state < app/views < app/controls < app/library
#   < app/window < app/surfaces < app/commands < app/shell
# A file may include from its own folder and the folders below it, and a
# folder's CMakeLists.txt may link only the libraries of those folders. Our
# own headers are included by their path from the repository root in quotes:
# an include in angle brackets of one of our folders, or one that climbs with
# "../", is refused everywhere (tests/, bench/, fuzz/ and tools/ too, which
# otherwise may include anything). Given a build folder, nm reads each
# layered folder's static library there: a library may take symbols only from
# itself and the libraries below it (a call through a prototype written by
# hand is refused like an include that points up), and every function one
# object takes from another must be declared in a header (a name no header
# declares was declared by hand). Some folders are also held apart from one
# below them: media/ shows no window, so it neither includes from
# platform/ui, nor links its library, nor takes its symbols. Each fault is
# named with its file (and line, where it has one), and the status is 1.
#
#   scripts/check-layers.sh [ROOT] [--build DIR]
#     ROOT: the tree to check, default this repository
#     DIR:  a build folder of ROOT whose libraries the symbol check reads
set -euo pipefail

root=""
build=""
while (($#)); do
  case "$1" in
    -h|--help)
      sed -n '2,23p' "$0" | sed 's/^# \{0,1\}//'
      exit 0 ;;
    --build)
      [[ $# -ge 2 ]] || { echo "check-layers: --build needs a folder" >&2; exit 2; }
      build="$2"; shift 2 ;;
    -*)
      echo "check-layers: unknown option $1" >&2; exit 2 ;;
    *)
      [[ -z "$root" ]] || { echo "check-layers: one tree at a time ($root, $1)" >&2; exit 2; }
      root="$1"; shift ;;
  esac
done
root="${root:-$(cd "$(dirname "$0")/.." && pwd)}"
if [[ ! -d "$root" ]]; then
  echo "check-layers: $root: not a folder" >&2
  exit 2
fi
if [[ -n "$build" && ! -d "$build" ]]; then
  echo "check-layers: $build: not a folder" >&2
  exit 2
fi
build="${build:+$(cd "$build" && pwd)}"

layers=(platform platform/ui platform/host support support/ui core settings media plugin app/state app/views
        app/controls app/library app/window app/surfaces app/commands app/shell)
# Folders held apart from a layer below them, "folder=layer" each, with why.
apart=("media=platform/ui")
apart_why="shows no window"
# Folders outside the order: they may include any layer, and no layer may
# include or link them.
outside=(tests bench fuzz tools)

cd "$root"
folders=()
for layer in "${layers[@]}"; do
  [[ -d "$layer" ]] && folders+=("$layer")
done
if ((${#folders[@]} == 0)); then
  echo "check-layers: $root: none of the layered folders is there" >&2
  exit 2
fi
others=()
for folder in "${outside[@]}"; do
  [[ -d "$folder" ]] && others+=("$folder")
done

status=0

# The rank of a path is that of the longest layer it starts with; paths
# outside the layers have none. Shared by the awk passes below.
rank_awk='
  function rank(path,    i, best, bestLen) {
    best = -1; bestLen = 0
    for (i = 1; i <= count; ++i)
      if (index(path, names[i] "/") == 1 && length(names[i]) > bestLen) { best = i; bestLen = length(names[i]) }
    return best
  }
  BEGIN {
    count = split(layers, names, " ")
    pairs = split(apart, held, " ")
    for (i = 1; i <= pairs; ++i) { split(held[i], pair, "="); heldFrom[pair[1] "=" pair[2]] = 1 }
  }
  function heldApart(own, theirs) { return own >= 0 && theirs >= 0 && ((names[own] "=" names[theirs]) in heldFrom) }'

# Includes: one awk pass over every source file.
find "${folders[@]}" "${others[@]}" -path tests/scripts/layers -prune -o \
  -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cc' -o -name '*.cpp' \) -print0 |
  sort -zu | xargs -0 -r awk -v layers="${layers[*]}" -v apart="${apart[*]}" -v why="$apart_why" "$rank_awk"'
    FNR == 1 { own = rank(FILENAME) }
    /^[ \t]*#[ \t]*include[ \t]*[<"]/ {
      target = $0
      sub(/^[ \t]*#[ \t]*include[ \t]*/, "", target)
      quote = substr(target, 1, 1)
      target = substr(target, 2)
      sub(/[">].*$/, "", target)
      if (target ~ /(^|\/)\.\.?\//) {
        printf "%s:%d: includes \"%s\" (our headers are named from the repository root)\n", FILENAME, FNR, target
        bad = 1
        next
      }
      theirs = rank(target)
      if (quote == "<" && target ~ /^(platform|support|core|settings|media|plugin|app|tools|tests|bench|fuzz)\//) {
        printf "%s:%d: includes <%s> (our headers are included in quotes)\n", FILENAME, FNR, target
        bad = 1
        next
      }
      if (own >= 0 && theirs > own) {
        printf "%s:%d: includes \"%s\" (%s is above %s)\n", FILENAME, FNR, target, names[theirs], names[own]
        bad = 1
      } else if (heldApart(own, theirs)) {
        printf "%s:%d: includes \"%s\" (%s %s: nothing of %s)\n", FILENAME, FNR, target, names[own], why, names[theirs]
        bad = 1
      }
    }
    END { exit bad }' || {
    echo "check-layers: includes break the order or reach a folder held apart (see the lines above)" >&2
    status=1
  }

# Link lists: the libraries each CMakeLists.txt makes, then every mention of
# a library made by a folder above (or outside) the one that mentions it.
cmake_lists=()
while IFS= read -r -d '' file; do cmake_lists+=("$file"); done < <(
  find "${folders[@]}" "${others[@]}" -name CMakeLists.txt -not -path 'tests/*' -print0 | sort -z)
if ((${#cmake_lists[@]})); then
  awk -v layers="${layers[*]}" -v apart="${apart[*]}" -v why="$apart_why" "$rank_awk"'
    function folderRank(file,    dir) {
      dir = file; sub(/\/CMakeLists\.txt$/, "", dir)
      return rank(dir "/")
    }
    { line = $0; sub(/#.*$/, "", line) }
    # First reading: which folder makes each library.
    !second && match(line, /(velmora_add_library|add_library|add_executable)\([ \t]*[A-Za-z0-9_-]+/) {
      made = substr(line, RSTART, RLENGTH); sub(/^.*\([ \t]*/, "", made)
      maker[made] = FILENAME
      makerRank[made] = folderRank(FILENAME)
    }
    # Second reading: every mention of a library made elsewhere.
    second {
      own = folderRank(FILENAME)
      if (own < 0) next
      n = split(line, words, /[^A-Za-z0-9_-]+/)
      for (i = 1; i <= n; ++i) {
        w = words[i]
        if (!(w in maker) || maker[w] == FILENAME) continue
        theirs = makerRank[w]
        if (theirs < 0) {
          dir = maker[w]; sub(/\/CMakeLists\.txt$/, "", dir)
          printf "%s:%d: links %s (made in %s, outside the layers)\n", FILENAME, FNR, w, dir
          bad = 1
        } else if (theirs > own) {
          printf "%s:%d: links %s (%s is above %s)\n", FILENAME, FNR, w, names[theirs], names[own]
          bad = 1
        } else if (heldApart(own, theirs)) {
          printf "%s:%d: links %s (%s %s: nothing of %s)\n", FILENAME, FNR, w, names[own], why, names[theirs]
          bad = 1
        }
      }
    }
    END { exit bad }' "${cmake_lists[@]}" second=1 "${cmake_lists[@]}" || {
    echo "check-layers: link lists point up the order or reach a folder held apart (see the lines above)" >&2
    status=1
  }
fi

# Symbols, from each layered folder's static library in the build folder:
# every symbol a library takes must come from itself or a library below it
# (and not from one its folder is held apart from), and every function an
# object takes from another object must be declared in a header of the
# layers (a name no header declares was declared by hand).
if [[ -n "$build" ]]; then
  libraries=()
  for layer in "${folders[@]}"; do
    [[ -d "$build/$layer" ]] || continue
    while IFS= read -r -d '' library; do libraries+=("$library"); done < <(
      find "$build/$layer" -maxdepth 1 -name 'lib*.a' -print0 | sort -z)
  done
  if ((${#libraries[@]} == 0)); then
    echo "check-layers: $build: no libraries of the layered folders (build it first)" >&2
    exit 2
  fi
  # "library<TAB>object<TAB>kind<TAB>symbol" for every global symbol an
  # object defines (D) or takes (U), by its mangled name; library is named
  # from the build folder.
  symbols=$(nm -A "${libraries[@]}" 2>/dev/null | awk -v build="$build/" '
    {
      if (NF < 2) next
      kind = $(NF - 1); name = $NF
      if (kind == "U") kind = "U"
      else if (kind ~ /^[TWDBRVGSCiu]$/) kind = "D"
      else next
      head = $0; sub(/:[^:]*$/, "", head)
      library = head; sub(/\.a:.*$/, ".a", library)
      object = head; sub(/^.*\.a:/, "", object)
      if (index(library, build) == 1) library = substr(library, length(build) + 1)
      print library "\t" object "\t" kind "\t" name
    }')

  # Direction: the rank of a library is that of its folder.
  printf '%s\n' "$symbols" | awk -F '\t' -v layers="${layers[*]}" -v apart="${apart[*]}" -v why="$apart_why" \
    "$rank_awk"'
    function libraryRank(library,    dir) { dir = library; sub(/\/[^\/]*$/, "/", dir); return rank(dir) }
    $3 == "D" {
      if (!(($4 SUBSEP $1) in definedBy)) { definedBy[$4 SUBSEP $1] = 1; definers[$4] = definers[$4] " " $1 }
      next
    }
    $3 == "U" { uses[++n] = $0 }
    END {
      for (i = 1; i <= n; ++i) {
        split(uses[i], u, "\t")
        if (!(u[4] in definers)) continue  # from a system library
        own = libraryRank(u[1])
        makers = split(definers[u[4]], by, " ")
        fine = 0; offender = ""
        for (k = 1; k <= makers; ++k) {
          theirs = libraryRank(by[k])
          if (by[k] == u[1] || (theirs <= own && !heldApart(own, theirs))) { fine = 1; break }
          if (offender == "") offender = by[k]
        }
        if (fine) continue
        theirs = libraryRank(offender)
        if (heldApart(own, theirs))
          printf "%s(%s): takes %s from %s (%s %s: nothing of %s)\n", u[1], u[2], u[4], offender, names[own], why, names[theirs]
        else
          printf "%s(%s): takes %s from %s (%s is above %s)\n", u[1], u[2], u[4], offender, names[theirs], names[own]
        bad = 1
      }
      exit bad
    }' | c++filt | sort -u | awk '{ print } END { exit NR > 0 }' || {
    echo "check-layers: libraries take symbols from libraries above them or held apart (see the lines above)" >&2
    status=1
  }

  # Declarations: each function by its name without arguments or scope.
  functions=$(printf '%s\n' "$symbols" | awk -F '\t' '{ print $1 "(" $2 ")\t" $3 "\t" $4 }' | c++filt | awk -F '\t' '
    {
      name = $3
      sub(/\[abi:[^]]*\]/, "", name)
      if (name ~ /^(operator|typeinfo|vtable|guard|std::|__)/ || name !~ /\(/) next
      sub(/\(.*$/, "", name); sub(/^.*::/, "", name); sub(/<.*$/, "", name)
      if (name ~ /^[A-Za-z_][A-Za-z0-9_]*$/) print $1 "\t" $2 "\t" name
    }')
  declared=$(find "${folders[@]}" -type f \( -name '*.h' -o -name '*.hpp' \) -print0 |
    xargs -0 -r cat | grep -oE '\b[A-Za-z_][A-Za-z0-9_]*[ \t]*\(' | sed 's/[ \t]*($//' | sort -u)
  awk -F '\t' '
    NR == FNR { declared[$0] = 1; next }
    $2 == "D" { definedIn[$3] = definedIn[$3] ? definedIn[$3] : $1; next }
    $2 == "U" { uses[++n] = $1 "\t" $3 }
    END {
      for (i = 1; i <= n; ++i) {
        split(uses[i], u, "\t")
        if (!(u[2] in definedIn) || definedIn[u[2]] == u[1] || (u[2] in declared)) continue
        printf "%s: takes %s from %s, which no header declares\n", u[1], u[2], definedIn[u[2]]
        bad = 1
      }
      exit bad
    }' <(printf '%s\n' "$declared") <(printf '%s\n' "$functions") || {
    echo "check-layers: functions declared by hand instead of through their header (see the lines above)" >&2
    status=1
  }
fi

exit "$status"
