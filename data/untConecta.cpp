#include "untConecta.h"

#include "answerbuffer.h"
#include "settings.h"

#include <QTime>
#include <QUrl>

#include <curl/curl.h>

#include <mutex>

namespace mivo
{

TfrmConecta *frmConecta = nullptr;

namespace
{

void initCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t collect(char *data, size_t size, size_t count, void *user)
{
    auto *answer = static_cast<AnswerBuffer *>(user);
    const size_t bytes = size * count;
    return answer->append(data, bytes) ? bytes : 0;
}

// Windows-1252 bytes 0x80..0x9F and the characters they stand for (0 = unused).
constexpr char16_t cp1252High[32] = {
    0x20AC,
    0,
    0x201A,
    0x0192,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    0x02C6,
    0x2030,
    0x0160,
    0x2039,
    0x0152,
    0,
    0x017D,
    0,
    0,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,
    0x02DC,
    0x2122,
    0x0161,
    0x203A,
    0x0153,
    0,
    0x017E,
    0x0178,
};

} // namespace

TfrmConecta::TfrmConecta(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("frmConecta"));
    initCurl();
}

TfrmConecta::~TfrmConecta()
{
    if (frmConecta == this)
        frmConecta = nullptr;
}

QByteArray TfrmConecta::toWindows1252(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out += char(c);
            continue;
        }
        char byte = '?';
        for (int k = 0; k < 32; ++k) {
            if (cp1252High[k] == c && c != 0) {
                byte = char(0x80 + k);
                break;
            }
        }
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i; // one character, one '?'
        out += byte;
    }
    return out;
}

QStringList TfrmConecta::Explode(const QString &text, const QString &sep)
{
    QStringList result;
    const qsizetype length = text.size();
    const qsizetype step = qMax<qsizetype>(1, sep.size());
    QString piece;
    const auto trimmed = [](const QString &s) {
        qsizetype a = 0, b = s.size();
        while (a < b && s.at(a).unicode() <= ' ')
            ++a;
        while (b > a && s.at(b - 1).unicode() <= ' ')
            --b;
        return s.mid(a, b - a);
    };
    qsizetype i = 0; // 0-based position
    while (i < length) {
        const bool atSep = !sep.isEmpty() && QStringView(text).mid(i).startsWith(sep);
        const bool atEnd = i == length - 1;
        if (atSep || atEnd) {
            if (atEnd)
                piece += text.at(i);
            result << trimmed(piece);
            piece.clear();
            i += step;
        } else {
            piece += text.at(i);
            ++i;
        }
    }
    return result;
}

QString TfrmConecta::transportError(const QString &detail) const
{
    QString d = detail;
    const QString token = settings().token();
    if (!token.isEmpty())
        d.replace(token, QStringLiteral("***"));
    return tr("Não foi possível falar com o serviço de dados em %1.\n%2")
        .arg(settings().connectorUrl(), d);
}

bool TfrmConecta::enviar(const QString &label, const QString &sql, AnswerBuffer &answer)
{
    answer.clear();
    m_lastError.clear();
    const Settings &cfg = settings();
    if (cfg.connectorUrl().isEmpty()) {
        m_lastError = tr("O endereço do serviço de dados não está configurado.");
        return false;
    }
    const QByteArray url = (cfg.connectorUrl() + QStringLiteral("/v1/desktop?token=")
        + QString::fromLatin1(QUrl::toPercentEncoding(cfg.token())))
                               .toUtf8();
    const QByteArray body = toWindows1252(sql);

    CURL *curl = curl_easy_init();
    if (!curl) {
        m_lastError = transportError(tr("Falha ao preparar a conexão."));
        return false;
    }
    char errorText[CURL_ERROR_SIZE] = {};
    curl_slist *headers = nullptr;
    headers = curl_slist_append(headers, "Content-Encoding: UTF-8");
    headers = curl_slist_append(headers, "Content-Type: text/plain; charset=windows-1252");
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(cfg.connectTimeoutS()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(cfg.timeoutS()));
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "MivoDesktop/" MIVO_VERSION);
    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);

    if (rc != CURLE_OK) {
        QString detail = errorText[0] ? QString::fromLocal8Bit(errorText)
                                      : QString::fromLatin1(curl_easy_strerror(rc));
        switch (rc) {
        case CURLE_COULDNT_CONNECT:
            detail = tr("O serviço não aceitou a conexão (%1).").arg(detail);
            break;
        case CURLE_COULDNT_RESOLVE_HOST:
            detail = tr("O endereço não foi encontrado (%1).").arg(detail);
            break;
        case CURLE_OPERATION_TIMEDOUT:
            detail = tr("O serviço não respondeu a tempo (%1).").arg(detail);
            break;
        default:
            break;
        }
        m_lastError = transportError(detail);
        answer.clear();
        return false;
    }
    if (status < 200 || status > 299) {
        m_lastError = transportError(status == 401 || status == 403
                ? tr("O serviço recusou o acesso (HTTP %1); "
                     "confira o token nas configurações.")
                      .arg(status)
                : tr("O serviço respondeu com erro HTTP %1.").arg(status));
        answer.clear();
        return false;
    }
    m_activityLog << QStringLiteral("Tratando dados: ") + label + QStringLiteral(" - ")
            + QTime::currentTime().toString(QStringLiteral("hh:mm:ss:zzz"));
    return true;
}

bool TfrmConecta::EnviarSQL(const QString &label, QStringList &pieces, const QString &sql)
{
    AnswerBuffer answer;
    if (!enviar(label, sql, answer))
        return false;
    const QString text = QString::fromLatin1(answer.data(), qsizetype(answer.size()));
    pieces << Explode(text, QStringLiteral("},{"));
    return !text.contains(QLatin1String(errorMarker()));
}

} // namespace mivo
