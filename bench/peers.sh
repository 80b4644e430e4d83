#!/usr/bin/env bash
# Times `uniplurevo --search` against command-line peers (rg, grep, ugrep) on a corpus
# made from files already on the machine, after checking that the per-file match
# counts agree with rg's for the plain literals.
#
#   bench/peers.sh [BUILD_DIR] [CORPUS_DIR]
#
# BUILD_DIR defaults to ./build; CORPUS_DIR to /tmp/plurevo-corpus (made once from
# copies of /usr/include and /usr/share/doc, at least 100 MB). RUNS=5 by default.
# CORPUS=long makes and uses /tmp/plurevo-corpus-long (2,000 files of 1 MB), CORPUS=small
# /tmp/plurevo-corpus-small (50,000 files of 2 KB), both cut from the default corpus.
# PEERS=0 leaves out grep and ugrep (rg is always timed: the ratios are to it).
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
base=/tmp/plurevo-corpus
case "${CORPUS:-}" in
  long) default_corpus=$base-long ;;
  small) default_corpus=$base-small ;;
  *) default_corpus=$base ;;
esac
corpus=${2:-$default_corpus}
runs=${RUNS:-5}
peers=${PEERS:-1}
prog=$build/uniplurevo

need=()
for p in ripgrep ugrep grep; do dpkg -s "$p" >/dev/null 2>&1 || need+=("$p"); done
if [ ${#need[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${need[@]}"
fi
[ -x "$prog" ] || { echo "no $prog: build first (make build)" >&2; exit 2; }

if [ ! -d "$base" ]; then
  echo "making corpus in $base" >&2
  mkdir -p "$base"
  cp -r /usr/include "$base/include"
  # Plain text only: compressed documentation is skipped.
  (cd /usr/share/doc && find . -type f ! -name '*.gz' -size -2M -print0 |
     cpio -0 -pdm --quiet "$base/doc" 2>/dev/null) || true
fi

# Symbolic links are replaced by copies of what they point to: the tools differ in whether
# they follow links (rg -uu does not, plurevo does), and a corpus without links gives both
# the same files to search, so the counts and the times compare.
dereference_links() {
  find "$1" -type l -print0 | while IFS= read -r -d '' link; do
    target=$(readlink -f "$link" || true)
    rm -f "$link"
    if [ -n "$target" ] && [ -e "$target" ]; then cp -rL "$target" "$link"; fi
  done
}
if [ -n "$(find "$base" -type l -print -quit)" ]; then
  echo "replacing the symbolic links of $base by copies" >&2
  dereference_links "$base"
fi

# Cuts the default corpus's text (repeated as often as needed) into $3 files of $2
# bytes each, 1,000 to a folder.
make_cut_corpus() {
  echo "making corpus in $1 ($3 files of $2 bytes)" >&2
  python3 - "$base" "$1" "$2" "$3" <<'PY'
import os, sys
base, dest, size, count = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
paths = sorted(p for d, _, fs in os.walk(base) for p in (os.path.join(d, f) for f in fs)
               if os.path.isfile(p) and not os.path.islink(p))
def chunks():
    buf = b""
    while True:
        for p in paths:
            with open(p, "rb") as fh:
                buf += fh.read()
            while len(buf) >= size:
                yield buf[:size]
                buf = buf[size:]
for n, chunk in zip(range(count), chunks()):
    sub = os.path.join(dest, "%03d" % (n // 1000))
    os.makedirs(sub, exist_ok=True)
    with open(os.path.join(sub, "f%05d.txt" % n), "wb") as out:
        out.write(chunk)
PY
}
if [ ! -d "$corpus" ]; then
  case "$corpus" in
    "$base-long") make_cut_corpus "$corpus" 1048576 2000 ;;
    "$base-small") make_cut_corpus "$corpus" 2048 50000 ;;
  esac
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

# Builds before the workers option search with their one worker only.
threads_opt=no
"$prog" --help 2>&1 | grep -q -- '--threads' && threads_opt=yes

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

# Times several commands (each a string of words quoted for the shell) in turns: each
# round runs every one once, so that a change in the machine's load falls on all of them
# alike. Prints the median wall seconds of each, one per line, in their order. Output goes
# to a file, not /dev/null: some tools notice /dev/null and skip the work.
time_alternating() {
  local i=0 c
  for c in "$@"; do eval "$c" >"$tmp/timed.out" 2>&1 || true; : >"$tmp/times.$i"; i=$((i + 1)); done
  for _ in $(seq "$runs"); do
    i=0
    for c in "$@"; do
      local t0 t1
      t0=$(date +%s%N)
      eval "$c" >"$tmp/timed.out" 2>&1 || true
      t1=$(date +%s%N)
      echo $(( (t1 - t0) / 1000 )) >>"$tmp/times.$i"
      i=$((i + 1))
    done
  done
  for ((i = 0; i < $#; i++)); do median <"$tmp/times.$i" | awk '{printf "%.3f\n", $1 / 1e6}'; done
}
q() { printf '%q ' "$@"; }  # a command as one string for time_alternating
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", (b > 0) ? a / b : 0}'; }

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
# The floor: the time to merely read every file once.
t_read=$(time_alternating "$(q sh -c "find '$corpus' -type f -exec cat {} + > '$tmp/all.out'")")
echo "reading every file (find -exec cat): $t_read s"
echo
printf "%-26s %-10s %9s %9s %9s %9s %9s %8s %8s\n" \
  query workers plurevo "rg -j1" rg "grep -r" "ugrep -r" "/rg -j1" "/rg"
for query in "${queries[@]}"; do
  IFS='|' read -r name ours rgopt grepopt pat literal <<<"$query"
  # Every tool's runs of one query alternate (see time_alternating).
  # shellcheck disable=SC2086
  cmds=("$(q rg -uu -a -j1 -c $rgopt -- "$pat" "$corpus")" "$(q rg -uu -a -c $rgopt -- "$pat" "$corpus")")
  if [ "$peers" = 1 ]; then
    # shellcheck disable=SC2086
    cmds+=("$(q grep -r -a -c $grepopt -- "$pat" "$corpus")" "$(q ugrep -r -a -c $grepopt -- "$pat" "$corpus")")
  fi
  rows=()
  for workers in 1 default; do
    extra=""
    if [ "$threads_opt" = yes ] && [ "$workers" = 1 ]; then extra="--threads 1"; fi
    if [ "$threads_opt" = no ] && [ "$workers" = default ]; then continue; fi
    rows+=("$workers")
    # shellcheck disable=SC2086
    cmds+=("$(q "$prog" --search "$pat" "$corpus" $ours $extra --quiet)")
  done
  mapfile -t t < <(time_alternating "${cmds[@]}")
  t_rg1=${t[0]}; t_rg=${t[1]}; t_grep=-; t_ug=-; first=2
  if [ "$peers" = 1 ]; then t_grep=${t[2]}; t_ug=${t[3]}; first=4; fi
  for k in "${!rows[@]}"; do
    t_ours=${t[$((first + k))]}
    printf "%-26s %-10s %9s %9s %9s %9s %9s %8s %8s\n" "$name" "${rows[$k]}" "$t_ours" "$t_rg1" \
      "$t_rg" "$t_grep" "$t_ug" "$(ratio "$t_ours" "$t_rg1")" "$(ratio "$t_ours" "$t_rg")"
  done
done
echo "(median wall seconds of $runs runs after a warm-up, the tools' runs of a query taken in turns;"
echo " ratios: ours to rg -j1, to rg)"
[ "$threads_opt" = yes ] || echo "(this build has one worker only: no --threads option)"
