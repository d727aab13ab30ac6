#!/usr/bin/env bash
# scripts/publish-update against the local servers, over TLS checked against their CA: the
# client and its signature land in E_Versions and the version in the question bank.
set -euo pipefail
root=$1 key=$2 client=$3
set -a; source "$TAVELKO_TEST_STATE/servers.env"; set +a
export TAVELKO_DB_TLS=verify TAVELKO_DB_TLS_CA=$TAVELKO_SERVERS_CA TAVELKO_FTP_TLS=verify TAVELKO_FTP_TLS_CA=$TAVELKO_SERVERS_CA

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sed 's/TAVELKO_FILE_VERSION=1\.0;/TAVELKO_FILE_VERSION=7.3;/' "$client" >"$work/Tavelko"
"$root/scripts/publish-update" "$work/Tavelko" "$key"

version=$((7 * 65536 + 3))
test -s "$TAVELKO_FTP_ROOT/E_Versions/Tavelko_$version"
test "$(stat -c %s "$TAVELKO_FTP_ROOT/E_Versions/Tavelko_$version.sig")" -eq 64
# Without the key, nothing is published unless asked for explicitly.
if "$root/scripts/publish-update" "$work/Tavelko" 2>/dev/null; then echo "published without a key" >&2; exit 1; fi
published=$(MYSQL_PWD=$TAVELKO_PUBLISH_DB_PASSWORD mariadb --protocol=TCP -h "$TAVELKO_DB_HOST" -P "$TAVELKO_DB_PORT" \
  -u "$TAVELKO_PUBLISH_DB_USER" "$TAVELKO_DB_NAME" -N -e "SELECT COUNT(*) FROM e_versions WHERE version = $version")
test "$published" -eq 1
MYSQL_PWD=$TAVELKO_PUBLISH_DB_PASSWORD mariadb --protocol=TCP -h "$TAVELKO_DB_HOST" -P "$TAVELKO_DB_PORT" \
  -u "$TAVELKO_PUBLISH_DB_USER" "$TAVELKO_DB_NAME" -e "DELETE FROM e_versions WHERE version = $version"
echo "publish-update: ok"
