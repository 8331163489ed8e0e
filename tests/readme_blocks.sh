# shellcheck shell=bash
# The README's code blocks for the tests that follow them as written.
# Sourced with root set to the checkout.
: "${root:?}"

# Every indented code block of the README, each as one NUL-ended record,
# its indent taken off.
readme_blocks() {
  awk '/^    / { sub(/^    /, ""); block = block $0 "\n"; next }
       block != "" { printf "%s%c", block, 0; block = "" }
       END { if (block != "") printf "%s%c", block, 0 }' "$root/README.md"
}
# The one block that holds every pattern given before "--" and none after
# it; a test fails where there is none, or more than one.
readme_block() {
  local found="" record pattern holds negate
  while IFS= read -r -d '' record; do
    holds=yes negate=no
    for pattern in "$@"; do
      if [ "$pattern" = -- ]; then negate=yes; continue; fi
      if grep -qE -- "$pattern" <<<"$record"; then
        [ "$negate" = no ] || holds=no
      else
        [ "$negate" = yes ] || holds=no
      fi
    done
    [ "$holds" = yes ] || continue
    [ -z "$found" ] || { echo "two README blocks hold $*" >&2; return 1; }
    found=$record
  done < <(readme_blocks)
  [ -n "$found" ] || { echo "no README block holds $*" >&2; return 1; }
  printf '%s' "$found"
}
