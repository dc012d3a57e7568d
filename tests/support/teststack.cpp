/*
 * Reads the running test stack's settings and drives the stack from tests. stackDir takes the
 * stack folder from the environment, and keyValueFile parses KEY=VALUE files; stackEnv applies it
 * to the stack's env file, and connectorSetting applies it to the connector file whose path that
 * env file names. stackCommand runs the stack script as a child process. adminSql pipes statements
 * into the mariadb command-line client as the admin. partnerDigest rebuilds a password digest from
 * the salts in the ini file named by MIVO_CONFIG. Nothing is cached: each call reads its files and
 * environment again.
 */
#include "teststack.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QSettings>

namespace mivo::test
{

QString stackDir()
{
    return qEnvironmentVariable("MIVO_TEST_STACK");
}

QMap<QString, QString> keyValueFile(const QString &path)
{
    QMap<QString, QString> values;
    QFile f(path);
    // An empty path or an unreadable file gives an empty map, so callers such as connectorSetting
    // fall through to their fallback.
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
        return values;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        // eq > 0 skips lines without '=' and lines whose key would be empty. The '#' test looks at
        // the trimmed line, so an indented comment is skipped too. A later duplicate key replaces
        // the earlier one, and "A=b=c" gives A the value "b=c". Trimming also drops a trailing
        // '\r'.
        if (eq > 0 && !line.trimmed().startsWith('#'))
            values.insert(QString::fromUtf8(line.left(eq)).trimmed(),
                QString::fromUtf8(line.mid(eq + 1)).trimmed());
    }
    return values;
}

QMap<QString, QString> stackEnv()
{
    const QString dir = stackDir();
    // With no stack folder, return nothing rather than reading "/env" at the file-system root.
    return dir.isEmpty() ? QMap<QString, QString>() : keyValueFile(dir + QStringLiteral("/env"));
}

QString stackValue(const QString &key)
{
    return stackEnv().value(key);
}

QString connectorSetting(const QString &key, const QString &fallback)
{
    // When the env file has no MIVO_CONNECTOR_CONFIG, the path is empty and the lookup yields the
    // fallback.
    return keyValueFile(stackValue(QStringLiteral("MIVO_CONNECTOR_CONFIG"))).value(key, fallback);
}

bool stackCommand(const QString &command, const QStringList &args)
{
    QString program = qEnvironmentVariable("MIVO_STACK_SCRIPT");
    if (program.isEmpty())
        program = qEnvironmentVariable("MIVO_SOURCE_DIR") + QStringLiteral("/scripts/teststack.sh");
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedChannels);
    // The stack folder always comes second, after the command. For example,
    // stackCommand("stop-node", {"2"}) runs SCRIPT stop-node DIR 2.
    script.start(program, QStringList { command, stackDir() } + args);
    // A script that fails to start, runs past 120 s, crashes or exits nonzero all count as
    // failure.
    return script.waitForFinished(120000) && script.exitStatus() == QProcess::NormalExit
        && script.exitCode() == 0;
}

QStringList adminSql(const QString &sql, bool *ok)
{
    const QMap<QString, QString> env = stackEnv();
    QStringList args;
    // Read first, so the user's own option files play no part.
    if (!env.value(QStringLiteral("MIVO_DB_DEFAULTS")).isEmpty())
        args << QStringLiteral("--defaults-file=") + env.value(QStringLiteral("MIVO_DB_DEFAULTS"));
    // --batch gives tab-separated rows, --raw leaves values unescaped, and --skip-column-names
    // leaves only data rows, which is the form adminSql returns.
    args << QStringLiteral("--socket=") + env.value(QStringLiteral("MIVO_DB_SOCKET"))
         << QStringLiteral("--user=") + env.value(QStringLiteral("MIVO_DB_USER"))
         << QStringLiteral("--database=") + env.value(QStringLiteral("MIVO_DB_NAME"))
         << QStringLiteral("--default-character-set=utf8mb4") << QStringLiteral("--batch")
         << QStringLiteral("--raw") << QStringLiteral("--skip-column-names");
    QProcess mariadb;
    mariadb.start(QStringLiteral("mariadb"), args);
    // This is written before the caller's SQL because the session mode only affects statements
    // that come after it.
    mariadb.write(
        QByteArrayLiteral("SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES');\n"));
    mariadb.write(sql.toUtf8());
    // Closing stdin ends the client's input, so it exits after the last statement; otherwise
    // waitForFinished would wait out the 30 s.
    mariadb.closeWriteChannel();
    const bool done = mariadb.waitForFinished(30000) && mariadb.exitStatus() == QProcess::NormalExit
        && mariadb.exitCode() == 0;
    if (ok)
        *ok = done;
    if (!done) {
        qWarning("mariadb: %s\n%s", qPrintable(sql), mariadb.readAllStandardError().constData());
        return { QStringLiteral("<erro>") };
    }
    // Every row ends with a line break: the piece after the last one is not a row.
    QStringList rows = QString::fromUtf8(mariadb.readAllStandardOutput()).split(QLatin1Char('\n'));
    // For example, "a\tb\nc\n" splits into "a\tb", "c" and ""; the trailing "" is dropped. Empty
    // output splits to one "" and becomes an empty list.
    rows.removeLast();
    return rows;
}

QString adminText(const QString &sql)
{
    return adminSql(sql).join(QLatin1Char('\n'));
}

namespace
{

QString md5(const QString &text)
{
    // Hashes the Latin-1 bytes of the text and returns the digest as lower-case hex.
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toLatin1(), QCryptographicHash::Md5).toHex());
}

} // namespace

QString partnerDigest(const QString &password)
{
    // Missing keys read as empty salts, so the digest is still computed.
    QSettings ini(qEnvironmentVariable("MIVO_CONFIG"), QSettings::IniFormat);
    const QString s1 = ini.value(QStringLiteral("login/salt1")).toString();
    const QString s2 = ini.value(QStringLiteral("login/salt2")).toString();
    const QString s3 = ini.value(QStringLiteral("login/salt3")).toString();
    // The password is hashed first, then wrapped in salt1 and salt2 and hashed, and the result is
    // followed by salt3 and hashed again.
    return md5(md5(s1 + md5(password) + s2) + s3);
}

} // namespace mivo::test
