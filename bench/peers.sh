#!/usr/bin/env bash
# Times `uniplurevo --search` against command-line peers (rg, grep, ugrep) on a corpus
# made from files already on the machine, after checking that the per-file match
# counts agree with rg's for the plain literals.
#
#   bench/peers.sh [BUILD_DIR] [CORPUS_DIR]
#
# BUILD_DIR defaults to ./build; CORPUS_DIR to /tmp/plurevo-corpus (made once from
# copies of /usr/include and /usr/share/doc, at least 100 MB). RUNS=5 by default.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
corpus=${2:-/tmp/plurevo-corpus}
runs=${RUNS:-5}
prog=$build/uniplurevo

need=()
for p in ripgrep ugrep grep; do dpkg -s "$p" >/dev/null 2>&1 || need+=("$p"); done
if [ ${#need[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${need[@]}"
fi
[ -x "$prog" ] || { echo "no $prog: build first (make build)" >&2; exit 2; }

if [ ! -d "$corpus" ]; then
  echo "making corpus in $corpus" >&2
  mkdir -p "$corpus"
  cp -r /usr/include "$corpus/include"
  # Plain text only: compressed documentation is skipped.
  (cd /usr/share/doc && find . -type f ! -name '*.gz' -size -2M -print0 |
     cpio -0 -pdm --quiet "$corpus/doc" 2>/dev/null) || true
fi
size_mb=$(du -sm "$corpus" | cut -f1)
files=$(find "$corpus" -type f | wc -l)
echo "corpus: $corpus, $files files, $size_mb MB"

# name | our options | rg options | grep options | pattern | literal (count check)
queries=(
  "rare literal|--case|-s -F|-F|ZZYZX_NEVER_SEEN_QQ|yes"
  "common literal|--case|-s -F|-F|include|yes"
  "case-insensitive literal|| -i -F|-i -F|return|yes"
  "whole-word literal|--case --word|-s -w -F|-w -F|int|no"
  "regular expression|--case --regex|-s|-E|[A-Z_]+_H\\b|no"
)

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

# Output goes to a file, not /dev/null: some tools notice /dev/null and skip the work.
time_cmd() {  # prints the median wall time in seconds of "$@" over $runs runs
  "$@" >"$tmp/timed.out" 2>&1 || true   # warm-up
  for _ in $(seq "$runs"); do
    local t0 t1
    t0=$(date +%s%N)
    "$@" >"$tmp/timed.out" 2>&1 || true
    t1=$(date +%s%N)
    echo $(( (t1 - t0) / 1000 ))
  done | median | awk '{printf "%.3f", $1 / 1e6}'
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

echo
echo "count check (plain literals, per file, against rg --count-matches):"
for q in "${queries[@]}"; do
  IFS='|' read -r name ours rgopt grepopt pat literal <<<"$q"
  [ "$literal" = yes ] || continue
  # shellcheck disable=SC2086
  "$prog" --search "$pat" "$corpus" $ours --quiet --export-csv "$tmp/out.csv" || true
  iconv -f UTF-16 -t UTF-8 "$tmp/out.csv" | tail -n +2 | tr -d '\r' |
    awk -F';' 'NF >= 5 && $1 != "" {print $1 "\t" $5}' | sort > "$tmp/ours.txt"
  # shellcheck disable=SC2086
  rg -uu -a --count-matches $rgopt -- "$pat" "$corpus" | awk -F: '{n=$NF; sub(/:[0-9]+$/, ""); print $0 "\t" n}' |
    sort > "$tmp/rg.txt" || true
  if diff -q "$tmp/ours.txt" "$tmp/rg.txt" >/dev/null; then
    echo "  $name: $(wc -l < "$tmp/ours.txt") files, counts agree"
  else
    echo "  $name: DIFFERENT counts:"
    { diff "$tmp/ours.txt" "$tmp/rg.txt" || true; } | head -20 | sed 's/^/    /'
  fi
done

echo
printf "%-26s %10s %10s %10s %10s %10s %8s\n" query plurevo "rg -j1" rg "grep -r" "ugrep -r" "ours/rg1"
for q in "${queries[@]}"; do
  IFS='|' read -r name ours rgopt grepopt pat literal <<<"$q"
  # shellcheck disable=SC2086
  t_ours=$(time_cmd "$prog" --search "$pat" "$corpus" $ours --quiet)
  # shellcheck disable=SC2086
  t_rg1=$(time_cmd rg -uu -a -j1 -c $rgopt -- "$pat" "$corpus")
  # shellcheck disable=SC2086
  t_rg=$(time_cmd rg -uu -a -c $rgopt -- "$pat" "$corpus")
  # shellcheck disable=SC2086
  t_grep=$(time_cmd grep -r -a -c $grepopt -- "$pat" "$corpus")
  # shellcheck disable=SC2086
  t_ug=$(time_cmd ugrep -r -a -c $grepopt -- "$pat" "$corpus")
  ratio=$(awk -v a="$t_ours" -v b="$t_rg1" 'BEGIN {printf "%.2f", (b > 0) ? a / b : 0}')
  printf "%-26s %10s %10s %10s %10s %10s %8s\n" "$name" "$t_ours" "$t_rg1" "$t_rg" "$t_grep" "$t_ug" "$ratio"
done
echo "(median wall seconds of $runs runs after a warm-up)"
