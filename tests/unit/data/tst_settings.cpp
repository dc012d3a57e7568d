/*
 * Tests how Settings loads an INI file: it checks every value it reads, refuses incomplete files
 * with a message that names the fault, resolves the settings path from the arguments and the
 * environment, places the layout file, rewrites the file without widening its permissions, and
 * verifies Argon2 hashes. Each test builds its INI with complete(), which can swap one line,
 * writes it through write() into the shared temporary folder m_dir, and loads it into a fresh
 * Settings. Files written by earlier tests stay in m_dir for the whole run.
 * caFileRelativeToTheSettings writes its PEM file before the INI that names it, so the check for
 * ca_file finds it.
 */
#include "settings.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace mivo;

class TestSettings final : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Returns an empty path if the file cannot be opened. Callers hand the result to load without
    // checking it.
    QString write(const QString &name, const QByteArray &content)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        f.write(content);
        return path;
    }

    // Every line that starts with replaceLine is replaced, so a bare "base_url=" would hit both
    // sections. Tests therefore pass the whole connector line. An empty `with` blanks the line,
    // which removes the key, and a `with` containing "\n" adds lines after it.
    static QByteArray complete(const QByteArray &replaceLine = {}, const QByteArray &with = {})
    {
        // The token is 73 characters long, two 36-character groups joined by '-', as
        // readsEveryValue checks. The master hash is quoted and the tools hash is not, so both
        // ways of reading values containing commas are covered.
        QByteArray ini
            = "[connector]\n"
              "base_url=http://127.0.0.1:8123/\n"
              "token=0f2a4c6e-1111-2222-3333-444455556666-abcdefab-1111-2222-3333-444455556666\n"
              "connect_timeout_s=3\n"
              "timeout_s=60\n"
              "[pictures]\n"
              "base_url=http://127.0.0.1:8124\n"
              "[login]\n"
              "master_user=MIVO\n"
              "master_password_hash=\"$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA\"\n"
              "tools_password_hash=$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$b3V0cm8\n"
              "salt1=00000000000000000000000000000000\n"
              "salt2=11111111111111111111111111111111\n"
              "salt3=22222222222222222222222222222222\n"
              "[boleto]\n"
              "pix_key=financeiro@mivo.example\n"
              "[monitor]\n"
              "alert_sound=false\n";
        if (!replaceLine.isEmpty()) {
            QList<QByteArray> lines = ini.split('\n');
            for (QByteArray &l : lines) {
                if (l.startsWith(replaceLine))
                    l = with;
            }
            ini = lines.join('\n');
        }
        return ini;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void readsEveryValue()
    {
        Settings s;
        QString error;
        QVERIFY2(s.load(write(QStringLiteral("ok.ini"), complete()), &error), qPrintable(error));
        // The file has a trailing slash after the port. The compared URL has none.
        QCOMPARE(s.connectorUrl(), QStringLiteral("http://127.0.0.1:8123"));
        QCOMPARE(s.token().size(), 73);
        QCOMPARE(s.connectTimeoutS(), 3);
        QCOMPARE(s.timeoutS(), 60);
        QCOMPARE(s.pictureUrl(), QStringLiteral("http://127.0.0.1:8124"));
        QCOMPARE(s.masterUser(), QStringLiteral("MIVO"));
        // quoted, and unquoted (which QSettings splits at the commas)
        QCOMPARE(
            s.masterPasswordHash(), QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA"));
        QCOMPARE(
            s.toolsPasswordHash(), QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$b3V0cm8"));
        QCOMPARE(s.salt3(), QString(32, QLatin1Char('2')));
        QCOMPARE(s.pixKey(), QStringLiteral("financeiro@mivo.example"));
        QVERIFY(!s.alertSound());
        // With no ca_file key the result is an empty string.
        QCOMPARE(s.caFile(), QString()); // the system's authorities
    }

    // A stack's own CA, named relative to the settings file like its other files.
    void caFileRelativeToTheSettings()
    {
        write(QStringLiteral("stack-ca.pem"), "-----BEGIN CERTIFICATE-----\n");
        Settings s;
        QString error;
        // Only timeout_s is matched here, since connect_timeout_s does not start with
        // "timeout_s=". The replacement keeps that line and adds ca_file after it, inside
        // [connector].
        QVERIFY2(s.load(write(QStringLiteral("ca.ini"),
                            complete("timeout_s=", "timeout_s=60\nca_file=stack-ca.pem")),
                     &error),
            qPrintable(error));
        QCOMPARE(s.caFile(), m_dir.filePath(QStringLiteral("stack-ca.pem")));
    }

    void refusesIncompleteFiles_data()
    {
        // An empty content means nothing is written, so none.ini never exists in m_dir and load
        // has to report a missing file.
        QTest::addColumn<QByteArray>("content"); // empty = no file
        QTest::addColumn<QString>("mentions");
        QTest::newRow("missing file") << QByteArray() << "não foi encontrado";
        QTest::newRow("empty token") << complete("token=", "token=") << "\"token\"";
        QTest::newRow("no salt2") << complete("salt2=", "") << "\"salt2\"";
        QTest::newRow("empty hash")
            << complete("master_password_hash=", "master_password_hash=\"\"")
            << "\"master_password_hash\"";
        // The whole connector line is removed while the [pictures] base_url stays. The message
        // must therefore name the section as well as the key.
        QTest::newRow("no address") << complete("base_url=http://127.0.0.1:8123/", "")
                                    << "\"base_url\" da seção [connector]";
        QTest::newRow("address without scheme")
            << complete("base_url=http://127.0.0.1:8123/", "base_url=127.0.0.1:8123") << "http://";
        QTest::newRow("time-out not a number")
            << complete("timeout_s=", "timeout_s=abc") << "tempos limite";
        QTest::newRow("CA file missing")
            << complete("timeout_s=", "timeout_s=60\nca_file=/nowhere/ca.pem") << "/nowhere/ca.pem";
    }

    void refusesIncompleteFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, mentions);
        // Every row writes bad.ini again, truncating it, so content from an earlier row does not
        // leak into the next one.
        const QString path = content.isEmpty() ? m_dir.filePath(QStringLiteral("none.ini"))
                                               : write(QStringLiteral("bad.ini"), content);
        Settings s;
        QString error;
        // After a failed load, isLoaded stays false and the error text must not echo the token.
        QVERIFY(!s.load(path, &error));
        QVERIFY2(error.contains(mentions), qPrintable(error));
        QVERIFY(!s.isLoaded());
        QVERIFY(!error.contains(QLatin1String("0f2a4c6e"))); // never the token
    }

    // An explicit --config wins over MIVO_CONFIG, whether written as two arguments or with '='.
    // Without either, the environment variable is used. With neither, a default path ending in
    // /mivo-desktop.ini is used.
    void pathRules()
    {
        qputenv("MIVO_CONFIG", "/env/client.ini");
        QCOMPARE(Settings::resolvePath({ "mivo-desktop", "--config", "/a.ini" }),
            QStringLiteral("/a.ini"));
        QCOMPARE(
            Settings::resolvePath({ "mivo-desktop", "--config=/b.ini" }), QStringLiteral("/b.ini"));
        QCOMPARE(Settings::resolvePath({ "mivo-desktop" }), QStringLiteral("/env/client.ini"));
        // The variable is cleared before the last check so the default path is reached. This also
        // keeps it from reaching later tests.
        qunsetenv("MIVO_CONFIG");
        QVERIFY(
            Settings::resolvePath({ "mivo-desktop" }).endsWith(QLatin1String("/mivo-desktop.ini")));
    }

    // The layout file: named in the settings (relative to their folder), else beside the
    // operator's own settings.
    void layoutFileRules_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("expected");
        QTest::newRow("absolute") << QByteArray("[layout]\nfile=/tmp/x/layout.ini\n")
                                  << QStringLiteral("/tmp/x/layout.ini");
        QTest::newRow("relative") << QByteArray("[layout]\nfile=janelas.ini\n")
                                  << m_dir.filePath(QStringLiteral("janelas.ini"));
        // With no [layout] section the file goes to Qt's per-user AppConfigLocation folder under
        // the name layout.ini.
        QTest::newRow("not set") << QByteArray()
                                 << QStandardPaths::writableLocation(
                                        QStandardPaths::AppConfigLocation)
                + QStringLiteral("/layout.ini");
    }

    void layoutFileRules()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, expected);
        Settings s;
        QString error;
        // The [layout] section is appended after [monitor]. complete() ends with a newline, so the
        // section header starts on its own line.
        QVERIFY2(s.load(write(QStringLiteral("layout.ini"), complete() + line), &error),
            qPrintable(error));
        QCOMPARE(s.layoutFile(), expected);
    }

    void writingKeepsTheFilePrivate()
    {
        const QString path = write(QStringLiteral("rw.ini"), complete());
        // The file starts readable by group and others. After setAlertSound rewrites it, none of
        // the group or other bits may remain, and the owner keeps write access.
        QFile::setPermissions(path,
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                | QFileDevice::ReadOther);
        Settings s;
        QString error;
        QVERIFY(s.load(path, &error));
        QVERIFY(s.setAlertSound(true));
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
            | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
            | QFileDevice::ExeOther;
        QCOMPARE(QFile::permissions(path) & others, QFileDevice::Permissions());
        QVERIFY(QFile::permissions(path) & QFileDevice::WriteOwner);
        Settings again;
        QVERIFY2(again.load(path, &error), qPrintable(error));
        QVERIFY(again.alertSound());
        // the rewritten file still holds the hashes whole, character for character
        QCOMPARE(again.toolsPasswordHash(), s.toolsPasswordHash());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Checks the raw bytes as well: the tail of the hash, with its commas, must be written out
        // whole.
        QVERIFY(f.readAll().contains("m=65536,t=2,p=1$c2FsdA$b3V0cm8"));
        QCOMPARE(again.masterPasswordHash(), s.masterPasswordHash());
    }

    void verifiesArgon2Hashes()
    {
        QProcess p;
        // MIVO_PASSWD_BIN is a path given to the build. The tool gets the password as its argument
        // and prints the hash on stdout, and it has up to 30 seconds to finish.
        p.start(QStringLiteral(MIVO_PASSWD_BIN), { QStringLiteral("1234") });
        QVERIFY(p.waitForFinished(30000));
        const QString hash = QString::fromLatin1(p.readAllStandardOutput()).trimmed();
        QVERIFY2(hash.startsWith(QLatin1String("$argon2id$")), qPrintable(hash));
        QVERIFY(Settings::verifyPassword(hash, QStringLiteral("1234")));
        QVERIFY(!Settings::verifyPassword(hash, QStringLiteral("12345")));
        // An empty password, an empty hash and text that is not an Argon2 hash all fail
        // verification instead of matching.
        QVERIFY(!Settings::verifyPassword(hash, QString()));
        QVERIFY(!Settings::verifyPassword(QString(), QStringLiteral("1234")));
        QVERIFY(!Settings::verifyPassword(QStringLiteral("garbage"), QStringLiteral("1234")));
    }
};

// Runs without a GUI application object, since Settings needs only core Qt.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
