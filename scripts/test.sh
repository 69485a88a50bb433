#!/usr/bin/env bash
# Sets up and builds the project with warnings as errors, checks the formatting, then runs
# the whole test suite through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
VOPRAMO_CMAKE_ARGS="-DVOPRAMO_WERROR=ON ${VOPRAMO_CMAKE_ARGS:-}" bash scripts/setup.sh
bash scripts/check-format.sh
JOBS=$(nproc)
if [ "$JOBS" -gt 8 ]; then JOBS=8; fi
cd build
ctest --output-on-failure -j"$JOBS" "$@"
