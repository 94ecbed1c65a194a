#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (into ./build-fuzz or
# $FUZZ_BUILD_DIR, which may be the sanitizer build of scripts/test.sh) and
# runs each for a set time, all at once.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]     (default: 60 s, every target)
#
# New inputs go to build-fuzz/corpus/<target>; the corpus in the tree
# (fuzz/corpus/<target>) is only read. A crash, a leak, a hang or a failed check
# is saved as build-fuzz/findings/<target>-crash-..., and the script fails.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$here/build-fuzz}
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(contactinfo balance servicetemplate userrecord signonsealed outsidetext boundedimage)

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DQUIBO_FUZZ=ON -DQUIBO_SANITIZE=address,undefined >/dev/null
cmake --build "$build" --target fuzz -j"$(nproc)"

export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1}
export ASAN_SYMBOLIZER_PATH=${ASAN_SYMBOLIZER_PATH:-/usr/lib/llvm-14/bin/llvm-symbolizer}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/scripts/lsan.supp:print_suppressions=0}
mkdir -p "$build/findings" "$build/fuzz-logs"
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t"
  dict=()
  [ -f "$here/fuzz/$t.dict" ] && dict=(-dict="$here/fuzz/$t.dict")
  "$build/fuzz/bin/fuzz_$t" "${dict[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$t-" "$build/corpus/$t" "$here/fuzz/corpus/$t" \
    >"$build/fuzz-logs/$t.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/fuzz-logs/$t.log" | grep -o '[0-9]*$' || true)
    echo "fuzz_$t: ${runs:-?} runs in ${seconds} s, nothing found"
  else
    status=1
    echo "fuzz_$t: FAILED, see $build/fuzz-logs/$t.log:" >&2
    grep -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error|.*check failed)' "$build/fuzz-logs/$t.log" | head -5 >&2 || true
  fi
done
exit "$status"
