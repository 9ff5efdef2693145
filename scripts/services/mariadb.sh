# Sourced by scripts/test: starts a private MariaDB server for the track database tests.
# Data folder and socket live in $VC_TEST_SERVICES (a fresh temp folder); the server listens
# on no network port. scripts/test stops it through $VC_TEST_SERVICES/mariadb.pid.
# Exports VC_TEST_MYSQL_SOCKET, VC_TEST_MYSQL_USER, VC_TEST_MYSQL_PASS and VC_TEST_MYSQL_DB;
# the user may also create databases named "$VC_TEST_MYSQL_DB" followed by anything.
# A data folder already there (a kept $VC_TEST_SERVICES, as the benches keep their libraries)
# is started again as it is, its user given a new password.
# Installs nothing: the packages come from scripts/install-deps.

vc_start_mariadb() {
  local dir="$VC_TEST_SERVICES/mariadb"
  local server install client
  server="$(command -v mariadbd || echo /usr/sbin/mariadbd)"
  install="$(command -v mariadb-install-db || echo /usr/bin/mariadb-install-db)"
  client="$(command -v mariadb || echo /usr/bin/mariadb)"
  if [ ! -x "$server" ] || [ ! -x "$install" ] || [ ! -x "$client" ]; then
    echo "mariadb.sh: MariaDB is not installed (run scripts/install-deps)" >&2
    return 1
  fi
  mkdir -p "$dir"
  if [ ! -d "$dir/data/mysql" ] && ! "$install" --no-defaults --datadir="$dir/data" --user=root \
      --auth-root-authentication-method=normal --skip-test-db >"$dir/install.log" 2>&1; then
    echo "mariadb.sh: mariadb-install-db failed:" >&2
    cat "$dir/install.log" >&2
    return 1
  fi
  # Its temporary tables in its own folder too: a shared /tmp may be cleaned under it.
  mkdir -p "$dir/tmp"
  "$server" --no-defaults --datadir="$dir/data" --socket="$dir/sock" --skip-networking --tmpdir="$dir/tmp" \
    --user=root --pid-file="$dir/pid" --log-error="$dir/server.log" >/dev/null 2>&1 &
  local pid=$!
  echo "$pid" >"$VC_TEST_SERVICES/mariadb.pid"

  # The server is ready once it answers on its socket.
  local i
  for i in $(seq 1 300); do
    if [ -S "$dir/sock" ] && "$client" --no-defaults -S "$dir/sock" -uroot -e "select 1" >/dev/null 2>&1; then
      break
    fi
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "mariadb.sh: the server stopped while starting:" >&2
      cat "$dir/server.log" >&2 || true
      return 1
    fi
    sleep 0.1
  done
  if ! "$client" --no-defaults -S "$dir/sock" -uroot -e "select 1" >/dev/null 2>&1; then
    echo "mariadb.sh: the server did not answer within 30 s:" >&2
    cat "$dir/server.log" >&2 || true
    return 1
  fi

  local pass
  pass="$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')"
  "$client" --no-defaults -S "$dir/sock" -uroot -e "
    CREATE DATABASE IF NOT EXISTS vc_test CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;
    CREATE USER IF NOT EXISTS 'vc'@'localhost' IDENTIFIED BY '$pass';
    ALTER USER 'vc'@'localhost' IDENTIFIED BY '$pass';
    GRANT ALL ON \`vc\\_test%\`.* TO 'vc'@'localhost';" || return 1

  export VC_TEST_MYSQL_SOCKET="$dir/sock"
  export VC_TEST_MYSQL_USER=vc
  export VC_TEST_MYSQL_PASS="$pass"
  export VC_TEST_MYSQL_DB=vc_test
}

vc_start_mariadb
unset -f vc_start_mariadb
