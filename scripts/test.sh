#!/usr/bin/env bash
# README command 2: install, build, run the whole test suite; then build our
# code again under AddressSanitizer and UndefinedBehaviorSanitizer (clang, in
# ./build-asan or $SANITIZE_BUILD_DIR) and run the whole suite there too. Either
# failing fails the command. Arguments go to both ctest runs (e.g. -R setup);
# QUIBO_SANITIZE=0 runs the normal suite only.
#
# Under the sanitizers the first fault ends the process, leaks count as faults
# (scripts/lsan.supp lists the ones of libraries we do not build), and every
# report, also one of the local service that the bus starts, lands in
# build-asan/sanitizer-reports/ and fails the run.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
status=0

"$here/scripts/build.sh"
build=${BUILD_DIR:-$here/build}
(cd "$build" && ctest --output-on-failure -j"$(nproc)" "$@") || status=1

if [ "${QUIBO_SANITIZE:-1}" != 0 ]; then
  asan=${SANITIZE_BUILD_DIR:-$here/build-asan}
  BUILD_DIR=$asan "$here/scripts/build.sh" -DCMAKE_CXX_COMPILER=clang++ -DQUIBO_SANITIZE=address,undefined
  reports=$asan/sanitizer-reports
  rm -rf "$reports"
  mkdir -p "$reports"
  # Qt and the other libraries are built without frame pointers: only the slow
  # unwinder gives the stacks that the suppressions match.
  export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:fast_unwind_on_malloc=0:malloc_context_size=20:log_path=$reports/asan:log_exe_name=1
  export LSAN_OPTIONS=suppressions=$here/scripts/lsan.supp:print_suppressions=0
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan:log_exe_name=1
  (cd "$asan" && ctest --output-on-failure -j"$(nproc)" "$@") || status=1
  if [ -n "$(ls -A "$reports")" ]; then
    status=1
    for f in "$reports"/*; do
      echo "==== sanitizer report $(basename "$f")" >&2
      cat "$f" >&2
    done
  fi
fi
exit "$status"
