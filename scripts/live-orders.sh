#!/usr/bin/env bash
# Live demo orders: while it runs, a new order waiting for acceptance (with its 32- and
# 48-column receipts) lands in the demo database every 20 to 40 seconds, so the order
# monitor shows life.
#
#   live-orders.sh start ENVFILE   run in the background (pid file beside ENVFILE)
#   live-orders.sh stop ENVFILE    stop the background feeder
#   live-orders.sh run ENVFILE     run in the foreground
#   live-orders.sh once ENVFILE    insert one order now and print its id
#
# ENVFILE holds shell lines as the stacks write them (var/env, the test stack's env):
# MIVO_DB_SOCKET, MIVO_DB_NAME, MIVO_DB_USER (an account that may insert into orders and
# order_receipt) and optionally MIVO_MARIADB_PID; the feeder ends by itself when that
# database process is gone, and "stack.sh down" stops it with the stack (its pid file sits
# in the stack's run/ folder).
set -euo pipefail

cmd=${1:-}
envfile=${2:-}
if [ -z "$cmd" ] || [ -z "$envfile" ]; then
    echo "usage: $0 start|stop|run|once ENVFILE" >&2
    exit 2
fi
if [ ! -r "$envfile" ]; then
    echo "live-orders: cannot read $envfile" >&2
    exit 1
fi
envfile=$(cd "$(dirname "$envfile")" && pwd)/$(basename "$envfile")
dir=$(dirname "$envfile")
# A stack folder keeps its pid files in run/ (its "down" stops every one) and logs in log/.
if [ -d "$dir/run" ]; then pidfile=$dir/run/live-orders.pid; else pidfile=$dir/live-orders.pid; fi
if [ -d "$dir/log" ]; then logfile=$dir/log/live-orders.log; else logfile=$dir/live-orders.log; fi

# shellcheck disable=SC1090
. "$envfile"
: "${MIVO_DB_SOCKET:?missing in $envfile}" "${MIVO_DB_NAME:?missing in $envfile}"
: "${MIVO_DB_USER:?missing in $envfile}"

sql() {
    mariadb --protocol=socket -S "$MIVO_DB_SOCKET" -u "$MIVO_DB_USER" -D "$MIVO_DB_NAME" \
        --default-character-set=utf8mb4 --batch --skip-column-names "$@"
}

# SQL that sets @txW to the receipt laid out for W columns, in the demo receipts' layout.
# Lines are joined by the two characters backslash and "n", the way the platform's
# receipts mark line breaks (the session runs with NO_BACKSLASH_ESCAPES).
receipt_sql() {
    local w=$1
    # lr LEFT RIGHT: LEFT cut and padded, one blank, RIGHT flush with the last column
    lr() { echo "CONCAT(RPAD(LEFT($1, $w - 1 - CHAR_LENGTH($2)), $w - 1 - CHAR_LENGTH($2), ' '), ' ', $2)"; }
    center() { echo "CONCAT(REPEAT(' ', GREATEST(0, FLOOR(($w - CHAR_LENGTH(LEFT($1, $w))) / 2))), LEFT($1, $w))"; }
    cat <<SQL
SELECT GROUP_CONCAT($(lr "CONCAT(qty, 'x ', name)" "FORMAT(qty * price, 2, 'pt_BR')") SEPARATOR '\n')
  INTO @items$w FROM live_pick;
SET @tx$w = CONCAT_WS('\n', REPEAT('=', $w), $(center "'MIVO DELIVERY'"), $(center "@rname"),
  $(center "CONCAT('Fone: ', COALESCE(@rphone, ''))"), REPEAT('=', $w),
  $(lr "CONCAT('Pedido: ', LPAD(@seq, 4, '0'))" "@when"),
  LEFT(CONCAT('Cliente: ', @uname), $w), LEFT(CONCAT('Fone: ', COALESCE(@uphone, '')), $w),
  LEFT(CONCAT('Bairro: ', COALESCE(@bairro, '')), $w), REPEAT('-', $w), @items$w, REPEAT('-', $w),
  $(lr "'Subtotal'" "FORMAT(@sub, 2, 'pt_BR')"), $(lr "'Taxa de entrega'" "FORMAT(@fee, 2, 'pt_BR')"),
  $(lr "'TOTAL'" "CONCAT('R\$ ', FORMAT(@total, 2, 'pt_BR'))"), REPEAT('-', $w),
  CONCAT('Pagamento: ', IF(@pay = 'DELIVERY_CASH', 'DINHEIRO', 'CARTAO')),
  CONCAT('Número da sorte: ', @luck), $(center "'Obrigado pela preferência!'"));
SQL
}

# One order of a random enabled restaurant of an enabled city and a random active customer,
# with one to three of the restaurant's products; prints the new order's id.
insert_order() {
    {
        cat <<'SQL'
SET NAMES utf8mb4;
SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES');
SET SESSION time_zone = '+00:00';
SET @now = UNIX_TIMESTAMP();
SELECT r.id, r.name, r.phone, r.city_id, COALESCE(r.delivery_fee, 0)
  INTO @rid, @rname, @rphone, @city, @fee
  FROM restaurant r INNER JOIN cities c ON c.id = r.city_id
 WHERE r.enabled = 1 AND c.enabled > 0
 ORDER BY RAND() LIMIT 1;
SET @off = FLOOR(RAND() * (SELECT COUNT(*) FROM user WHERE enabled = 1));
PREPARE pick_user FROM
  'SELECT id, name, phone INTO @uid, @uname, @uphone FROM user WHERE enabled = 1 LIMIT 1 OFFSET ?';
EXECUTE pick_user USING @off;
DEALLOCATE PREPARE pick_user;
SELECT name INTO @bairro FROM neighborhoods WHERE city_id = @city ORDER BY RAND() LIMIT 1;
DROP TEMPORARY TABLE IF EXISTS live_pick;
CREATE TEMPORARY TABLE live_pick (name VARCHAR(200), price DECIMAL(12,2), qty INT);
SET @n = 1 + FLOOR(RAND() * 3);
PREPARE pick_items FROM
  'INSERT INTO live_pick
     SELECT p.name, p.price, 1 + FLOOR(RAND() * 2) FROM products p
      WHERE p.restaurant_id = ? AND p.deleted_at IS NULL AND p.enabled = 1 AND p.price > 0
      ORDER BY RAND() LIMIT ?';
EXECUTE pick_items USING @rid, @n;
DEALLOCATE PREPARE pick_items;
INSERT INTO live_pick
  SELECT 'Marmitex do dia', 24.90, 1 FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM live_pick);
SET @oid = UPPER(UUID());
SET @seq = (SELECT COALESCE(MAX(restaurant_seq), 0) + 1 FROM orders WHERE restaurant_id = @rid);
SET @pay = IF(RAND() < 0.45, 'DELIVERY_CASH', 'DELIVERY_CARD');
SET @luck = LPAD(FLOOR(100000 + RAND() * 900000), 6, '0');
SELECT SUM(qty * price) INTO @sub FROM live_pick;
SET @total = @sub + @fee;
SET @when = DATE_FORMAT(FROM_UNIXTIME(@now - 10800), '%d/%m/%Y %H:%i');
SQL
        receipt_sql 48
        receipt_sql 32
        cat <<'SQL'
START TRANSACTION;
INSERT INTO orders (id, restaurant_id, user_id, status, total, payment_type, created_at,
                    restaurant_seq, promocode_price, luck_number, neighborhood)
VALUES (@oid, @rid, @uid, 'WAITING_ACCEPT', @total, @pay, @now, @seq, 0, @luck, @bairro);
INSERT INTO order_receipt (id, order_id, columns32, columns48)
VALUES (UPPER(UUID()), @oid, @tx32, @tx48);
COMMIT;
SELECT @oid;
SQL
    } | sql
}

alive() { [ -n "${1:-}" ] && kill -0 "$1" 2>/dev/null; }

run_loop() {
    local sleeper=
    trap '[ -n "$sleeper" ] && kill "$sleeper" 2>/dev/null; exit 0' TERM INT
    while :; do
        sleep $((20 + RANDOM % 21)) &
        sleeper=$!
        wait "$sleeper" || true
        sleeper=
        if [ -n "${MIVO_MARIADB_PID:-}" ] && ! alive "$MIVO_MARIADB_PID"; then
            echo "$(date '+%F %T') database stopped; feeder ends"
            exit 0
        fi
        if id=$(insert_order 2>&1); then
            echo "$(date '+%F %T') new order $id"
        else
            echo "$(date '+%F %T') insert failed: $id"
        fi
    done
}

case "$cmd" in
    once) insert_order ;;
    run) run_loop ;;
    start)
        if [ -f "$pidfile" ] && alive "$(cat "$pidfile")"; then
            echo "live orders already running (pid $(cat "$pidfile"))"
            exit 0
        fi
        nohup "$0" run "$envfile" >>"$logfile" 2>&1 </dev/null &
        echo $! >"$pidfile"
        echo "live orders: a new order every 20-40 s (pid $!, log $logfile)"
        ;;
    stop)
        if [ -f "$pidfile" ]; then
            pid=$(cat "$pidfile")
            alive "$pid" && kill -TERM "$pid" 2>/dev/null || true
            rm -f "$pidfile"
            echo "live orders stopped"
        fi
        ;;
    *)
        echo "usage: $0 start|stop|run|once ENVFILE" >&2
        exit 2
        ;;
esac
