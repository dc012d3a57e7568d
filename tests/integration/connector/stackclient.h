#pragma once
// HTTP to the test stack's connector through libcurl, as the desktop client speaks it. The
// stack itself (env, admin database) comes from tests/support.

#include "stackdb.h"
#include "teststack.h"

#include <curl/curl.h>

#include <QByteArray>
#include <QString>
#include <QtTest>

#include <functional>

namespace stacktest
{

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

} // namespace stacktest

// Fails early and clearly when the test does not run under the test-stack fixture.
#define REQUIRE_STACK(env)                                                                         \
    QVERIFY2(!(env).value("MIVO_URL").isEmpty(),                                                   \
        "no test stack: run through ctest (MIVO_TEST_STACK/env)")
