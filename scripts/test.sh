#!/usr/bin/env bash
# README command 2: install, build, run the whole test suite. Then build our
# code again with clang under AddressSanitizer and UndefinedBehaviorSanitizer
# (in ./build-asan or $SANITIZE_BUILD_DIR), run the whole suite there too, and
# run each fuzz target of fuzz/ for a few seconds (QUIBO_FUZZ_SECONDS, default
# 5; 0: none). Any of them failing fails the command.
#
#   scripts/test.sh [ctest arguments...]     e.g. -R setup (both suites)
#   QUIBO_SANITIZE=0 scripts/test.sh         the normal suite only
#
# Under the sanitizers the first fault ends the process, leaks count as faults
# (scripts/lsan.supp lists those of libraries we do not build), and every
# report, also one of the local service that the bus starts, lands in
# build-asan/sanitizer-reports/ and fails the run. Programs that are not ours
# (dbus-daemon, Mission Control, signond) run as installed.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
status=0

"$here/scripts/build.sh"
build=${BUILD_DIR:-$here/build}
(cd "$build" && ctest --output-on-failure -j"$(nproc)" "$@") || status=1

if [ "${QUIBO_SANITIZE:-1}" != 0 ]; then
  asan=${SANITIZE_BUILD_DIR:-$here/build-asan}
  BUILD_DIR=$asan "$here/scripts/build.sh" -DCMAKE_CXX_COMPILER=clang++ -DQUIBO_SANITIZE=address,undefined \
    -DQUIBO_FUZZ=ON
  reports=$asan/sanitizer-reports
  rm -rf "$reports"
  mkdir -p "$reports"
  export ASAN_SYMBOLIZER_PATH=${ASAN_SYMBOLIZER_PATH:-/usr/lib/llvm-14/bin/llvm-symbolizer}
  # Qt and the other libraries are built without frame pointers: only the slow
  # unwinder gives the stacks that the suppressions match.
  # intercept_tls_get_addr=0: clang 14's runtime takes a dynamic TLS block
  # that glibc allocated 16 bytes past a 4 KiB boundary (libjpeg's, loaded
  # with Qt's JPEG plugin for the avatar) for an old glibc's, reads a
  # length from the bytes before it, and the leak check's tracer then
  # crashes on that range at exit. The blocks are ordinary heap blocks
  # reached from the thread's TLS vector, so leak checking still sees
  # through them.
  asan_options=halt_on_error=1:detect_leaks=1:fast_unwind_on_malloc=0:malloc_context_size=20:intercept_tls_get_addr=0
  # The suppressions name functions: without a symbolizer nothing matches and
  # every test fails on the libraries' known leaks. Prove it works first, and
  # that the leak check survives such a TLS block.
  QUIBO_ASAN_OPTIONS=$asan_options "$here/scripts/sanitizer-check" "$asan/sanitizer-check" || exit 1
  export ASAN_OPTIONS=$asan_options:log_path=$reports/asan:log_exe_name=1
  export LSAN_OPTIONS=suppressions=$here/scripts/lsan.supp:print_suppressions=0
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan:log_exe_name=1
  # Should LeakSanitizer's own tracer still fail (its report says
  # "LeakSanitizer has encountered a fatal error" and nothing else), the test
  # is run once more; every real report still fails.
  (cd "$asan" && ctest --output-on-failure -j"$(nproc)" --repeat until-pass:2 "$@") || status=1
  for f in "$reports"/*; do
    [ -e "$f" ] || continue
    if grep -q 'LeakSanitizer has encountered a fatal error' "$f" \
       && ! grep -q -e 'ERROR: AddressSanitizer' -e 'runtime error' -e 'detected memory leaks' "$f"; then
      echo "==== $(basename "$f"): LeakSanitizer's tracer failed; the test was run again" >&2
      continue
    fi
    status=1
    echo "==== sanitizer report $(basename "$f")" >&2
    cat "$f" >&2
  done
  fuzz_seconds=${QUIBO_FUZZ_SECONDS:-5}
  if [ "$fuzz_seconds" != 0 ]; then
    env -u ASAN_OPTIONS -u LSAN_OPTIONS -u UBSAN_OPTIONS FUZZ_BUILD_DIR="$asan" \
      "$here/scripts/fuzz.sh" "$fuzz_seconds" || status=1
  fi
fi
exit "$status"
