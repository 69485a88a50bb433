#!/usr/bin/env bash
# A private PostgreSQL server for the site suites: `postgres.sh start STATE` makes a cluster in
# a new folder under /tmp, starts it on a Unix socket in that folder only (no TCP), and writes
# into the file STATE the address of its maintenance database; `postgres.sh stop STATE` stops
# it and removes the folder; `pause` stops it and `resume` starts it again on the same data, for
# a suite that takes the server away under a running site. CTest's "postgres" fixture runs both around the PostgreSQL run of
# the suites; a suite that needs a server of its own (to stop it) runs it too.
#
# PostgreSQL refuses to run as root: as root the server runs as Debian's postgres user, which
# then owns the folder. Durability is off (fsync and the like) unless VOPRAMO_PG_DURABLE=1.
set -euo pipefail
command="${1:?start or stop}"
state="${2:?the state file}"

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n1 || true)
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
  echo "PostgreSQL could not start: it is not installed (bash scripts/setup.sh installs postgresql-15)" >&2
  exit 1
fi
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

stop_server() {
  [ -f "$state.dir" ] || return 0
  local dir
  dir=$(cat "$state.dir")
  if [ -d "$dir/data" ]; then
    (cd / && as_owner "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1) || true
  fi
  case "$dir" in /tmp/vopramo-pg.*) rm -rf "$dir" ;; esac
  rm -f "$state" "$state.dir"
}

case "$command" in
start)
  # A server left by an interrupted run goes first.
  stop_server
  dir=$(mktemp -d /tmp/vopramo-pg.XXXXXX)
  echo "$dir" >"$state.dir"
  if [ "$(id -u)" -eq 0 ]; then chown postgres "$dir"; fi
  if ! (cd / && as_owner "$bindir/initdb" -D "$dir/data" -A trust -U vopramo -E UTF8 --no-locale \
    >"$dir/initdb.log" 2>&1); then
    echo "PostgreSQL could not start: initdb failed: $(tail -n1 "$dir/initdb.log")" >&2
    exit 1
  fi
  # In its configuration, so that a resumed server listens where the first start did.
  as_owner tee -a "$dir/data/postgresql.conf" >/dev/null <<CONF
unix_socket_directories = '$dir'
listen_addresses = ''
max_connections = 300
CONF
  # The benchmarks measure a server as it would run (VOPRAMO_PG_DURABLE=1); the tests' data
  # is thrown away.
  if [ "${VOPRAMO_PG_DURABLE:-0}" != 1 ]; then
    printf 'fsync = off\nsynchronous_commit = off\nfull_page_writes = off\n' |
      as_owner tee -a "$dir/data/postgresql.conf" >/dev/null
  fi
  if ! (cd / && as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start \
    >/dev/null 2>&1); then
    echo "PostgreSQL could not start: $(tail -n1 "$dir/server.log" 2>/dev/null)" >&2
    exit 1
  fi
  echo "postgresql://vopramo@/postgres?host=$dir" >"$state"
  echo "PostgreSQL for the site suites: postgresql://vopramo@/postgres?host=$dir"
  ;;
stop)
  stop_server
  ;;
pause)
  dir=$(cat "$state.dir")
  (cd / && as_owner "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null)
  ;;
resume)
  dir=$(cat "$state.dir")
  (cd / && as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start >/dev/null)
  ;;
*)
  echo "usage: postgres.sh start|stop|pause|resume STATE" >&2
  exit 2
  ;;
esac
