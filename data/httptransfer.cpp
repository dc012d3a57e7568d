/*
 * Wraps one libcurl easy handle for a single request: the constructor sets URL, timeouts from
 * settings, CA file and user agent; setPostBody or setMultipartFile chooses the body; perform runs
 * the transfer, handing each received piece to a sink, and records the HTTP status, an error text
 * and a failure kind. Handle, header list and form live together in Handles and are freed through
 * CurlFree. When curl_easy_init fails, every setter does nothing and perform reports a setup
 * failure.
 */
#include "httptransfer.h"

#include "settings.h"

#include <QFile>

#include <curl/curl.h>

#include <mutex>

namespace mivo
{

namespace
{

void initCurl()
{
    static std::once_flag once;
    // curl_global_init is not thread-safe, so call_once runs it exactly once, before the first
    // handle, whichever thread gets there first.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlFree {
    void operator()(CURL *h) const { curl_easy_cleanup(h); }
    void operator()(curl_mime *m) const { curl_mime_free(m); }
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};

size_t toSink(char *data, size_t size, size_t count, void *user)
{
    const size_t bytes = size * count;
    const auto *sink = static_cast<const HttpTransfer::Sink *>(user);
    // Returning fewer bytes than were handed over makes libcurl end the transfer with an error,
    // which is how a false from the sink stops it.
    return (*sink)(data, bytes) ? bytes : 0;
}

} // namespace

struct HttpTransfer::Handles {
    std::unique_ptr<CURL, CurlFree> easy;
    std::unique_ptr<curl_slist, CurlFree> headers;
    std::unique_ptr<curl_mime, CurlFree> form;
    // libcurl writes failure details here through CURLOPT_ERRORBUFFER, so the buffer lives as long
    // as the handle.
    char errorText[CURL_ERROR_SIZE] = {};
};

HttpTransfer::HttpTransfer(const QByteArray &url)
    : m_handles(std::make_unique<Handles>())
{
    initCurl();
    m_handles->easy.reset(curl_easy_init());
    CURL *h = m_handles->easy.get();
    if (!h)
        return;
    const Settings &s = settings();
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    // Keeps libcurl from using signals for its timeouts, which matters when transfers run outside
    // the main thread.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(s.connectTimeoutS()));
    curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(s.timeoutS()));
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, m_handles->errorText);
    curl_easy_setopt(h, CURLOPT_USERAGENT, "MivoDesktop/" MIVO_VERSION);
    // A stack with its own CA (the cluster's HTTPS front); the peer is still verified.
    if (!s.caFile().isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, QFile::encodeName(s.caFile()).constData());
    // libcurl would otherwise wait for a "100 Continue" before large bodies.
    addHeader("Expect:");
}

HttpTransfer::~HttpTransfer() = default;

void HttpTransfer::addHeader(const char *line)
{
    curl_slist *list = curl_slist_append(m_handles->headers.get(), line);
    if (!list)
        return;
    (void)m_handles->headers.release();
    m_handles->headers.reset(list);
}

void HttpTransfer::setPostBody(const QByteArray &body)
{
    CURL *h = m_handles->easy.get();
    if (!h)
        return;
    // CURLOPT_POSTFIELDS does not copy the data, so the body is kept in the object for the whole
    // transfer.
    m_body = body;
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, m_body.constData());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_body.size()));
}

void HttpTransfer::setMultipartFile(
    const char *field, const QString &fileName, const QByteArray &content)
{
    CURL *h = m_handles->easy.get();
    if (!h)
        return;
    m_content = content;
    m_handles->form.reset(curl_mime_init(h));
    curl_mimepart *part = curl_mime_addpart(m_handles->form.get());
    curl_mime_name(part, field);
    curl_mime_filename(part, fileName.toUtf8().constData());
    curl_mime_type(part, "multipart/form-data");
    curl_mime_encoder(part, "binary"); // adds "Content-Transfer-Encoding: binary"
    curl_mime_data(part, m_content.constData(), static_cast<size_t>(m_content.size()));
    curl_easy_setopt(h, CURLOPT_MIMEPOST, m_handles->form.get());
}

void HttpTransfer::setFailOnHttpError(bool fail)
{
    if (CURL *h = m_handles->easy.get())
        curl_easy_setopt(h, CURLOPT_FAILONERROR, fail ? 1L : 0L);
}

bool HttpTransfer::perform(const Sink &sink)
{
    m_status = 0;
    m_errorText.clear();
    CURL *h = m_handles->easy.get();
    if (!h) {
        m_failure = Failure::Setup;
        return false;
    }
    // Headers are attached at each perform, so a header added after the constructor also goes out.
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, m_handles->headers.get());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &toSink);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    m_handles->errorText[0] = '\0';
    const CURLcode rc = curl_easy_perform(h);
    // The status is read even after a failure; it stays 0 when no response arrived.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &m_status);
    if (rc == CURLE_OK) {
        m_failure = Failure::None;
        return true;
    }
    m_errorText = m_handles->errorText[0] ? QString::fromLocal8Bit(m_handles->errorText)
                                          : QString::fromLatin1(curl_easy_strerror(rc));
    switch (rc) {
    case CURLE_COULDNT_CONNECT:
        m_failure = Failure::Connect;
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
        m_failure = Failure::Resolve;
        break;
    case CURLE_OPERATION_TIMEDOUT:
        m_failure = Failure::Timeout;
        break;
    default:
        m_failure = Failure::Other;
        break;
    }
    return false;
}

} // namespace mivo
