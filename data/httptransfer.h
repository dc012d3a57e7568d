#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>

namespace mivo
{

// One blocking HTTP transfer on a fresh libcurl handle, with the connect and total
// time-outs of the settings. Every handle, header list and form it makes is freed with it.
// The connector client and the picture transfer both use it.
class HttpTransfer final
{
public:
    enum class Failure { None, Setup, Connect, Resolve, Timeout, Other };
    // Receives the answer piece by piece; false stops the transfer.
    using Sink = std::function<bool(const char *data, std::size_t size)>;

    explicit HttpTransfer(const QByteArray &url);
    ~HttpTransfer();
    HttpTransfer(const HttpTransfer &) = delete;
    HttpTransfer &operator=(const HttpTransfer &) = delete;

    void addHeader(const char *line);
    // A POST of these bytes (copied).
    void setPostBody(const QByteArray &body);
    // A multipart POST of one file field.
    void setMultipartFile(const char *field, const QString &fileName, const QByteArray &content);
    // An HTTP error status then counts as a failed transfer.
    void setFailOnHttpError(bool fail);

    // True when the transfer completed (whatever the HTTP status, unless failOnHttpError).
    bool perform(const Sink &sink);

    long status() const { return m_status; }
    Failure failure() const { return m_failure; }
    // libcurl's description of the failure (empty after a success).
    QString errorText() const { return m_errorText; }

private:
    struct Handles;
    std::unique_ptr<Handles> m_handles;
    QByteArray m_body;
    QByteArray m_content;
    long m_status = 0;
    Failure m_failure = Failure::None;
    QString m_errorText;
};

} // namespace mivo
