#!/usr/bin/env bash
# A private PostgreSQL server for the tests, in a folder of its own, reachable only on a Unix
# socket in that folder.
#
#   pg_server.sh start DIR [OWNER_PID]   initdb in DIR/data and start the server; its socket is in
#                                        DIR. When OWNER_PID is given, a watcher stops the server and
#                                        removes DIR once that process has ended (a test that
#                                        crashed cannot leave a server behind).
#   pg_server.sh stop DIR                stop the server and remove DIR (only a folder this script
#                                        set up: it holds the marker file).
#
# The superuser is "postgres", trusted on the socket; every other role logs in with a password.
# initdb refuses to run as root, so under root the server runs as "nobody", and DIR is handed to
# it. The newest server under /usr/lib/postgresql/*/bin is used (scripts/install-deps installs it).
set -euo pipefail

usage() { echo "usage: pg_server.sh start DIR [OWNER_PID] | stop DIR" >&2; exit 2; }
[ $# -ge 2 ] || usage
command=$1
dir=$2
marker=$dir/.quillet-test-server

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
as_server=()
if [ "$(id -u)" = 0 ]; then
  as_server=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi

stop() {
  [ -f "$marker" ] || return 0
  if [ -n "$bindir" ] && [ -f "$dir/data/postmaster.pid" ]; then
    (cd "$dir" && "${as_server[@]}" "$bindir/pg_ctl" -D "$dir/data" stop -m immediate -w >/dev/null 2>&1) || true
  fi
  rm -rf -- "$dir"
}

case "$command" in
  stop)
    stop
    ;;
  start)
    owner=${3:-}
    if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
      echo "pg_server: no PostgreSQL server under /usr/lib/postgresql/*/bin (run scripts/install-deps)" >&2
      exit 1
    fi
    [ -d "$dir" ] || { echo "pg_server: $dir is not a folder" >&2; exit 1; }
    touch "$marker"
    if [ ${#as_server[@]} -gt 0 ]; then
      chown nobody:nogroup "$dir"
      chmod 0700 "$dir"
      if ! "${as_server[@]}" test -w "$dir"; then
        echo "pg_server: $dir cannot be reached by the user nobody (a folder above it is closed to others)" >&2
        stop
        exit 1
      fi
    fi
    if ! (cd "$dir" && "${as_server[@]}" "$bindir/initdb" -D "$dir/data" -U postgres -E UTF8 --no-locale \
          --auth-local=trust --auth-host=reject --no-sync >"$dir/initdb.log" 2>&1); then
      echo "pg_server: initdb failed:" >&2
      cat "$dir/initdb.log" >&2
      stop
      exit 1
    fi
    printf 'local all postgres trust\nlocal all all scram-sha-256\n' >"$dir/data/pg_hba.conf"
    if ! (cd "$dir" && "${as_server[@]}" "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start \
          -o "-c listen_addresses='' -c unix_socket_directories='$dir' -c fsync=off -c max_connections=20 -c max_locks_per_transaction=1024 -c log_statement=all -c log_line_prefix='%a|'" \
          >/dev/null 2>&1); then
      echo "pg_server: the server did not start:" >&2
      cat "$dir/server.log" >&2 || true
      stop
      exit 1
    fi
    if [ -n "$owner" ]; then
      self=$(readlink -f "$0")
      setsid bash -c 'while kill -0 "$1" 2>/dev/null && [ -d "$2" ]; do sleep 1; done; exec "$0" stop "$2"' \
        "$self" "$owner" "$dir" </dev/null >/dev/null 2>&1 &
    fi
    ;;
  *)
    usage
    ;;
esac
