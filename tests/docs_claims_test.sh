#!/usr/bin/env bash
# What the texts say of the project itself holds: the fuzzers' time is the
# one their script runs (and CI runs the script's own), performance.md's
# figures are one whole run of bench/run.sh (a line of every kind it
# prints), and no paragraph of the README runs past 80 words.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
failures=0
fail() { echo "docs_claims: $*"; failures=$((failures + 1)); }

# The fuzzers: the seconds fuzz/run.sh takes by default, the seconds every
# text gives for it, and CI calling it without a time of its own.
seconds=$(sed -n 's/^seconds=\${1:-\([0-9]*\)}$/\1/p' "$root/fuzz/run.sh")
[ -n "$seconds" ] || fail "fuzz/run.sh names no default time"
while IFS=: read -r text line said; do
  stated=$(grep -oE '[0-9]+ seconds' <<<"$said" | grep -oE '[0-9]+' || true)
  given=$(grep -oE 'fuzz/run\.sh +[0-9]+' <<<"$said" | grep -oE '[0-9]+$' || true)
  for number in $stated $given; do
    [ "$number" = "$seconds" ] || fail "$text:$line gives the fuzzers $number seconds, the script $seconds"
  done
done < <(cd "$root" && { grep -nH 'fuzz/run\.sh' README.md docs/*.md .ci/run || true; })

# performance.md: every kind of figure bench/run.sh prints (each echo's
# text up to its first expansion or colon) starts a line of its block.
block=$(awk '/^```text$/ { take = 1; next } /^```$/ { take = 0 } take' "$root/docs/performance.md")
[ -n "$block" ] || fail "performance.md holds no block of figures"
while IFS= read -r kind; do
  grep -qF -- "$kind" <<<"$block" || fail "performance.md lacks the figure \"$kind\" of bench/run.sh"
done < <(sed -n 's/^ *echo "\([^$:]*\).*/\1/p' "$root/bench/run.sh" | grep -v '^ *$')
# shellcheck disable=SC2016 # the backquotes are the text's own
grep -q 'One whole run of `bash bench/run.sh --doc`' "$root/docs/performance.md" ||
  fail "performance.md does not say it is one whole run of bench/run.sh --doc"

# The README's paragraphs (list items each on their own; code, tables and
# headings aside).
long=$(awk '
  function flush() { if (words > 80) printf "README.md:%d: %d words\n", start, words; words = 0; start = 0 }
  /^```/ { fenced = !fenced; flush(); next }
  fenced { next }
  /^$/ || /^    / || /^\|/ || /^#/ || /^<!--/ { flush(); next }
  /^[-*] / || /^[0-9]+\. / { flush() }
  { if (!start) start = FNR; words += NF }
  END { flush() }' "$root/README.md")
[ -z "$long" ] || fail "paragraphs over 80 words: $long"

[ "$failures" -eq 0 ] || exit 1
echo "docs_claims: the fuzzers' time, the figures and the README's paragraphs hold"
