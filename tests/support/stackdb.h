#pragma once
// The test stack's database through the C API, for tests that look at what the server does
// with a statement (column types, affected rows, error codes) or compare bytes exactly.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct st_mysql;

namespace mivo::test
{

using DbValue = std::optional<QString>; // std::nullopt is NULL

struct DbResult {
    bool ok = false;
    QString error;
    unsigned errorCode = 0;
    bool hasRows = false; // the statement produced a result set
    QStringList columns;
    QList<QList<DbValue>> rows;
    qulonglong affected = 0;

    explicit operator bool() const { return ok; }

    // The text of a cell; "NULL" for NULL, "" when there is no such cell.
    QString text(int row = 0, int column = 0) const;
    QString text(int row, const QString &column) const
    {
        return text(row, int(columns.indexOf(column)));
    }
};

// One connection. Both logins read SQL as the connector's session does: its sql_mode plus
// NO_BACKSLASH_ESCAPES.
class StackDb final
{
public:
    StackDb() = default;
    StackDb(const StackDb &) = delete;
    StackDb &operator=(const StackDb &) = delete;
    ~StackDb();

    // The stack's database admin over its socket (MIVO_DB_USER), for setup and checks.
    bool openAsAdmin(QString *error);
    // The connector's own account, from the stack's connector.ini: what the connector may do.
    bool openAsConnector(QString *error);

    DbResult exec(const QString &sql);
    // The first column of the first row as UTF-8 bytes; empty when there is none.
    QByteArray scalar(const QString &sql);
    // The last failure's message.
    QString error() const { return error_; }

private:
    bool open(const QString &socket, const QString &user, const QString &password,
        const QString &database, QString *error);

    st_mysql *db_ = nullptr;
    QString error_;
};

} // namespace mivo::test
