#!/usr/bin/env bash
# Sets up and builds the project, starts the local site with its demo community on a free
# loopback port, then the client signed in as the demo member. Closing the client stops
# the site. With --screenshot FILE it runs without a display and writes a PNG instead.
# With --new-device the client starts as a device the site has never seen: it opens on
# social sign-in, where a newcomer joins through the site's demo sign-in pages.
set -euo pipefail
cd "$(dirname "$0")/.."

SHOT=""
NEW_DEVICE=0
while [ $# -gt 0 ]; do
  case "$1" in
    --screenshot) SHOT="${2:?--screenshot needs a file name}"; shift 2 ;;
    --new-device) NEW_DEVICE=1; shift ;;
    *) echo "usage: bash scripts/demo.sh [--new-device] [--screenshot FILE]" >&2; exit 2 ;;
  esac
done

bash scripts/setup.sh

if [ -z "$SHOT" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display here; for a screenshot instead run: bash scripts/demo.sh --screenshot demo.png"
  exit 0
fi

DATA="build/demo-data"
mkdir -p "$DATA"
LOG="$(mktemp)"
./build/site/vopramo-site --port 0 --data "$DATA" >"$LOG" 2>&1 &
SITE_PID=$!
trap 'kill "$SITE_PID" 2>/dev/null || true; rm -f "$LOG"' EXIT

URL=""
for _ in $(seq 1 100); do
  URL=$(sed -n 's/^vopramo-site listening on \(http[^ ]*\)$/\1/p' "$LOG" | head -n1)
  [ -n "$URL" ] && break
  if ! kill -0 "$SITE_PID" 2>/dev/null; then cat "$LOG"; echo "the site did not start"; exit 1; fi
  sleep 0.1
done
[ -n "$URL" ] || { cat "$LOG"; echo "the site did not start"; exit 1; }
echo "Site: $URL (data in $DATA)"

DEVICE=vopramo-demo-device
if [ "$NEW_DEVICE" = 1 ]; then DEVICE="vopramo-newcomer-$(date +%s)-$RANDOM"; fi
CLIENT=(./build/client/vopramo --site "$URL" --device-id "$DEVICE")
# The site serves stand-ins for the five services' sign-in pages: the client is told that
# these are the services' own pages (Yandex has two).
for code in fb vk go tw ya; do CLIENT+=(--login-prefix "$code=${URL}login/$code/"); done
CLIENT+=(--login-prefix "ya=${URL}login/ya-oauth/")
echo "Device: $DEVICE"
if [ -n "$SHOT" ]; then
  QT_QPA_PLATFORM=offscreen "${CLIENT[@]}" --screenshot "$SHOT" --screenshot-delay "${SHOT_DELAY:-3000}"
  echo "Screenshot written to $SHOT"
else
  "${CLIENT[@]}"
fi
