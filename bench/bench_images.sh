#!/usr/bin/env bash
# Runs bench_images side by side with libvips's vipsthumbnail, which it installs first from
# Debian's packages (libvips-tools) when it is missing. Arguments go to bench_images after the
# vipsthumbnail path: [pictures=500] [width=2000] [height=1500] [files=20000].
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v vipsthumbnail >/dev/null 2>&1; then
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq libvips-tools >/dev/null
fi
if [ ! -x build/bench/bench_images ]; then
  bash scripts/setup.sh
fi
QT_QPA_PLATFORM=offscreen ./build/bench/bench_images "$(command -v vipsthumbnail)" "$@"
