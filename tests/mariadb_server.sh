#!/usr/bin/env bash
# A private MariaDB server for the tests, in a folder of its own, reachable only on a Unix socket in
# that folder (no network at all).
#
#   mariadb_server.sh start DIR [OWNER_PID]   mariadb-install-db in DIR/data and start the server;
#                                             its socket is DIR/mysqld.sock. When OWNER_PID is
#                                             given, a watcher stops the server and removes DIR once
#                                             that process has ended (a test that crashed cannot
#                                             leave a server behind).
#   mariadb_server.sh stop DIR                stop the server and remove DIR (only a folder this
#                                             script set up: it holds the marker file).
#
# The superuser is "root" without a password on the socket; the tests create every other user with
# a password. Under root the server runs as "nobody", and DIR is handed to it. No option file is
# read (--no-defaults): the machine's own server settings never leak in.
set -euo pipefail

usage() { echo "usage: mariadb_server.sh start DIR [OWNER_PID] | stop DIR" >&2; exit 2; }
[ $# -ge 2 ] || usage
command=$1
dir=$2
marker=$dir/.quillet-test-server

server=$(command -v mariadbd || ls /usr/sbin/mariadbd 2>/dev/null || true)
install_db=$(command -v mariadb-install-db || true)
as_server=()
if [ "$(id -u)" = 0 ]; then
  as_server=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi

stop() {
  [ -f "$marker" ] || return 0
  if [ -f "$dir/mysqld.pid" ]; then
    pid=$(cat "$dir/mysqld.pid" 2>/dev/null || true)
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
      kill -KILL "$pid" 2>/dev/null || true
      for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    fi
  fi
  rm -rf -- "$dir"
}

case "$command" in
  stop)
    stop
    ;;
  start)
    owner=${3:-}
    if [ -z "$server" ] || [ -z "$install_db" ]; then
      echo "mariadb_server: no mariadbd or mariadb-install-db (run scripts/install-deps)" >&2
      exit 1
    fi
    [ -d "$dir" ] || { echo "mariadb_server: $dir is not a folder" >&2; exit 1; }
    touch "$marker"
    if [ ${#as_server[@]} -gt 0 ]; then
      chown nobody:nogroup "$dir"
      chmod 0700 "$dir"
      if ! "${as_server[@]}" test -w "$dir"; then
        echo "mariadb_server: $dir cannot be reached by the user nobody (a folder above it is closed to others)" >&2
        stop
        exit 1
      fi
    fi
    # The server's temporary files go into its own folder: the caller's TMPDIR may be closed to it.
    export TMPDIR=$dir
    if ! (cd "$dir" && "${as_server[@]}" "$install_db" --no-defaults --datadir="$dir/data" \
          --auth-root-authentication-method=normal --skip-test-db --skip-name-resolve >"$dir/install.log" 2>&1); then
      echo "mariadb_server: mariadb-install-db failed:" >&2
      cat "$dir/install.log" >&2
      stop
      exit 1
    fi
    # Every statement is logged (general.log), so that tests can count what a load asks.
    (cd "$dir" && exec setsid "${as_server[@]}" "$server" --no-defaults --datadir="$dir/data" \
      --socket="$dir/mysqld.sock" --skip-networking --tmpdir="$dir" --pid-file="$dir/mysqld.pid" --log-error="$dir/server.log" \
      --innodb-buffer-pool-size=32M --innodb-log-file-size=16M --innodb-flush-log-at-trx-commit=0 --skip-log-bin \
      --general-log=1 --general-log-file="$dir/general.log" --character-set-server=utf8mb4 \
      --collation-server=utf8mb4_general_ci --max-connections=20 </dev/null >/dev/null 2>&1 &)
    started=
    for _ in $(seq 120); do
      if [ -S "$dir/mysqld.sock" ] && [ -f "$dir/mysqld.pid" ]; then started=1; break; fi
      sleep 0.5
    done
    if [ -z "$started" ]; then
      echo "mariadb_server: the server did not start:" >&2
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
