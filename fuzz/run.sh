#!/bin/sh
# Builds one fuzz target (clang++-19, libFuzzer, ASan and UBSan) and runs it
# for a set time on its seeds (fuzz/make_seeds.sh makes them when missing).
#   fuzz/run.sh TARGET SECONDS [extra libFuzzer flags]
# TARGET is lexer, cmap, sfnt, document, content_edit (the tokenizer of the
# label-frame edit), text_run (the three-decimal printer and text-run lines
# read back by the lexer), glyph_literal (the strings and text objects that
# draw kept glyphs again), stream_edits (blanking and label-frame edits of a
# page whose content is the input) or rewrite (the whole rewrite of a small
# PDF with canned translations) or glyph_geometry (hostile glyph geometry:
# the run cover fed arbitrary floats, and a page whose text state the input
# spoils, rewritten). JOBS=N runs N fuzzing processes in
# parallel (their logs go to build/fuzz-out/TARGET/fuzz-*.log). Inputs that
# grow coverage are kept in build/fuzz-corpus/TARGET; crashes, leaks and
# timeouts are written to build/fuzz-out/TARGET/. Exits non-zero when the
# fuzzer found something.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
target=${1:?"usage: fuzz/run.sh TARGET SECONDS [libFuzzer flags]"}
seconds=${2:?"usage: fuzz/run.sh TARGET SECONDS [libFuzzer flags]"}
shift 2
jobs=${JOBS:-1}

# Inputs longer than this are not generated: the seeds' sizes, which keep
# whole font programs and small PDF files intact.
case "$target" in
  lexer|cmap|content_edit) max_len=65536 ;;
  stream_edits) max_len=16384 ;;
  text_run|glyph_literal|glyph_geometry) max_len=4096 ;;
  sfnt) max_len=262144 ;;
  document|rewrite) max_len=98304 ;;
  *) echo "unknown target $target (lexer, cmap, sfnt, document, content_edit, text_run, glyph_literal, stream_edits, rewrite, glyph_geometry)" >&2
     exit 2 ;;
esac

build="$here/build/fuzz"
if [ ! -f "$build/build.ninja" ]; then
  CXX=clang++-19 cmake -S "$here" -B "$build" -G Ninja -DZVK_BUILD_FUZZ=ON -DZVK_BUILD_MODULE=OFF >/dev/null
fi
cmake --build "$build" --target "zvk_${target}_fuzz"

# The tokenizer of the label-frame edit and the stream edits read content
# streams, as the lexer does; the rewrite reads small PDF files, as the
# document target does (plus the hand-made ones of make_seeds.sh); the
# text-run and glyph-literal targets build their values from raw bytes and
# start from a few of their own.
seed_target=$target
case "$target" in
  content_edit|stream_edits) seed_target=lexer ;;
  rewrite) seed_target=document ;;
esac
seeds="$here/build/fuzz-seeds/$seed_target"
if [ "$target" = text_run ] || [ "$target" = glyph_literal ]; then
  mkdir -p "$seeds"
  [ -n "$(ls -A "$seeds")" ] || printf '\000\000\200?\377\377\377\177abcdefghijklmnopqrstuvwxyz0123456789()\\\r\n' > "$seeds/seed"
elif [ "$target" = glyph_geometry ]; then
  # One seed per way in: the run cover (an even first byte) and the page (an
  # odd one), each with a tall glyph picked from the hostile values.
  mkdir -p "$seeds"
  [ -n "$(ls -A "$seeds")" ] || {
    printf '\000\002\000\001\005\020\005\000\002\005\005\002\001\000\005' > "$seeds/cover"
    printf '\001\001\001\000\001\010\020\000\000\000\001\001\010\020' > "$seeds/page"
  }
elif [ ! -d "$seeds" ] || [ -z "$(ls -A "$seeds")" ]; then
  "$here/fuzz/make_seeds.sh"
fi
corpus="$here/build/fuzz-corpus/$target"
out="$here/build/fuzz-out/$target"
mkdir -p "$corpus" "$out"

parallel=""
# libFuzzer's -jobs sends each process's output to a log file; one job runs
# in this process, its output on the terminal.
[ "$jobs" -gt 1 ] && parallel="-jobs=$jobs -workers=$jobs"

dict=""
[ -f "$here/fuzz/$target.dict" ] && dict="-dict=$here/fuzz/$target.dict"

cd "$out"
# The first folder receives what the fuzzer finds; the seeds stay as made.
exec "$build/zvk_${target}_fuzz" "$corpus" "$seeds" \
  -max_total_time="$seconds" -max_len="$max_len" -timeout=30 -rss_limit_mb=4096 \
  -artifact_prefix="$out/" -print_final_stats=1 $parallel $dict "$@"
