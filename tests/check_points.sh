# The table of check points (streams/check_points.h) and the texts' lists of
# them, read for the tests that hold the program's checks and the texts to
# the table.
# Sourced with root set to the source folder.
# shellcheck shell=bash

# The table, one line per check point in its order: NAME LOCATION WORDS.
# An entry this cannot read fails, so that no check point goes unread.
check_points() {
  awk '
    function fail(why) { print "check_points.h:" NR ": " why > "/dev/stderr"; bad = 1; exit 1 }
    /^constexpr CheckFile k[A-Za-z]+\{0x[0-9A-F][0-9A-F][0-9A-F][0-9A-F]\};$/ {
      name = $3; sub(/\{.*/, "", name)
      number = $3; sub(/.*\{0x/, "", number); sub(/\}.*/, "", number)
      part[name] = number; words = ""; next
    }
    /^constexpr CheckPoint / {
      if (!match($0, /^constexpr CheckPoint k[A-Za-z]+\{k[A-Za-z]+, 0x[0-9A-F][0-9A-F][0-9A-F][0-9A-F]\};$/))
        fail("an entry not on one line as \"constexpr CheckPoint kName{kPart, 0xNNNN};\"")
      split($0, fields, /[ {},]+/)
      if (!(fields[4] in part)) fail(fields[4] " is no part of the table")
      if (words == "") fail(fields[3] " has no words above it")
      check = fields[5]; sub(/^0x/, "", check); sub(/;$/, "", check)
      print fields[3], part[fields[4]] ":" check, words
      words = ""; next
    }
    /^\/\/ / { text = substr($0, 4); words = words == "" ? text : words " " text; next }
    { words = "" }
    END { exit bad }
  ' "${root:?}/streams/check_points.h"
}

# The location a check point's constant names, or a failure for a name the
# table lacks.
check_point_location() {
  local name=$1 location
  location=$(check_points | awk -v name="$name" '$1 == name { print $2 }')
  [ -n "$location" ] || { echo "no check point $name in the table" >&2; return 1; }
  echo "$location"
}

# A text's list of locations, one line each: LINE LOCATION WORDS. The README
# lists them as table rows "| XXXX:YYYY | words |", the man page as a tagged
# paragraph ".B XXXX:YYYY" over its words, the Windows guide as lines
# "  XXXX:YYYY  words".
listed_locations() {
  local text=$1
  case $text in
    *.md) awk '/^\| [0-9A-F][0-9A-F][0-9A-F][0-9A-F]:[0-9A-F][0-9A-F][0-9A-F][0-9A-F] \| .* \|$/ {
        words = $0; sub(/^\| [^|]* \| /, "", words); sub(/ \|$/, "", words)
        print NR, $2, words }' "$text" ;;
    *.1 | *.1.in) awk '/^\.B [0-9A-F][0-9A-F][0-9A-F][0-9A-F]:[0-9A-F][0-9A-F][0-9A-F][0-9A-F]$/ {
        line = NR; location = $2; getline; print line, location, $0 }' "$text" ;;
    *.txt | *.txt.in) awk '/^  [0-9A-F][0-9A-F][0-9A-F][0-9A-F]:[0-9A-F][0-9A-F][0-9A-F][0-9A-F]  / {
        words = $0; sub(/^  [^ ]+  /, "", words); print NR, $1, words }' "$text" ;;
    *) echo "no list form known for $text" >&2; return 1 ;;
  esac
}

# What a text's list must say, LOCATION WORDS: the table's words as the text
# writes a file's name (`auto.asc` in the README, auto.asc in the man page,
# AUTO.ASC in the Windows guide).
expected_locations() {
  local text=$1
  # shellcheck disable=SC2016 # the backquotes are the README's own
  case $text in
    *.md) check_points | cut -d' ' -f2- ;;
    *.1 | *.1.in) check_points | cut -d' ' -f2- | sed 's/`//g' ;;
    *.txt | *.txt.in) check_points | cut -d' ' -f2- | sed 's/`\([^`]*\)`/\U\1/g' ;;
  esac
}

# Compares a text's list with the table, entry by entry in the table's
# order; prints what differs, and fails on any difference.
compare_locations() {
  local text=$1 listed expected
  listed=$(listed_locations "$text" | cut -d' ' -f2-) || return 1
  expected=$(expected_locations "$text") || return 1
  if [ "$listed" != "$expected" ]; then
    echo "FAILED: ${text##*/} lists other locations than streams/check_points.h (- the table, + the text):"
    diff <(echo "$expected") <(echo "$listed") | grep '^[<>]' | sed 's/^</-/; s/^>/+/'
    return 1
  fi
}
