/*
 * Gives the integration tests a small MySQL client built on the C API. keyValues turns KEY=VALUE
 * files into maps, and stackEnv reads the stack's env file from the folder named by
 * MIVO_TEST_STACK. openAsConnector follows that file's MIVO_CONNECTOR_CONFIG entry to the
 * connector's ini, password file, socket and database, then adjusts the session's sql_mode.
 * Connection owns one MYSQL handle from open until it is destroyed. exec turns each statement into
 * a Result that holds either an error or the whole result set, copied into Qt strings. The order
 * of calls is open first, then exec.
 */
#pragma once
// The test stack's database through the C API, seen as the connector sees it: the
// connector's account and its session settings (strict sql_mode + NO_BACKSLASH_ESCAPES).

#include <mysql.h>

#include <QFile>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace dbtest
{

using Value = std::optional<QString>; // std::nullopt is NULL

// Outcome of one exec. On failure ok is false and error is set. On success, hasRows is set with
// columns and rows for a statement that returned a result set, and affected is set for any other
// statement.
struct Result {
    bool ok = false;
    QString error;
    // The server's error number when the query itself was refused; it stays 0 when only reading
    // the result failed.
    unsigned errorCode = 0;
    bool hasRows = false; // the statement produced a result set
    QStringList columns;
    QList<QList<Value>> rows;
    qulonglong affected = 0;

    // The text of a cell; "NULL" for NULL, "" when there is no such cell.
    QString text(int row = 0, int column = 0) const
    {
        // A row or column past the end yields an empty string rather than the text NULL, so a test
        // can tell a missing cell from a NULL one.
        if (row >= rows.size() || column >= rows[row].size())
            return {};
        return rows[row][column].value_or(QStringLiteral("NULL"));
    }
    QString text(int row, const QString &column) const
    {
        // Looks the column up by its exact name in the result's column list.
        return text(row, int(columns.indexOf(column)));
    }
};

// KEY=VALUE lines of a file (the stack's env, connector.ini).
inline QMap<QString, QString> keyValues(const QString &path)
{
    QMap<QString, QString> values;
    QFile f(path);
    // A missing or unreadable file gives an empty map; openAsConnector treats an empty env map as
    // no test stack.
    if (!f.open(QIODevice::ReadOnly))
        return values;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const int eq = line.indexOf('=');
        // eq > 0 drops lines without '=' and lines that start with it, and '#' lines are comments.
        // A repeated key keeps its last value, because QMap::insert replaces. trimmed also removes
        // a trailing carriage return.
        if (eq > 0 && !line.startsWith('#'))
            values.insert(QString::fromUtf8(line.left(eq)).trimmed(),
                QString::fromUtf8(line.mid(eq + 1)).trimmed());
    }
    return values;
}

inline QMap<QString, QString> stackEnv()
{
    return keyValues(qEnvironmentVariable("MIVO_TEST_STACK") + "/env");
}

class Connection final
{
public:
    Connection() = default;
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    // Closes the handle only if open created one. Copying is deleted so that two objects never
    // close the same handle.
    ~Connection()
    {
        if (db_)
            mysql_close(db_);
    }

    bool open(const QString &socket, const QString &user, const QString &password,
        const QString &database, QString *error)
    {
        db_ = mysql_init(nullptr);
        // The character set is chosen before connecting, so the session speaks utf8mb4 from the
        // start, matching the UTF-8 conversions in exec.
        mysql_options(db_, MYSQL_SET_CHARSET_NAME, "utf8mb4");
        const QByteArray s = socket.toUtf8(), u = user.toUtf8(), p = password.toUtf8(),
                         d = database.toUtf8();
        // A null host together with a socket path connects over the local socket, and an empty
        // password is passed as null.
        if (!mysql_real_connect(db_, nullptr, u.constData(), p.isEmpty() ? nullptr : p.constData(),
                d.constData(), 0, s.constData(), 0)) {
            *error = QString::fromUtf8(mysql_error(db_));
            return false;
        }
        return true;
    }

    Result exec(const QString &sql)
    {
        Result r;
        const QByteArray text = sql.toUtf8();
        if (mysql_real_query(db_, text.constData(), text.size()) != 0) {
            r.error = QString::fromUtf8(mysql_error(db_));
            r.errorCode = mysql_errno(db_);
            return r;
        }
        // mysql_store_result returns null both for statements without a result set and when
        // reading fails. mysql_field_count tells the two apart: zero means a write, whose affected
        // row count is kept.
        MYSQL_RES *res = mysql_store_result(db_);
        if (!res) {
            if (mysql_field_count(db_) != 0) {
                r.error = QString::fromUtf8(mysql_error(db_));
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
            // The lengths let cells with embedded zero bytes convert whole. A null cell pointer is
            // SQL NULL and becomes nullopt.
            const unsigned long *lengths = mysql_fetch_lengths(res);
            QList<Value> cells;
            for (unsigned i = 0; i < n; ++i)
                cells << (row[i] ? Value(QString::fromUtf8(row[i], qsizetype(lengths[i])))
                                 : std::nullopt);
            r.rows << cells;
        }
        mysql_free_result(res);
        return r;
    }

private:
    MYSQL *db_ = nullptr;
};

// Opens the stack's database as the connector's account, with the connector's session.
inline bool openAsConnector(Connection &c, QString *error)
{
    // An empty map means the env file could not be read or held no KEY=VALUE lines.
    const auto env = stackEnv();
    if (env.isEmpty()) {
        *error = "no test stack: MIVO_TEST_STACK/env is missing";
        return false;
    }
    const auto ini = keyValues(env.value("MIVO_CONNECTOR_CONFIG"));
    QFile pw(ini.value("db_password_file"));
    if (!pw.open(QIODevice::ReadOnly)) {
        *error = "cannot read the connector's database password file";
        return false;
    }
    // Only the first line of the password file is used, with surrounding white space trimmed.
    const QString password = QString::fromUtf8(pw.readLine()).trimmed();
    if (!c.open(
            ini.value("db_socket"), ini.value("db_user"), password, ini.value("db_name"), error))
        return false;
    const Result mode
        = c.exec("SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES')");
    if (!mode.ok)
        *error = mode.error;
    return mode.ok;
}

} // namespace dbtest
