#!/usr/bin/env bash
# The README's recipes for a SysOp, each run as written on a board of the
# test's own: the board set-up from an install, a quote added at the end
# (the rotation unchanged until it comes), the pointer started over, a UTF-8
# text and a fortune file turned into quote files, and what its limits
# section says a pointer past 32,767 does.
# Usage: readme_recipes_test.sh BUILD-FOLDER
set -euo pipefail
build=$(realpath "$1")
root=$(cd "$(dirname "$0")/.." && pwd)
command -v iconv >/dev/null || { echo "skipped: iconv is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/readme_blocks.sh
source "$root/tests/readme_blocks.sh"
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
program="$prefix/bin/dictumbox"
failures=0
fail() { echo "readme_recipes: $*"; failures=$((failures + 1)); }

# A recipe runs in a folder with a home of its own and the install first
# on PATH, with no terminal, as a SysOp's shell would.
recipe() {
  local folder=$1 script
  script=$(readme_block "${@:2}")
  (cd "$folder" && setsid -w env HOME="$work/home" PATH="$prefix/bin:/usr/bin:/bin" \
    sh -c "$script" </dev/null >/dev/null 2>"$work/recipe.log") ||
    { fail "the recipe holding $2 failed: $(cat "$work/recipe.log")"; return 1; }
}
post() { (cd "$1" && setsid -w "$program" </dev/null >/dev/null 2>&1); }
board() {
  rm -rf "$1"
  mkdir -p "$1"
  cp "$root"/examples/board/* "$1"/
}
bytes() { od -An -c "$1" | tr -s ' \n' ' '; }

# The set-up, for this install's prefix.
mkdir -p "$work/home"
set_up=$(readme_block '^PREFIX=' | sed "s|^PREFIX=.*|PREFIX=$prefix|")
if (cd "$work" && setsid -w env HOME="$work/home" PATH="$prefix/bin:/usr/bin:/bin" \
      sh -c "$set_up" </dev/null >/dev/null 2>&1); then
  if [ ! -s "$work/home/board/auto.asc" ] || [ "$(tr -d '\r' <"$work/home/board/pointer.ndx")" = 1 ]; then
    fail "the set-up block posted no quote"
  fi
else
  fail "the set-up block failed"
fi

# A quote added at the end, twice: every run shows what it showed before,
# until the new quotes' turn comes, and each comes as a quote of its own.
board "$work/plain"
board "$work/added"
printf '7\r\n' | tee "$work/plain/pointer.ndx" >"$work/added/pointer.ndx"
if recipe "$work/added" '>> quotes.bbs' && recipe "$work/added" '>> quotes.bbs'; then
  for _ in $(seq 40); do
    post "$work/plain"
    post "$work/added"
    grep -q 'last laugh' "$work/plain/auto.asc" && break
    cmp -s "$work/plain/auto.asc" "$work/added/auto.asc" ||
      { fail "a quote added at the end changed the rotation before it"; break; }
  done
  for turn in first second; do
    if [ "$(grep -c '^\^3' "$work/added/auto.asc")" != 2 ] ||
      ! grep -q '^\^3The best is yet to come,'$'\r''$' "$work/added/auto.asc"; then
      fail "the $turn quote added did not come as a quote of its own: $(tr -d '\r' <"$work/added/auto.asc")"
    fi
    post "$work/added"
  done
  grep -q 'last laugh' "$work/added/auto.asc" || fail "the added quotes were not the last ones"
fi
# The rotation started over.
if recipe "$work/added" "printf '1" '> pointer.ndx' && [ "$(bytes "$work/added/pointer.ndx")" != " 1 \r \n " ]; then
  fail "the pointer's reset wrote $(bytes "$work/added/pointer.ndx")"
fi

# The conversions: what each input becomes, byte for byte, and that the
# result posts its first quote.
convert() {
  local name=$1 input=$2 expected=$3
  shift 3
  rm -rf "$work/convert"
  mkdir "$work/convert"
  printf '%b' "$input" >"$work/convert/$name"
  recipe "$work/convert" "$@" || return 0
  printf '%b' "$expected" >"$work/expected"
  cmp -s "$work/convert/quotes.bbs" "$work/expected" ||
    { fail "$name became $(bytes "$work/convert/quotes.bbs"), not $(bytes "$work/expected")"; return 0; }
  cp "$root/examples/board/dix.cfg" "$work/convert/"
  printf '1\r\n' >"$work/convert/pointer.ndx"
  post "$work/convert"
  grep -q '^\^3Caf'$'\x82' "$work/convert/auto.asc" || fail "the quotes from $name do not post their first quote"
}
# input | the quote file it must become
utf8_cases=(
  'Café au lait,\nplease.\n*\nNaïve, but “smart”.\n*\n|Caf\x82 au lait,\r\nplease.\r\n*\r\nNa\x8bve, but "smart".\r\n*\r\n'
  'Café with CR LF\r\n*\r\n|Caf\x82 with CR LF\r\n*\r\n'
)
for row in "${utf8_cases[@]}"; do
  convert quotes.txt "${row%%|*}" "${row#*|}" 'iconv .*quotes\.txt'
done
fortune_cases=(
  'Café.\n%\nTwo\nlines.\n%\n|Caf\x82.\r\n*\r\nTwo\r\nlines.\r\n*\r\n'
  'Café.\n%\nThe last one, left open.\n|Caf\x82.\r\n*\r\nThe last one, left open.\r\n*\r\n'
)
for row in "${fortune_cases[@]}"; do
  convert fortunes "${row%%|*}" "${row#*|}" 'iconv .*fortunes'
done

# Past 32,767: -32,768 starts at line 32,768, and the numbers after it at
# line 1, again and again. Line 32,767 is an empty quote, so the pointer
# steps from it onto 32,768.
board "$work/far"
awk 'BEGIN { printf "First\r\n*\r\n"; for (i = 3; i < 32767; i += 2) printf "Line %d\r\n*\r\n", i;
             printf "*\r\nFar\r\n*\r\n" }' >"$work/far/quotes.bbs"
printf '32767\r\n' >"$work/far/pointer.ndx"
far=""
for _ in 1 2 3 4; do
  post "$work/far"
  far="$far$(tr -d '\r' <"$work/far/pointer.ndx") $(sed -n 3p "$work/far/auto.asc" | tr -d '\r')|"
done
[ "$far" = "-32768   |-32766 ^3Far|-32764 ^3First|-32762 ^3First|" ] ||
  fail "past 32,767 the rotation went: $far"

[ "$failures" -eq 0 ] || exit 1
echo "readme_recipes: every recipe does what the README says"
