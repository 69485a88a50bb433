#!/usr/bin/env bash
# Sets up and builds the project, then runs the whole test suite through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
JOBS=$(nproc)
if [ "$JOBS" -gt 8 ]; then JOBS=8; fi
cd build
ctest --output-on-failure -j"$JOBS" "$@"
