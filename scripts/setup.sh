#!/usr/bin/env bash
# Installs the Debian packages the project needs (only those missing), then configures and
# builds everything in build/. Runs as root, or through sudo otherwise. VOPRAMO_CMAKE_ARGS
# adds options to the configure step (the test script turns warnings into errors with it).
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-svg-dev qt6-httpserver-dev qt6-websockets-dev qt6-webengine-dev libqt6sql6-sqlite
  libqt6sql6-psql postgresql-15
  qt6-image-formats-plugins
  libqt6webenginecore6-bin libnss3
  libgl-dev
  fonts-open-sans fonts-droid-fallback fonts-dejavu-core
  xvfb xauth dbus dbus-daemon
  clang-format
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "Installing: ${missing[*]}"
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -q
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

JOBS=$(nproc)
if [ "$JOBS" -gt 8 ]; then JOBS=8; fi
# shellcheck disable=SC2086 # the options are words of their own
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo ${VOPRAMO_CMAKE_ARGS:-} >/dev/null
cmake --build build -j"$JOBS"
