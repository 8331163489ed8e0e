# The table of check points (streams/check_points.h), read for the tests
# that hold the program's checks to it.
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
