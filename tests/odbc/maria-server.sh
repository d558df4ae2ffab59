#!/usr/bin/env bash
# A throwaway MariaDB server for the tests. Its data lives in FOLDER/data and it
# listens only on the socket FOLDER/mysqld.sock (no TCP), unless started with a
# port, then on 127.0.0.1 at that port as well. The user "itemload" logs in with
# the password in FOLDER/password. Run as root, the server runs as the "mysql"
# system user, since it refuses to run as root. The system's own MariaDB service
# is never used. A folder with FOLDER/tls/ca.pem, server-cert.pem and server-key.pem
# (readable by the server) starts the server with TLS by them.
#
#   maria-server.sh setup LOCATION   new server in a fresh temporary folder, started,
#                                    with the data source "itemload_maria" for it in
#                                    FOLDER/odbc.ini; the folder's path is written into LOCATION
#   maria-server.sh cleanup LOCATION stops and removes the server LOCATION names
#   maria-server.sh create FOLDER    new data in the existing, empty FOLDER
#   maria-server.sh start FOLDER [PORT]
#   maria-server.sh stop FOLDER [fast|immediate]
set -euo pipefail

user=itemload
# How long the server may take to start or stop, in tenths of a second.
bound=600

as_server() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u mysql -- "$@"
    else
        "$@"
    fi
}

server_pid() {
    cat "$1/mysqld.pid" 2>/dev/null || true
}

create() {
    local folder=$1
    if [ "$(id -u)" -eq 0 ]; then
        chown mysql: "$folder"
    fi
    chmod 0755 "$folder"
    # A fresh password each time, so that nothing can rely on it.
    as_server sh -c "umask 022 && od -An -N12 -tx1 /dev/urandom | tr -d ' \n' > '$folder/password'"
    # A temporary folder of its own: a starting server clears its temporary folder of its
    # kind's files, which would take those of another server starting beside it.
    as_server mkdir -p "$folder/tmp"
    as_server mariadb-install-db --no-defaults --datadir="$folder/data" --tmpdir="$folder/tmp" \
        --auth-root-authentication-method=socket --skip-test-db --skip-name-resolve >"$folder/install.log" 2>&1 \
        || { cat "$folder/install.log" >&2; exit 1; }
    local password
    password=$(cat "$folder/password")
    # Run by the server at each start: the tests' user, by the socket and by TCP.
    as_server sh -c "cat > '$folder/init.sql'" <<EOF_SQL
CREATE USER IF NOT EXISTS '$user'@'localhost' IDENTIFIED BY '$password';
CREATE USER IF NOT EXISTS '$user'@'127.0.0.1' IDENTIFIED BY '$password';
GRANT ALL PRIVILEGES ON *.* TO '$user'@'localhost' WITH GRANT OPTION;
GRANT ALL PRIVILEGES ON *.* TO '$user'@'127.0.0.1' WITH GRANT OPTION;
EOF_SQL
}

start() {
    local folder=$1 port=${2:-}
    local network=(--skip-networking)
    if [ -n "$port" ]; then
        network=(--port="$port" --bind-address=127.0.0.1)
    fi
    local tls=()
    if [ -f "$folder/tls/server-key.pem" ]; then
        tls=(--ssl-ca="$folder/tls/ca.pem" --ssl-cert="$folder/tls/server-cert.pem" --ssl-key="$folder/tls/server-key.pem")
    fi
    rm -f "$folder/mysqld.pid"
    # Commits reach the operating system at once (a killed server keeps them) but the disk
    # only each second: the tests kill servers, never the machine.
    as_server sh -c 'exec "$@" >>"'"$folder"'/server.log" 2>&1 </dev/null &' sh \
        /usr/sbin/mariadbd --no-defaults --datadir="$folder/data" --tmpdir="$folder/tmp" --socket="$folder/mysqld.sock" \
        --pid-file="$folder/mysqld.pid" --log-error="$folder/error.log" --init-file="$folder/init.sql" \
        "${network[@]}" "${tls[@]}" --skip-name-resolve --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci \
        --innodb-buffer-pool-size=64M --innodb-log-file-size=16M --innodb-flush-log-at-trx-commit=2 \
        --skip-log-bin --max-connections=100 --local-infile=0
    # Up once it has its pid file and answers on its socket.
    for ((i = 0; i < bound; ++i)); do
        if [ -S "$folder/mysqld.sock" ] && [ -n "$(server_pid "$folder")" ] \
            && mariadb-admin --no-defaults --socket="$folder/mysqld.sock" --user="$user" \
                --password="$(cat "$folder/password")" --connect-timeout=2 ping >/dev/null 2>&1; then
            return 0
        fi
        sleep 0.1
    done
    echo "maria-server.sh: the server in $folder did not start" >&2
    cat "$folder/error.log" >&2 || true
    exit 1
}

stop() {
    local folder=$1 mode=${2:-fast} pid
    pid=$(server_pid "$folder")
    if [ -z "$pid" ] || ! kill -0 "$pid" 2>/dev/null; then
        return 0
    fi
    # A stopped (paused) server must run to end.
    kill -CONT "$pid" 2>/dev/null || true
    if [ "$mode" = immediate ]; then
        kill -KILL "$pid"
    else
        kill -TERM "$pid"
    fi
    for ((i = 0; i < bound; ++i)); do
        kill -0 "$pid" 2>/dev/null || { rm -f "$folder/mysqld.pid"; return 0; }
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
}

cleanup() {
    if [ -f "$1" ]; then
        local folder
        folder=$(cat "$1")
        if [ -n "$folder" ]; then
            stop "$folder" fast || stop "$folder" immediate || true
            rm -rf "$folder"
        fi
        rm -f "$1"
    fi
}

case "${1:-}" in
setup)
    cleanup "$2" # what an interrupted run left behind
    folder=$(mktemp -d "${TMPDIR:-/tmp}/itemload-maria-XXXXXX")
    create "$folder"
    start "$folder"
    # The tests' data source for this server, which the driver manager finds through ODBCINI.
    printf '[itemload_maria]\nDriver=MariaDB Unicode\nSocket=%s\n' "$folder/mysqld.sock" >"$folder/odbc.ini"
    echo "$folder" >"$2"
    ;;
cleanup)
    cleanup "$2"
    ;;
create | start | stop)
    "$@"
    ;;
*)
    echo "usage: $0 setup|cleanup LOCATION | create|start FOLDER [PORT] | stop FOLDER [fast|immediate]" >&2
    exit 2
    ;;
esac
