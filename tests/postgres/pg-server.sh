#!/usr/bin/env bash
# A throwaway PostgreSQL 15 server for the tests. Its cluster lives in FOLDER/data
# and it listens only on a socket in FOLDER (no TCP unless made so). The superuser "itemload"
# logs in with the password in FOLDER/password. Run as root, the server runs as
# the "postgres" system user, since it refuses to run as root.
#
#   pg-server.sh setup LOCATION   new server in a fresh temporary folder, started;
#                                 the folder's path is written into LOCATION
#   pg-server.sh cleanup LOCATION stops and removes the server LOCATION names
#   pg-server.sh create FOLDER [tcp]  new cluster in the existing, empty FOLDER; with
#                                 "tcp" it listens on 127.0.0.1 port 5432 as well (for a test
#                                 in a network namespace of its own, where that port is free)
#   pg-server.sh start FOLDER
#   pg-server.sh stop FOLDER [fast|immediate]
set -euo pipefail

bin=${ITEMLOAD_PG_BIN:-/usr/lib/postgresql/15/bin}
user=itemload

as_server() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

create() {
    local folder=$1
    local addresses=''
    if [ "${2:-}" = tcp ]; then
        addresses='127.0.0.1'
    fi
    if [ "$(id -u)" -eq 0 ]; then
        chown postgres: "$folder"
    fi
    chmod 0755 "$folder"
    # A fresh password each time, so that nothing can rely on it.
    as_server sh -c "umask 022 && od -An -N12 -tx1 /dev/urandom | tr -d ' \n' > '$folder/password'"
    as_server "$bin/initdb" --pgdata="$folder/data" --username="$user" --pwfile="$folder/password" \
        --auth=scram-sha-256 --encoding=UTF8 --locale=C.UTF-8 --no-sync >"$folder/initdb.log" 2>&1 \
        || { cat "$folder/initdb.log" >&2; exit 1; }
    # Durable against a killed server, which the stop tests make (pg_ctl stop -m immediate):
    # a commit returns once its WAL is written, and the written WAL outlives the server
    # in the system's cache. Not against a crash of the machine (no fsync), which no test makes.
    # (An asynchronous commit left the last ~0.5 s of commits in the server's WAL buffers,
    # and a stop test's restarted server then lacked its table's rows.)
    as_server sh -c "cat >> '$folder/data/postgresql.conf'" <<EOF
listen_addresses = '$addresses'
unix_socket_directories = '$folder'
port = 5432
fsync = off
synchronous_commit = on
full_page_writes = off
shared_buffers = 32MB
max_connections = 60
EOF
}

start() {
    as_server "$bin/pg_ctl" --pgdata="$1/data" --log="$1/server.log" --wait --silent start \
        || { cat "$1/server.log" >&2; exit 1; }
}

stop() {
    if [ -f "$1/data/postmaster.pid" ]; then
        as_server "$bin/pg_ctl" --pgdata="$1/data" --mode="${2:-fast}" --wait --silent stop
    fi
}

cleanup() {
    if [ -f "$1" ]; then
        local folder
        folder=$(cat "$1")
        stop "$folder" fast || stop "$folder" immediate || true
        rm -rf "$folder" "$1"
    fi
}

case "${1:-}" in
setup)
    cleanup "$2" # what an interrupted run left behind
    folder=$(mktemp -d "${TMPDIR:-/tmp}/itemload-pg-XXXXXX")
    create "$folder"
    start "$folder"
    echo "$folder" >"$2"
    ;;
cleanup)
    cleanup "$2"
    ;;
create | start | stop)
    "$@"
    ;;
*)
    echo "usage: $0 setup|cleanup LOCATION | create FOLDER [tcp] | start|stop FOLDER [mode]" >&2
    exit 2
    ;;
esac
