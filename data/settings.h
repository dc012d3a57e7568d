#pragma once

#include <QString>
#include <QStringList>

namespace mivo
{

// The client's settings file (INI). Nothing secret is built into the program: the
// connector's address and token, the picture server, the login hashes and salts live here.
class Settings final
{
public:
    // --config FILE (or --config=FILE), else $MIVO_CONFIG, else
    // AppConfigLocation/mivo-desktop.ini.
    static QString resolvePath(const QStringList &args);
    // False with a Portuguese text when the file is missing or unreadable or a required
    // key is empty.
    bool load(const QString &path, QString *error);
    bool isLoaded() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }

    // argon2id hash check (libsodium crypto_pwhash_str_verify).
    static bool verifyPassword(const QString &hash, const QString &password);

    QString connectorUrl() const { return m_connectorUrl; } // base address, no trailing '/'
    QString token() const { return m_token; }
    int connectTimeoutS() const { return m_connectTimeoutS; }
    int timeoutS() const { return m_timeoutS; }
    // Certificate authorities (PEM file) an https address is checked against instead of
    // the system's; empty: the system's.
    QString caFile() const { return m_caFile; }
    QString pictureUrl() const { return m_pictureUrl; }
    QString masterUser() const { return m_masterUser; }
    QString masterPasswordHash() const { return m_masterPasswordHash; }
    QString toolsPasswordHash() const { return m_toolsPasswordHash; }
    QString salt1() const { return m_salt1; }
    QString salt2() const { return m_salt2; }
    QString salt3() const { return m_salt3; }
    QString pixKey() const { return m_pixKey; }
    bool alertSound() const { return m_alertSound; }
    // Where window places and grid columns are remembered: `layout/file`, else
    // AppConfigLocation/layout.ini beside the operator's own settings. Empty: nothing is
    // remembered.
    QString layoutFile() const { return m_layoutFile; }
    void setLayoutFile(const QString &path) { m_layoutFile = path; }
    // Saved at once into the file (kept at mode 0600); false when it cannot be written.
    bool setAlertSound(bool on);

    // For tests and tools that build settings in memory.
    void setConnector(const QString &url, const QString &token);
    void setTimeouts(int connectS, int totalS);
    void setCaFile(const QString &path) { m_caFile = path; }
    void setSalts(const QString &s1, const QString &s2, const QString &s3);

private:
    QString m_path;
    QString m_connectorUrl;
    QString m_token;
    int m_connectTimeoutS = 5;
    int m_timeoutS = 120;
    QString m_caFile;
    QString m_pictureUrl;
    QString m_masterUser;
    QString m_masterPasswordHash;
    QString m_toolsPasswordHash;
    QString m_salt1, m_salt2, m_salt3;
    QString m_pixKey;
    bool m_alertSound = true;
    QString m_layoutFile;
};

Settings &settings(); // the program-wide settings

} // namespace mivo
