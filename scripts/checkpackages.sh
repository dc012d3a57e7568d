#!/usr/bin/env bash
# The Debian packages as an operator would get them: made from the build, checked by lintian
# and dpkg-deb, unpacked into a scratch root, the unit verified by systemd-analyze, and the
# unpacked connector run on its packaged settings pointed at the test stack.
#   checkpackages.sh BUILD_DIR       (MIVO_TEST_STACK: the running test stack's folder)
set -euo pipefail

BUILD=$(cd "${1:?usage: checkpackages.sh BUILD_DIR}" && pwd)
STACK=${MIVO_TEST_STACK:?the test stack is not running (MIVO_TEST_STACK is empty)}
ROOT=$(cd "$(dirname "$0")/.." && pwd)

fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in cpack dpkg-deb lintian systemd-analyze curl; do
  command -v "$tool" >/dev/null || fail "$tool is missing (./mivo deps)"
done

SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/mivo-packages.XXXXXX")
CONNECTOR_PID=
cleanup() {
  if [ -n "$CONNECTOR_PID" ]; then kill "$CONNECTOR_PID" 2>/dev/null || true; fi
  rm -rf "$SCRATCH"
}
trap cleanup EXIT

# ---- making them ----
cpack --config "$BUILD/CPackConfig.cmake" -G DEB -B "$SCRATCH/out" >"$SCRATCH/cpack.log" 2>&1 \
  || { cat "$SCRATCH/cpack.log" >&2; fail "cpack could not make the packages"; }
desktop=$(ls "$SCRATCH"/out/mivo-desktop_*.deb)
connector=$(ls "$SCRATCH"/out/mivo-connector_*.deb)

# ---- lintian: no error (the warnings are listed in the README) ----
lintian --fail-on error "$desktop" "$connector" \
  || fail "lintian found errors"

# ---- control data ----
field() { dpkg-deb -f "$1" "$2"; }
[ "$(field "$desktop" Package)" = mivo-desktop ] || fail "desktop package name"
[ "$(field "$connector" Package)" = mivo-connector ] || fail "connector package name"
# Read whole first: grep -q leaving early would break the pipe (pipefail).
desktop_deps=$(field "$desktop" Depends)
connector_deps=$(field "$connector" Depends)
grep -q 'libqt6widgets6' <<<"$desktop_deps" || fail "mivo-desktop does not depend on Qt"
grep -q 'libqt6printsupport6' <<<"$desktop_deps" || fail "mivo-desktop lacks Qt PrintSupport"
grep -q 'libmariadb3' <<<"$connector_deps" || fail "mivo-connector lacks libmariadb3"
grep -q 'adduser' <<<"$connector_deps" || fail "mivo-connector lacks adduser (postinst)"
info=$(dpkg-deb -I "$connector")
for part in conffiles postinst prerm postrm; do
  grep -q " $part " <<<"$info" || fail "mivo-connector has no $part"
done
[ "$(dpkg-deb --ctrl-tarfile "$connector" | tar -xO ./conffiles)" = /etc/mivo/connector.ini ] \
  || fail "connector.ini is not the one conffile"
listing=$(dpkg-deb -c "$connector")
grep -Eq '^-rw-r----- .* \./etc/mivo/connector\.ini$' <<<"$listing" \
  || fail "connector.ini is not mode 0640"

# ---- unpacked ----
R=$SCRATCH/root
dpkg -x "$desktop" "$R"
dpkg -x "$connector" "$R"
for f in usr/bin/mivo-desktop usr/bin/mivo-passwd usr/share/applications/mivo-desktop.desktop \
  usr/share/icons/hicolor/scalable/apps/mivo-desktop.svg \
  usr/share/icons/hicolor/48x48/apps/mivo-desktop.png \
  usr/share/icons/hicolor/256x256/apps/mivo-desktop.png \
  usr/sbin/mivo-connector etc/mivo/connector.ini lib/systemd/system/mivo-connector.service \
  usr/share/doc/mivo-connector/README.Debian; do
  [ -e "$R/$f" ] || fail "$f is not in the packages"
done
cmp -s "$R/usr/share/mivo/schema.sql" "$ROOT/db/schema.sql" || fail "schema.sql differs from db/"
grep -q '^Name\[pt_BR\]=' "$R/usr/share/applications/mivo-desktop.desktop" \
  && grep -q '^Comment\[pt_BR\]=' "$R/usr/share/applications/mivo-desktop.desktop" \
  || fail "the desktop entry has no pt_BR text"
grep -q '^Categories=Office;' "$R/usr/share/applications/mivo-desktop.desktop" \
  || fail "the desktop entry is not in Office"
[ "$("$R/usr/bin/mivo-desktop" --version)" = "mivo-desktop $(field "$desktop" Version)" ] \
  || fail "mivo-desktop --version does not give the package's version"

# ---- the unit, against the unpacked tree (the targets and kill it names come from here) ----
mkdir -p "$R/bin"
cp -n /lib/systemd/system/*.target "$R/lib/systemd/system/"
cp /bin/kill "$R/bin/kill"
unit=/lib/systemd/system/mivo-connector.service
verify=$(systemd-analyze verify --root="$R" "$unit" 2>&1) || fail "systemd-analyze: $verify"
[ -z "$verify" ] || fail "systemd-analyze: $verify"
for line in User=mivo-connector NoNewPrivileges=yes ProtectSystem=strict PrivateTmp=yes \
  ReadWritePaths=/var/lib/mivo/pic 'ExecReload=/bin/kill -HUP $MAINPID'; do
  grep -qxF "$line" "$R$unit" || fail "the unit lacks $line"
done

# ---- the unpacked connector on the packaged settings, pointed at the test stack ----
setting() { sed -n "s/^$1=//p" "$STACK/connector.ini" | tail -1; }
config=$SCRATCH/connector.ini
mkdir -p "$SCRATCH/pic"
sed -e "s|^listen_port=.*|listen_port=0\nport_file=$SCRATCH/port|" \
  -e "s|^token_file=.*|token_file=$(setting token_file)|" \
  -e "s|^db_socket=.*|db_socket=$(setting db_socket)|" \
  -e "s|^db_user=.*|db_user=$(setting db_user)|" \
  -e "s|^db_password_file=.*|db_password_file=$(setting db_password_file)|" \
  -e "s|^#db_name=.*|db_name=$(setting db_name)|" \
  -e "s|^picture_dir=.*|picture_dir=$SCRATCH/pic|" \
  "$R/etc/mivo/connector.ini" >"$config"
"$R/usr/sbin/mivo-connector" --config "$config" >"$SCRATCH/connector.out" 2>"$SCRATCH/connector.log" &
CONNECTOR_PID=$!
for _ in $(seq 100); do
  [ -s "$SCRATCH/port" ] && break
  kill -0 "$CONNECTOR_PID" 2>/dev/null || { cat "$SCRATCH/connector.log" >&2; fail "the connector ended"; }
  sleep 0.1
done
[ -s "$SCRATCH/port" ] || fail "the connector did not start listening"
url=http://127.0.0.1:$(cat "$SCRATCH/port")
token=$(head -1 "$(setting token_file)")
[ "$(curl -s "$url/healthz")" = '{"status":"ok"}' ] || fail "/healthz is not ok"
answer=$(curl -s -X POST --data-binary "select name from cities where name = 'Fortaleza'" \
  "$url/v1/desktop?token=$token")
[ "$answer" = '[{"name":"Fortaleza"}]' ] || fail "a statement gave: $answer"
[ "$(curl -s -o /dev/null -w '%{http_code}' -X POST --data-binary 'select 1' \
  "$url/v1/desktop?token=wrong-token-0123456789")" = 401 ] || fail "a wrong token was let in"
kill -TERM "$CONNECTOR_PID"
wait "$CONNECTOR_PID" || fail "the connector did not stop cleanly on SIGTERM"
CONNECTOR_PID=

echo "packages: $(basename "$desktop") and $(basename "$connector") unpack, verify and answer"
