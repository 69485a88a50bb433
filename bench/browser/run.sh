#!/usr/bin/env bash
# Side by side in one run: the client's feed of ROWS rows (bench_feed) and the same rows as one
# static web page in headless Chromium, both scrolled through the rows and back at the same
# speed, a step a frame. Prints both sets of figures, then the client's frame p50 and p99 and
# peak memory over Chromium's.
#
# Chromium is Debian's `chromium`; it is installed here when missing (as root, or with sudo that
# needs no password), never by the project's set-up. Without it the script says so and stops.
#
# Memory: the client's is its process's peak resident set (VmHWM); Chromium's the peak of the
# resident sets of all its processes added up, read every 50 ms (its proportional share, which
# does not count shared pages twice, is printed beside it).
#
# Usage: bash bench/browser/run.sh   (ROWS=5000 SPEED=4000 FPS=120 BUILD=build by default)
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build}
ROWS=${ROWS:-5000}
SPEED=${SPEED:-4000}
FPS=${FPS:-120}
BENCH="$BUILD/bench/bench_feed"
if [ ! -x "$BENCH" ]; then
  echo "No $BENCH: build the project first (bash scripts/setup.sh)"
  exit 1
fi

if ! command -v chromium >/dev/null 2>&1; then
  SUDO=""
  if [ "$(id -u)" != 0 ] && command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    SUDO="sudo -n"
  fi
  if [ "$(id -u)" = 0 ] || [ -n "$SUDO" ]; then
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get install -y -q chromium >/dev/null 2>&1 ||
      { $SUDO apt-get update -q >/dev/null 2>&1 &&
        $SUDO apt-get install -y -q chromium >/dev/null 2>&1; } || true
  fi
fi
if ! command -v chromium >/dev/null 2>&1; then
  echo "Chromium is not installed and cannot be installed here (apt-get install chromium needs root): no comparison."
  exit 0
fi

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
"$BENCH" --html "$WORK/page" "$ROWS" "$SPEED" "$FPS" 2>/dev/null
echo "== Chromium $(chromium --version 2>/dev/null | sed 's/^[^0-9]*//'), $ROWS rows as one page"
python3 bench/browser/chromium_frames.py "$WORK/page" chromium | tee "$WORK/chromium.txt"
echo "== This client, $ROWS rows (bench_feed)"
"$BENCH" 3 "$SPEED" "$FPS" "500,$ROWS" 2>/dev/null | tee "$WORK/ours.txt"

field() { sed -n "s/.*\b$2=\([0-9.]*\).*/\1/p" "$1" | tail -n1; }
C_P50=$(field "$WORK/chromium.txt" p50_ms)
C_P99=$(field "$WORK/chromium.txt" p99_ms)
C_MEM=$(field "$WORK/chromium.txt" peak_rss_mb)
O_P50=$(field "$WORK/ours.txt" p50_ms)
O_P99=$(field "$WORK/ours.txt" p99_ms)
O_MEM=$(field "$WORK/ours.txt" peak_mb)
if [ -z "$C_P50" ] || [ -z "$O_P50" ]; then
  echo "No figures to compare (see above)."
  exit 1
fi
echo "== The client over Chromium, $ROWS rows"
awk -v op50="$O_P50" -v cp50="$C_P50" -v op99="$O_P99" -v cp99="$C_P99" \
    -v om="$O_MEM" -v cm="$C_MEM" 'BEGIN {
  printf "frame p50: %.3f ms over %.3f ms = %.2f\n", op50, cp50, op50 / cp50
  printf "frame p99: %.3f ms over %.3f ms = %.2f\n", op99, cp99, op99 / cp99
  printf "peak memory: %.0f MB over %.0f MB = %.2f\n", om, cm, om / cm
}'
