#!/usr/bin/env bash
# Sets up and builds the project with warnings as errors, checks the formatting, runs the
# whole test suite through CTest, then builds the suites again with AddressSanitizer,
# LeakSanitizer and UBSan in build-asan/ and runs them there too. Arguments go to both ctest
# runs (e.g. -R client_); --no-sanitizers as the first argument skips the second build and run.
set -euo pipefail
cd "$(dirname "$0")/.."

SANITIZERS=1
if [ "${1:-}" = "--no-sanitizers" ]; then
  SANITIZERS=0
  shift
fi

VOPRAMO_CMAKE_ARGS="-DVOPRAMO_WERROR=ON ${VOPRAMO_CMAKE_ARGS:-}" bash scripts/setup.sh
bash scripts/check-format.sh
JOBS=$(nproc)
if [ "$JOBS" -gt 8 ]; then JOBS=8; fi

echo "== Test suite (build/)"
(cd build && ctest --output-on-failure -j"$JOBS" "$@")

if [ "$SANITIZERS" = 1 ]; then
  echo "== Test suite under AddressSanitizer, LeakSanitizer and UBSan (build-asan/)"
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOPRAMO_SANITIZE=ON >/dev/null
  cmake --build build-asan -j"$JOBS"
  (cd build-asan && ctest --output-on-failure -j"$JOBS" "$@")
fi
