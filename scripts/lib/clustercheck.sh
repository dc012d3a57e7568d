#!/usr/bin/env bash
# HAProxy's health check of one Galera node, served over HTTP by socat (one run per check):
# 200 only while the node is Synced (wsrep_local_state 4) and ready, 503 otherwise, so the
# balancer never sends work to a node that is joining, donating, or cut off from the group.
#   clustercheck.sh CHECK_CNF   (a [client] file: socket and the check account, no grants)
state=$(timeout 3 mariadb --defaults-file="$1" -N -B -e \
  "select group_concat(variable_value order by variable_name) from information_schema.global_status
   where variable_name in ('wsrep_local_state', 'wsrep_ready')" 2>/dev/null)
if [ "$state" = "4,ON" ]; then
  body="synced"
  printf 'HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: %d\r\nConnection: close\r\n\r\n%s' \
    ${#body} "$body"
else
  body="not synced: ${state:-no answer}"
  printf 'HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain\r\nContent-Length: %d\r\nConnection: close\r\n\r\n%s' \
    ${#body} "$body"
fi
