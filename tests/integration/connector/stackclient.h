#pragma once
// Test-side access to the running test stack: its env file, HTTP through libcurl (as the
// desktop client does) and the admin database connection through the C API.

#include <curl/curl.h>
#include <mysql.h>

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QString>
#include <QtTest>

#include <functional>
#include <stdexcept>
#include <string>

namespace stacktest
{

// KEY=VALUE lines of $MIVO_TEST_STACK/env.
inline QMap<QString, QString> stackEnv()
{
    QMap<QString, QString> env;
    const QByteArray dir = qgetenv("MIVO_TEST_STACK");
    QFile f(QString::fromLocal8Bit(dir) + "/env");
    if (dir.isEmpty() || !f.open(QIODevice::ReadOnly))
        return env;
    for (const QByteArray &line : f.readAll().split('\n')) {
        int eq = line.indexOf('=');
        if (eq > 0)
            env.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    }
    return env;
}

// A key of the stack's connector.ini, or the fallback when it is not set there.
inline QString connectorSetting(
    const QMap<QString, QString> &env, const QString &key, const QString &fallback)
{
    QFile f(env.value("MIVO_CONNECTOR_CONFIG"));
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.startsWith(key.toUtf8() + "="))
                return QString::fromUtf8(line.mid(key.size() + 1)).trimmed();
    return fallback;
}

struct Reply {
    CURLcode code = CURLE_OK;
    long status = 0;
    QByteArray body;
    QByteArray contentType;
    QByteArray headers;
    long newConnections = 0;
};

// One libcurl handle; keeps its connection between calls like a keep-alive client.
class Http final
{
public:
    Http()
        : curl_(curl_easy_init())
    {
    }
    ~Http() { curl_easy_cleanup(curl_); }
    Http(const Http &) = delete;
    Http &operator=(const Http &) = delete;

    // Called with each received block; return false to stop the transfer.
    std::function<bool(const char *, size_t)> onData;
    curl_off_t maxRecvSpeed = 0;

    Reply post(const QString &url, const QByteArray &body)
    {
        reset(url);
        curl_easy_setopt(curl_, CURLOPT_POST, 1L);
        curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body.constData());
        curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
        // What the desktop client sends with each statement.
        curl_slist *h = curl_slist_append(nullptr, "Content-Encoding: UTF-8");
        curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, h);
        Reply r = perform();
        curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, nullptr);
        curl_slist_free_all(h);
        return r;
    }

    Reply get(const QString &url)
    {
        reset(url);
        curl_easy_setopt(curl_, CURLOPT_HTTPGET, 1L);
        return perform();
    }

    // A multipart upload shaped like the desktop client's: field "image", the file name,
    // part type multipart/form-data and binary transfer encoding.
    Reply upload(const QString &url, const QByteArray &fileName, const QByteArray &bytes,
        const char *field = "image")
    {
        reset(url);
        curl_mime *mime = curl_mime_init(curl_);
        curl_mimepart *part = curl_mime_addpart(mime);
        curl_mime_name(part, field);
        curl_mime_filename(part, fileName.constData());
        curl_mime_type(part, "multipart/form-data");
        curl_mime_data(part, bytes.constData(), size_t(bytes.size()));
        curl_slist *ph = curl_slist_append(nullptr, "Content-Transfer-Encoding: binary");
        curl_mime_headers(part, ph, 1);
        curl_easy_setopt(curl_, CURLOPT_MIMEPOST, mime);
        Reply r = perform();
        curl_easy_setopt(curl_, CURLOPT_MIMEPOST, nullptr);
        curl_mime_free(mime);
        return r;
    }

private:
    void reset(const QString &url)
    {
        url_ = url.toUtf8();
        curl_easy_setopt(curl_, CURLOPT_URL, url_.constData());
        curl_easy_setopt(curl_, CURLOPT_PATH_AS_IS, 1L); // send "../" as written
        curl_easy_setopt(curl_, CURLOPT_TIMEOUT, 120L);
        curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT, 5L);
        curl_easy_setopt(curl_, CURLOPT_MAX_RECV_SPEED_LARGE, maxRecvSpeed);
        curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &Http::write);
        curl_easy_setopt(curl_, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, &Http::header);
        curl_easy_setopt(curl_, CURLOPT_HEADERDATA, this);
    }

    Reply perform()
    {
        reply_ = Reply();
        reply_.code = curl_easy_perform(curl_);
        curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &reply_.status);
        curl_easy_getinfo(curl_, CURLINFO_NUM_CONNECTS, &reply_.newConnections);
        char *type = nullptr;
        curl_easy_getinfo(curl_, CURLINFO_CONTENT_TYPE, &type);
        reply_.contentType = type ? QByteArray(type) : QByteArray();
        return reply_;
    }

    static size_t write(char *data, size_t size, size_t n, void *self)
    {
        auto *h = static_cast<Http *>(self);
        if (h->onData)
            return h->onData(data, size * n) ? size * n : 0;
        h->reply_.body.append(data, qsizetype(size * n));
        return size * n;
    }

    static size_t header(char *data, size_t size, size_t n, void *self)
    {
        static_cast<Http *>(self)->reply_.headers.append(data, qsizetype(size * n));
        return size * n;
    }

    CURL *curl_;
    QByteArray url_;
    Reply reply_;
};

// Admin connection to the stack's database (socket login), for setup and checks.
class Db final
{
public:
    explicit Db(const QMap<QString, QString> &env)
        : mysql_(mysql_init(nullptr))
    {
        mysql_options(mysql_, MYSQL_SET_CHARSET_NAME, "utf8mb4");
        const QByteArray sock = env.value("MIVO_DB_SOCKET").toUtf8();
        const QByteArray user = env.value("MIVO_DB_USER").toUtf8();
        const QByteArray pass = env.value("MIVO_DB_PASSWORD").toUtf8();
        const QByteArray name = env.value("MIVO_DB_NAME").toUtf8();
        if (!mysql_real_connect(mysql_, "localhost", user.constData(), pass.constData(),
                name.constData(), 0, sock.constData(), 0))
            error_ = mysql_error(mysql_);
    }
    ~Db() { mysql_close(mysql_); }
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;

    QString error() const { return error_; }

    bool exec(const QByteArray &sql)
    {
        if (mysql_real_query(mysql_, sql.constData(), sql.size()) != 0) {
            error_ = mysql_error(mysql_);
            return false;
        }
        if (MYSQL_RES *r = mysql_store_result(mysql_))
            mysql_free_result(r);
        return true;
    }

    // The first column of the first row as UTF-8 bytes; empty when there is none.
    QByteArray scalar(const QByteArray &sql)
    {
        if (mysql_real_query(mysql_, sql.constData(), sql.size()) != 0) {
            error_ = mysql_error(mysql_);
            return {};
        }
        QByteArray v;
        if (MYSQL_RES *r = mysql_store_result(mysql_)) {
            if (MYSQL_ROW row = mysql_fetch_row(r))
                if (row[0])
                    v = QByteArray(row[0], qsizetype(mysql_fetch_lengths(r)[0]));
            mysql_free_result(r);
        }
        return v;
    }

private:
    MYSQL *mysql_;
    QString error_;
};

} // namespace stacktest

// Fails early and clearly when the test does not run under the test-stack fixture.
#define REQUIRE_STACK(env)                                                                         \
    QVERIFY2(!(env).value("MIVO_URL").isEmpty(),                                                   \
        "no test stack: run through ctest (MIVO_TEST_STACK/env)")
