#!/bin/sh
# Builds one fuzz target (clang++-19, libFuzzer, ASan and UBSan) and runs it
# for a set time on its seeds (fuzz/make_seeds.sh makes them when missing).
#   fuzz/run.sh TARGET SECONDS [extra libFuzzer flags]
# TARGET is lexer, cmap, sfnt, document, content_edit (the tokenizer of the
# label-frame edit) or text_run (the three-decimal printer and text-run lines
# read back by the lexer). JOBS=N runs N fuzzing processes in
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
  text_run) max_len=4096 ;;
  sfnt) max_len=262144 ;;
  document) max_len=98304 ;;
  *) echo "unknown target $target (lexer, cmap, sfnt, document, content_edit, text_run)" >&2; exit 2 ;;
esac

build="$here/build/fuzz"
if [ ! -f "$build/build.ninja" ]; then
  CXX=clang++-19 cmake -S "$here" -B "$build" -G Ninja -DZVK_BUILD_FUZZ=ON -DZVK_BUILD_MODULE=OFF >/dev/null
fi
cmake --build "$build" --target "zvk_${target}_fuzz"

# The tokenizer of the label-frame edit reads content streams, as the lexer
# does; the text-run target builds its numbers from raw bytes and starts from
# a few of its own.
seed_target=$target
[ "$target" = content_edit ] && seed_target=lexer
seeds="$here/build/fuzz-seeds/$seed_target"
if [ "$target" = text_run ]; then
  mkdir -p "$seeds"
  [ -n "$(ls -A "$seeds")" ] || printf '\000\000\200?\377\377\377\177abcdefghijklmnopqrstuvwxyz0123456789' > "$seeds/seed"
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
