/*
 * Reads the client's INI settings into the program-wide Settings object and writes one value back.
 * resolvePath picks the file. load checks every key into a scratch Settings and copies it over
 * *this only when all checks pass, so a failed load leaves the earlier values in place.
 * setAlertSound rewrites the file at the m_path that load set. verifyPassword checks typed
 * passwords against the hashes load read.
 */
#include "settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <sodium.h>
#include <sys/stat.h>

namespace mivo
{

namespace
{

// QSettings hands back a list when an unquoted value holds commas (argon2id hashes do).
QString text(const QSettings &s, const QString &key)
{
    // The list branch rejoins the pieces with commas and does not trim them; only a plain text
    // value is trimmed.
    const QVariant v = s.value(key);
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString().trimmed();
}

// Owner read and write only; false when the permissions cannot be set.
bool restrictMode(const QString &path)
{
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace

QString Settings::resolvePath(const QStringList &args)
{
    // The first matching argument wins; a --config that is the last argument has no value, so the
    // scan goes on and then falls through to the environment.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--config") && i + 1 < args.size())
            return args.at(i + 1);
        // mid(9) skips the nine characters of "--config="; "--config=" alone returns an empty
        // path.
        if (a.startsWith(QLatin1String("--config=")))
            return a.mid(9);
    }
    const QString env = qEnvironmentVariable("MIVO_CONFIG");
    if (!env.isEmpty())
        return env;
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
        + QStringLiteral("/mivo-desktop.ini");
}

bool Settings::load(const QString &path, QString *error)
{
    const auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    const QFileInfo info(path);
    if (!info.exists())
        return fail(QStringLiteral("O arquivo de configuração não foi encontrado: %1")
                        .arg(QDir::toNativeSeparators(path)));
    if (!info.isFile() || !info.isReadable())
        return fail(QStringLiteral("O arquivo de configuração não pode ser lido: %1")
                        .arg(QDir::toNativeSeparators(path)));
    // Existence and readability are checked before QSettings opens the file, so each case gets its
    // own message.
    QSettings s(path, QSettings::IniFormat);
    if (s.status() != QSettings::NoError)
        return fail(QStringLiteral("O arquivo de configuração %1 está com formato inválido.")
                        .arg(QDir::toNativeSeparators(path)));

    QString missing;
    // Every required key is still read, but only the first empty one, in the order below, is kept
    // for the message.
    const auto required = [&](const QString &key) {
        const QString v = text(s, key);
        if (v.isEmpty() && missing.isEmpty())
            missing = key;
        return v;
    };
    // Built apart from *this so that any failure below leaves the loaded settings unchanged.
    Settings next;
    next.m_connectorUrl = required(QStringLiteral("connector/base_url"));
    next.m_token = required(QStringLiteral("connector/token"));
    next.m_pictureUrl = required(QStringLiteral("pictures/base_url"));
    next.m_masterUser = required(QStringLiteral("login/master_user"));
    next.m_masterPasswordHash = required(QStringLiteral("login/master_password_hash"));
    next.m_toolsPasswordHash = required(QStringLiteral("login/tools_password_hash"));
    next.m_salt1 = required(QStringLiteral("login/salt1"));
    next.m_salt2 = required(QStringLiteral("login/salt2"));
    next.m_salt3 = required(QStringLiteral("login/salt3"));
    if (!missing.isEmpty()) {
        // Splits the key at its first '/': "login/salt2" gives section "login" and key "salt2".
        const QString section = missing.section(QLatin1Char('/'), 0, 0);
        const QString key = missing.section(QLatin1Char('/'), 1);
        return fail(QStringLiteral("A configuração \"%1\" da seção [%2] está vazia ou ausente "
                                   "em %3.")
                        .arg(key, section, QDir::toNativeSeparators(path)));
    }
    for (QString *url : { &next.m_connectorUrl, &next.m_pictureUrl }) {
        while (url->endsWith(QLatin1Char('/')))
            url->chop(1);
        if (!url->startsWith(QLatin1String("http://"))
            && !url->startsWith(QLatin1String("https://")))
            return fail(QStringLiteral("O endereço \"%1\" em %2 deve começar com http:// ou "
                                       "https://.")
                            .arg(*url, QDir::toNativeSeparators(path)));
    }
    // An absent or empty key takes the fallback; text that is not an integer or is negative fails,
    // e.g. "-1" or "5s".
    const auto seconds = [&](const QString &key, int fallback, int *out) {
        const QString v = text(s, key);
        if (v.isEmpty()) {
            *out = fallback;
            return true;
        }
        bool ok = false;
        *out = v.toInt(&ok);
        return ok && *out >= 0;
    };
    if (!seconds(QStringLiteral("connector/connect_timeout_s"), 5, &next.m_connectTimeoutS)
        || !seconds(QStringLiteral("connector/timeout_s"), 120, &next.m_timeoutS))
        return fail(QStringLiteral("Os tempos limite da seção [connector] em %1 devem ser "
                                   "números inteiros de segundos.")
                        .arg(QDir::toNativeSeparators(path)));
    next.m_caFile = text(s, QStringLiteral("connector/ca_file"));
    if (!next.m_caFile.isEmpty()) {
        // relative to the settings file, like the rest of a stack's files
        const QFileInfo ca(info.absoluteDir(), next.m_caFile);
        if (!ca.isFile() || !ca.isReadable())
            return fail(
                QStringLiteral("O arquivo de certificados \"%1\" (ca_file da seção "
                               "[connector]) em %2 não pode ser lido.")
                    .arg(QDir::toNativeSeparators(ca.filePath()), QDir::toNativeSeparators(path)));
        next.m_caFile = ca.absoluteFilePath();
    }
    next.m_pixKey = text(s, QStringLiteral("boleto/pix_key"));
    const QString sound = text(s, QStringLiteral("monitor/alert_sound")).toLower();
    // Case-insensitive; any other text, an absent key included, leaves the alert sound on.
    next.m_alertSound = !(sound == QLatin1String("false") || sound == QLatin1String("0")
        || sound == QLatin1String("no"));
    next.m_layoutFile = text(s, QStringLiteral("layout/file"));
    if (next.m_layoutFile.isEmpty())
        next.m_layoutFile = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
            + QStringLiteral("/layout.ini");
    else if (QFileInfo(next.m_layoutFile).isRelative())
        next.m_layoutFile = info.absoluteDir().filePath(next.m_layoutFile);
    // Setting m_path is what makes isLoaded true and gives setAlertSound its file.
    next.m_path = info.absoluteFilePath();
    *this = next;
    return true;
}

bool Settings::setAlertSound(bool on)
{
    // The in-memory value changes even when there is no file; the false return then only means
    // nothing was saved.
    m_alertSound = on;
    if (m_path.isEmpty())
        return false;
    const mode_t old = ::umask(077); // the rewritten file never shows up readable by others
    bool ok;
    {
        // umask is process-wide; the inner scope destroys QSettings before the old mask is
        // restored, so any write it does on destruction still uses the narrowed mask.
        QSettings s(m_path, QSettings::IniFormat);
        // values read back as lists (hashes with commas) are written back as one quoted text
        for (const QString &key : s.allKeys()) {
            if (s.value(key).typeId() == QMetaType::QStringList)
                s.setValue(key, text(s, key));
        }
        s.setValue(QStringLiteral("monitor/alert_sound"), on);
        s.sync();
        ok = s.status() == QSettings::NoError;
    }
    ::umask(old);
    // Permissions are tightened even on an existing file that was looser; both steps must succeed
    // for true.
    return restrictMode(m_path) && ok;
}

bool Settings::verifyPassword(const QString &hash, const QString &password)
{
    // sodium_init runs once, on the first call; if it fails, every later check is false.
    static const bool ready = sodium_init() >= 0;
    if (!ready || hash.isEmpty())
        return false;
    const QByteArray h = hash.toLatin1();
    const QByteArray p = password.toUtf8();
    // The zero-filled buffer plus this length check keep at least one terminating zero after the
    // copied hash, which crypto_pwhash_str_verify reads as a C string.
    if (h.size() >= crypto_pwhash_STRBYTES)
        return false;
    char buf[crypto_pwhash_STRBYTES] = {};
    memcpy(buf, h.constData(), size_t(h.size()));
    return crypto_pwhash_str_verify(buf, p.constData(), static_cast<unsigned long long>(p.size()))
        == 0;
}

void Settings::setConnector(const QString &url, const QString &token)
{
    m_connectorUrl = url;
    while (m_connectorUrl.endsWith(QLatin1Char('/')))
        m_connectorUrl.chop(1);
    m_token = token;
}

void Settings::setTimeouts(int connectS, int totalS)
{
    m_connectTimeoutS = connectS;
    m_timeoutS = totalS;
}

void Settings::setSalts(const QString &s1, const QString &s2, const QString &s3)
{
    m_salt1 = s1;
    m_salt2 = s2;
    m_salt3 = s3;
}

Settings &settings()
{
    // Created on first use; it holds the header's defaults until a load succeeds.
    static Settings instance;
    return instance;
}

} // namespace mivo
