#pragma once
// The running test stack as the tests see it, without widgets: its env file, the connector's
// settings, the stack script (stop and start the connector or the database) and the
// database admin through the mariadb client.

#include <QMap>
#include <QString>
#include <QStringList>

namespace mivo::test
{

// $MIVO_TEST_STACK: the folder of the running stack (empty outside ctest).
QString stackDir();

// KEY=VALUE lines of a file, keys and values trimmed; lines starting with '#' are comments.
QMap<QString, QString> keyValueFile(const QString &path);

// $MIVO_TEST_STACK/env, and one value of it.
QMap<QString, QString> stackEnv();
QString stackValue(const QString &key);

// A key of the stack's connector.ini, or `fallback` when it is not set there.
QString connectorSetting(const QString &key, const QString &fallback = QString());

// scripts/teststack.sh COMMAND on this run's stack (stop-connector, start-connector,
// stop-db, start-db), or $MIVO_STACK_SCRIPT's (the cluster stack's: stop-connector,
// start-connector, stop-node N, start-node N); true when it succeeded. Its output goes to
// the test's.
bool stackCommand(const QString &command, const QStringList &args = {});

// Runs statements as the stack's database admin over its socket, past the connector: what
// the database really holds. The session reads SQL as the connector's does (backslashes are
// plain characters). Returns the rows of every select, columns joined by tabs, exactly as
// stored (NULL reads "NULL"); on failure {"<erro>"} and *ok false.
QStringList adminSql(const QString &sql, bool *ok = nullptr);

// What adminSql gives as one text, rows joined by line breaks: the one value a select gives,
// line breaks and all.
QString adminText(const QString &sql);

// The partners' and owners' password digest, worked out here from the stack's salts.
QString partnerDigest(const QString &password);

} // namespace mivo::test
