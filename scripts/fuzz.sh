#!/usr/bin/env bash
# Builds one fuzz target with clang and libFuzzer in build-fuzz/ and runs it for SECONDS.
#
#   bash scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]
#   bash scripts/fuzz.sh --list
#
# TARGET is a fuzz/fuzz_TARGET.cpp (replies, html, raster, request_head, service_request,
# site_methods). The run starts from the target's seeds (fuzz/corpus/TARGET) and its earlier
# crashes (fuzz/crashes/TARGET); the inputs it finds go to build-fuzz/corpus/TARGET, and an
# input that crashes, leaks, runs longer than 10 s or takes more than 2 GB goes to
# build-fuzz/findings/TARGET/ (mend the product, then keep the input in fuzz/crashes/TARGET:
# CTest replays it from then on). Installs clang from Debian when it is missing; the other
# packages are scripts/setup.sh's.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = "--list" ]; then
  for f in fuzz/fuzz_*.cpp; do f=${f#fuzz/fuzz_}; echo "${f%.cpp}"; done
  exit 0
fi
TARGET=${1:?usage: scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]}
SECS=${2:?usage: scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]}
shift 2
if [ ! -f "fuzz/fuzz_$TARGET.cpp" ]; then
  echo "no fuzz target $TARGET (see --list)" >&2
  exit 2
fi

# libFuzzer comes with clang's runtime libraries.
if ! command -v clang++ >/dev/null ||
  ! compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" >/dev/null; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "Installing: clang"
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -q
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends clang
fi

JOBS=$(nproc)
if [ "$JOBS" -gt 8 ]; then JOBS=8; fi
if [ ! -f build-fuzz/CMakeCache.txt ]; then
  cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DVOPRAMO_FUZZ=ON >/dev/null
fi
cmake --build build-fuzz -j"$JOBS" --target "fuzz_$TARGET"

corpus=build-fuzz/corpus/$TARGET
findings=build-fuzz/findings/$TARGET
mkdir -p "$corpus" "$findings"
dict=()
if [ -f "fuzz/dict/$TARGET.dict" ]; then dict=(-dict="fuzz/dict/$TARGET.dict"); fi
# Qt reads its platform from the environment; the targets need no display. Leaks are findings
# too, but those inside Qt and the system's libraries are suppressed, as in the suites.
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1:suppressions=$PWD/tests/sanitizers/ubsan.supp}
exec "./build-fuzz/fuzz/fuzz_$TARGET" -max_total_time="$SECS" -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$findings/" "${dict[@]}" "$@" \
  "$corpus" "fuzz/corpus/$TARGET" "fuzz/crashes/$TARGET"
