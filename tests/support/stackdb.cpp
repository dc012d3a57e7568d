/*
 * Talks to the test stack's database directly through the MySQL C client. It connects either as
 * the administrator named in the stack's environment or as the connector's own user, read from its
 * configuration and password file. Every open sets UTF-8 and appends NO_BACKSLASH_ESCAPES to the
 * session's sql_mode, so backslashes in statement text are taken literally. exec() turns a result
 * into column names and rows of optional strings, a SQL NULL becoming an empty optional; scalar()
 * gives only the first cell of the first row. The last error is also kept in error_.
 */
#include "stackdb.h"

#include "teststack.h"

#include <mysql.h>

#include <QFile>

namespace mivo::test
{

// Out-of-range positions give an empty string and a NULL cell gives the text NULL; for example
// text(2, 0) on two rows gives an empty string.
QString DbResult::text(int row, int column) const
{
    if (row < 0 || column < 0 || row >= rows.size() || column >= rows[row].size())
        return {};
    return rows[row][column].value_or(QStringLiteral("NULL"));
}

StackDb::~StackDb()
{
    if (db_)
        mysql_close(db_);
}

bool StackDb::open(const QString &socket, const QString &user, const QString &password,
    const QString &database, QString *error)
{
    if (db_)
        mysql_close(db_);
    db_ = mysql_init(nullptr);
    mysql_options(db_, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    const QByteArray s = socket.toUtf8(), u = user.toUtf8(), p = password.toUtf8(),
                     d = database.toUtf8();
    // A null host with a socket path connects over the local socket, and an empty password is
    // passed as no password.
    if (!mysql_real_connect(db_, nullptr, u.constData(), p.isEmpty() ? nullptr : p.constData(),
            d.constData(), 0, s.constData(), 0)) {
        *error = error_ = QString::fromUtf8(mysql_error(db_));
        return false;
    }
    const DbResult mode = exec(
        QStringLiteral("SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES')"));
    // A failed mode change makes open() fail, though the connection stays open.
    if (!mode)
        *error = mode.error;
    return mode.ok;
}

bool StackDb::openAsAdmin(QString *error)
{
    const auto env = stackEnv();
    if (env.isEmpty()) {
        *error = error_ = QStringLiteral("no test stack: MIVO_TEST_STACK/env is missing");
        return false;
    }
    return open(env.value(QStringLiteral("MIVO_DB_SOCKET")),
        env.value(QStringLiteral("MIVO_DB_USER")), env.value(QStringLiteral("MIVO_DB_PASSWORD")),
        env.value(QStringLiteral("MIVO_DB_NAME")), error);
}

bool StackDb::openAsConnector(QString *error)
{
    const auto env = stackEnv();
    if (env.isEmpty()) {
        *error = error_ = QStringLiteral("no test stack: MIVO_TEST_STACK/env is missing");
        return false;
    }
    const auto ini = keyValueFile(env.value(QStringLiteral("MIVO_CONNECTOR_CONFIG")));
    QFile pw(ini.value(QStringLiteral("db_password_file")));
    if (!pw.open(QIODevice::ReadOnly)) {
        *error = error_ = QStringLiteral("cannot read the connector's database password file");
        return false;
    }
    // Only the file's first line, trimmed, is used as the password.
    const QString password = QString::fromUtf8(pw.readLine()).trimmed();
    return open(ini.value(QStringLiteral("db_socket")), ini.value(QStringLiteral("db_user")),
        password, ini.value(QStringLiteral("db_name")), error);
}

DbResult StackDb::exec(const QString &sql)
{
    DbResult r;
    const QByteArray text = sql.toUtf8();
    if (mysql_real_query(db_, text.constData(), text.size()) != 0) {
        r.error = error_ = QString::fromUtf8(mysql_error(db_));
        r.errorCode = mysql_errno(db_);
        return r;
    }
    MYSQL_RES *res = mysql_store_result(db_);
    if (!res) {
        // When there is no result set, a non-zero field count means one was expected and fetching
        // it failed. Otherwise the statement returns no rows and only the affected count is kept.
        if (mysql_field_count(db_) != 0) {
            r.error = error_ = QString::fromUtf8(mysql_error(db_));
            return r;
        }
        r.ok = true;
        r.affected = mysql_affected_rows(db_);
        return r;
    }
    r.ok = true;
    r.hasRows = true;
    const unsigned n = mysql_num_fields(res);
    const MYSQL_FIELD *fields = mysql_fetch_fields(res);
    for (unsigned i = 0; i < n; ++i)
        r.columns << QString::fromUtf8(fields[i].name);
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        // Lengths come per row, so cells holding zero bytes keep their full length; a null column
        // pointer is SQL NULL.
        const unsigned long *lengths = mysql_fetch_lengths(res);
        QList<DbValue> cells;
        for (unsigned i = 0; i < n; ++i)
            cells << (row[i] ? DbValue(QString::fromUtf8(row[i], qsizetype(lengths[i])))
                             : std::nullopt);
        r.rows << cells;
    }
    mysql_free_result(res);
    return r;
}

// Returns empty for a failed query, no rows, NULL or an empty value alike; only a failed query
// sets error_.
QByteArray StackDb::scalar(const QString &sql)
{
    const QByteArray text = sql.toUtf8();
    if (mysql_real_query(db_, text.constData(), text.size()) != 0) {
        error_ = QString::fromUtf8(mysql_error(db_));
        return {};
    }
    QByteArray v;
    if (MYSQL_RES *r = mysql_store_result(db_)) {
        if (MYSQL_ROW row = mysql_fetch_row(r))
            if (row[0])
                v = QByteArray(row[0], qsizetype(mysql_fetch_lengths(r)[0]));
        mysql_free_result(r);
    }
    return v;
}

} // namespace mivo::test
