/*
 * Sends SQL text to the data service as a windows-1252 HTTP POST and returns the answer in pieces,
 * whole, or split into rows. EnviarSQL goes through post, which goes through postStreaming. Each
 * call builds its own HttpTransfer from the address and token in settings(), and a successful call
 * adds a timestamped line to the activity log. uploadPicture posts a file as multipart form data.
 */
#include "untConecta.h"

#include "answerbuffer.h"
#include "httptransfer.h"
#include "settings.h"

#include <mivo/cp1252.h>

#include <QFile>
#include <QFileInfo>
#include <QTime>
#include <QUrl>

namespace mivo
{

TfrmConecta::TfrmConecta(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("frmConecta"));
}

TfrmConecta::~TfrmConecta() = default;

QByteArray TfrmConecta::toWindows1252(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        // A surrogate pair is joined into one code point so it yields one byte; an unpaired
        // surrogate is encoded on its own.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i).unicode(), text.at(i + 1).unicode());
            ++i;
        }
        out += cp1252::encode(c); // one character, one byte ('?' when the page has none)
    }
    return out;
}

QStringList TfrmConecta::Explode(const QString &text, const QString &sep)
{
    QStringList result;
    const qsizetype length = text.size();
    // With an empty separator nothing matches and the whole text comes back as one trimmed piece;
    // step stays at least 1 so the loop always advances.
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
        // The last character closes the final piece; e.g. "a},{b" with "},{" gives "a" and "b",
        // and an empty text gives an empty list.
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
    // Every occurrence of the token in the detail is masked, so a message that quotes the request
    // address never shows it.
    if (!token.isEmpty())
        d.replace(token, QStringLiteral("***"));
    return tr("Não foi possível falar com o serviço de dados em %1.\n%2")
        .arg(settings().connectorUrl(), d);
}

bool TfrmConecta::post(
    const QString &label, const QString &sql, AnswerBuffer &answer, QString *error)
{
    // Cleared before the call and again on failure, so a failed call never leaves part of an
    // answer behind.
    answer.clear();
    const bool done = postStreaming(
        label, sql,
        [&answer](const char *data, std::size_t size) { return answer.append(data, size); }, error);
    if (!done)
        answer.clear();
    return done;
}

bool TfrmConecta::postStreaming(
    const QString &label, const QString &sql, const Receiver &receive, QString *error)
{
    const auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    const Settings &cfg = settings();
    if (cfg.connectorUrl().isEmpty())
        return fail(tr("O endereço do serviço de dados não está configurado."));
    // The token goes percent-encoded in the query string; the settings URL has no trailing slash,
    // so "/v1/..." joins cleanly.
    const QByteArray url = (cfg.connectorUrl() + QStringLiteral("/v1/desktop?token=")
        + QString::fromLatin1(QUrl::toPercentEncoding(cfg.token())))
                               .toUtf8();

    HttpTransfer transfer(url);
    transfer.addHeader("Content-Encoding: UTF-8");
    transfer.addHeader("Content-Type: text/plain; charset=windows-1252");
    transfer.setPostBody(toWindows1252(sql));
    // Pieces reach receive during perform, before the status is known, so a receiver must not
    // treat them as final until this returns true.
    const bool done = transfer.perform(receive);
    if (!done) {
        QString detail = transfer.errorText();
        switch (transfer.failure()) {
        case HttpTransfer::Failure::Setup:
            detail = tr("Falha ao preparar a conexão.");
            break;
        case HttpTransfer::Failure::Connect:
            detail = tr("O serviço não aceitou a conexão (%1).").arg(detail);
            break;
        case HttpTransfer::Failure::Resolve:
            detail = tr("O endereço não foi encontrado (%1).").arg(detail);
            break;
        case HttpTransfer::Failure::Timeout:
            detail = tr("O serviço não respondeu a tempo (%1).").arg(detail);
            break;
        // Other failures keep the transfer's own error text unchanged.
        default:
            break;
        }
        return fail(transportError(detail));
    }
    const long status = transfer.status();
    // Any status outside 200..299 fails; 401 and 403 get a hint about the token.
    if (status < 200 || status > 299) {
        return fail(transportError(status == 401 || status == 403
                ? tr("O serviço recusou o acesso (HTTP %1); "
                     "confira o token nas configurações.")
                      .arg(status)
                : tr("O serviço respondeu com erro HTTP %1.").arg(status)));
    }
    // Logged only after a 2xx answer, e.g. "Tratando dados: label - 14:03:07:125".
    m_activityLog << QStringLiteral("Tratando dados: ") + label + QStringLiteral(" - ")
            + QTime::currentTime().toString(QStringLiteral("hh:mm:ss:zzz"));
    return true;
}

bool TfrmConecta::uploadPicture(const QString &path)
{
    QFile file(path);
    // An unreadable file fails before any request is made, and no message is shown.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = file.readAll();
    file.close();
    const Settings &cfg = settings();
    const QByteArray url = (cfg.connectorUrl() + QStringLiteral("/v1/desktop/image?token=")
        + QString::fromLatin1(QUrl::toPercentEncoding(cfg.token())))
                               .toUtf8();
    HttpTransfer transfer(url);
    // An HTTP error status is a failed transfer, as a dropped connection is.
    transfer.setFailOnHttpError(true);
    transfer.setMultipartFile("image", QFileInfo(path).fileName(), content);
    // The receiver accepts and discards every piece; only the transfer's outcome matters.
    return transfer.perform([](const char *, std::size_t) { return true; }); // answer unread
}

bool TfrmConecta::EnviarSQL(const QString &label, QStringList &pieces, const QString &sql)
{
    AnswerBuffer answer;
    if (!post(label, sql, answer, nullptr))
        return false;
    const QString text = QString::fromLatin1(answer.data(), qsizetype(answer.size()));
    // Pieces are appended even when the answer carries the error marker; only the return value
    // reports it.
    pieces << Explode(text, QStringLiteral("},{"));
    return !text.contains(QLatin1String(errorMarker()));
}

} // namespace mivo
