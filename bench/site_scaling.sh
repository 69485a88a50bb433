#!/usr/bin/env bash
# The site's scaling table: get_q alone and a mix of reads and writes (vote, new_answer) from
# 50 and 200 closed-loop loopback clients, against one and two site processes (--workers) on
# SQLite and on PostgreSQL, and get_q against nginx serving the same reply bytes as a static
# file, the ceiling. Each run is bench_site --scaling; the rows are gathered into one table.
#
# It sets up what it needs itself, not through the README's set-up: nginx (Debian's package,
# installed when missing), a PostgreSQL server of its own with durable settings (fsync on)
# in a folder under /tmp, and nginx on a free port; both are stopped at the end.
#
#   bash bench/site_scaling.sh                 # 30 s a run, about 12 minutes
#   RUN_SECONDS=10 CLIENTS="50" WORKERS="1 2 4" bash bench/site_scaling.sh
#   SITE_THREADS="1 4" WORKERS=1 bash bench/site_scaling.sh   # serving threads in a process
set -euo pipefail
cd "$(dirname "$0")/.."
RUN_SECONDS=${RUN_SECONDS:-30}
CLIENTS=${CLIENTS:-"50 200"}
WORKERS=${WORKERS:-"1 2"}
SITE_THREADS=${SITE_THREADS:-1}
BENCH=build/bench/bench_site
SITE=build/site/vopramo-site
[ -x "$BENCH" ] && [ -x "$SITE" ] || { echo "build first: bash scripts/setup.sh" >&2; exit 1; }

if ! command -v nginx >/dev/null && [ ! -x /usr/sbin/nginx ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends nginx-light >/dev/null ||
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends nginx >/dev/null
fi
NGINX=$(command -v nginx || echo /usr/sbin/nginx)

work=$(mktemp -d /tmp/vopramo-scaling.XXXXXX)
chmod 755 "$work"
cleanup() {
  [ -f "$work/nginx.pid" ] && kill "$(cat "$work/nginx.pid")" 2>/dev/null || true
  bash tests/site/postgres.sh stop "$work/pg" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

VOPRAMO_PG_DURABLE=1 bash tests/site/postgres.sh start "$work/pg" >/dev/null
server=$(cat "$work/pg")
psql_run() { psql -q -X -v ON_ERROR_STOP=1 "$server" -c "$1" >/dev/null; }

# The reply bytes nginx sends: the first page of the newest questions, as the site sends it.
mkdir -p "$work/static" "$work/site"
"$SITE" --port 0 --data "$work/site" >"$work/site.log" 2>&1 &
site_pid=$!
url=""
for _ in $(seq 1 300); do
  url=$(sed -n 's/^vopramo-site listening on \(http[^ ]*\)$/\1/p' "$work/site.log" | head -n1)
  [ -n "$url" ] && break
  sleep 0.1
done
curl -s -o "$work/static/get_q.json" \
  "${url}mobile/api_1.2.5.php?from=0&search=none&to=9&type=28&method=get_q&my_id=1&lang=ru&imei=vopramo-demo-device&mobile=1"
kill "$site_pid"; wait "$site_pid" || true
chmod -R a+rX "$work/static"

start_nginx() { # workers -> port
  local port
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  cat >"$work/nginx.conf" <<CONF
daemon on;
worker_processes $1;
pid $work/nginx.pid;
error_log $work/nginx.err;
events { worker_connections 8192; }
http {
  access_log off;
  keepalive_requests 100000000;
  keepalive_timeout 300s;
  server {
    listen 127.0.0.1:$port reuseport;
    root $work/static;
    location = /mobile/api_1.2.5.php { default_type application/json; try_files /get_q.json =404; }
  }
}
CONF
  "$NGINX" -c "$work/nginx.conf" -p "$work"
  echo "$port"
}

rows="$work/rows"
: >"$rows"
run() { # label, bench arguments...
  local label=$1
  shift
  "$BENCH" --scaling --seconds "$RUN_SECONDS" --label "$label" "$@" | tee -a "$work/log" |
    sed -n 's/^ROW|//p' >>"$rows"
}

echo "machine: $(nproc) cores, load before: $(cut -d' ' -f1-3 /proc/loadavg)"
n=0
for workload in get_q mix; do
  for clients in $CLIENTS; do
    for t in $SITE_THREADS; do
      # The engine's name carries the threads, so that the summary below sets N processes
      # against one of the same threads.
      threads=""
      [ "$t" -gt 1 ] && threads=" ($t threads)"
      for w in $WORKERS; do
        run "sqlite$threads, $w process(es)" --workload "$workload" --clients "$clients" \
          --workers "$w" --site-threads "$t"
        n=$((n + 1))
        psql_run "CREATE DATABASE bench_$n"
        run "postgresql$threads, $w process(es)" --workload "$workload" --clients "$clients" \
          --workers "$w" --site-threads "$t" --database "${server/\/postgres\?//bench_$n?}"
      done
    done
  done
done
for clients in $CLIENTS; do
  for w in $WORKERS; do
    port=$(start_nginx "$w")
    run "nginx static file, $w worker(s)" --workload get_q --clients "$clients" \
      --static "http://127.0.0.1:$port/"
    kill "$(cat "$work/nginx.pid")"
    sleep 0.5
  done
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| run | workload | clients | requests/s | p50 ms | p99 ms | errors | rows |"
echo "|---|---|---|---|---|---|---|---|"
sed 's/^ */| /' "$rows"
echo
# N processes against N times one, for each engine, workload and clients.
awk -F'|' '{
  for (i = 1; i <= 4; ++i) gsub(/^ +| +$/, "", $i)
  split($1, a, ", "); n = a[2] + 0; key = a[1] ", " $2 ", " $3 " clients"
  if (n == 1) one[key] = $4; else if (n > 1) more[key, n] = $4
} END {
  for (k in more) { split(k, p, SUBSEP); if (one[p[1]] > 0)
    printf "%s: %d processes %.2f x one (%.2f of %d x one)\n", p[1], p[2], more[k] / one[p[1]], more[k] / one[p[1]] / p[2], p[2] }
}' "$rows" | sort
