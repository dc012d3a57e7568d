#!/usr/bin/env python3
"""Brings the secondary indexes of a stack's tables in line with db/schema.sql.

A stack loaded before an index changed keeps its old indexes (the scale data takes minutes
to load); this drops the indexes the schema no longer has and adds the new or changed ones.
  syncindexes.py STACK_DIR
"""
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "db"))
import generate  # noqa: E402  (secondary_indexes: the KEY lines of a table in schema.sql)


def read_env(folder):
    env = {}
    with open(os.path.join(folder, "env"), encoding="utf-8") as f:
        for line in f:
            key, sep, value = line.strip().partition("=")
            if sep:
                env[key] = value
    return env


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: syncindexes.py STACK_DIR")
    env = read_env(sys.argv[1])

    def sql(text):
        return subprocess.run(
            ["mariadb", "--defaults-file=" + env["MIVO_DB_DEFAULTS"], "--user=" + env["MIVO_DB_USER"],
             "--batch", "--skip-column-names", "-e", text, env["MIVO_DB_NAME"]],
            check=True, capture_output=True, text=True).stdout

    schema = open(os.path.join(ROOT, "db", "schema.sql"), encoding="utf-8").read()
    tables = re.findall(r"^CREATE TABLE `?(\w+)`? \(", schema, re.M)
    have = {}
    for line in sql("select table_name, index_name, column_name, sub_part from "
                    "information_schema.statistics where table_schema = database() and "
                    "index_name <> 'PRIMARY' order by table_name, index_name, seq_in_index").splitlines():
        table, index, column, sub = line.split("\t")
        part = column + ("" if sub == "NULL" else "(%s)" % sub)
        have.setdefault(table, {}).setdefault(index, []).append(part)
    changed = 0
    for table in tables:
        want = {name: re.sub(r"\s+", "", cols) for name, cols in generate.secondary_indexes(table)}
        now = {name: "(" + ",".join(cols) + ")" for name, cols in have.get(table, {}).items()}
        steps = ["DROP INDEX `%s`" % n for n in now if n not in want or now[n] != want[n]]
        steps += ["ADD KEY `%s` %s" % (n, c) for n, c in want.items() if now.get(n) != c]
        if steps:
            print("bench: indexes of %s follow db/schema.sql: %s" % (table, ", ".join(steps)))
            sql("ALTER TABLE `%s` %s; ANALYZE TABLE `%s`" % (table, ", ".join(steps), table))
            changed += 1
    if not changed:
        print("bench: the stack's indexes match db/schema.sql")


if __name__ == "__main__":
    main()
