#include "untConecta.h"

#include "answerbuffer.h"
#include "httptransfer.h"
#include "settings.h"

#include <QFile>
#include <QFileInfo>
#include <QTime>
#include <QUrl>

namespace mivo
{

namespace
{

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
}

TfrmConecta::~TfrmConecta() = default;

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

bool TfrmConecta::post(
    const QString &label, const QString &sql, AnswerBuffer &answer, QString *error)
{
    answer.clear();
    const auto fail = [&](const QString &text) {
        answer.clear();
        if (error)
            *error = text;
        return false;
    };
    const Settings &cfg = settings();
    if (cfg.connectorUrl().isEmpty())
        return fail(tr("O endereço do serviço de dados não está configurado."));
    const QByteArray url = (cfg.connectorUrl() + QStringLiteral("/v1/desktop?token=")
        + QString::fromLatin1(QUrl::toPercentEncoding(cfg.token())))
                               .toUtf8();

    HttpTransfer transfer(url);
    transfer.addHeader("Content-Encoding: UTF-8");
    transfer.addHeader("Content-Type: text/plain; charset=windows-1252");
    transfer.setPostBody(toWindows1252(sql));
    const bool done = transfer.perform(
        [&answer](const char *data, std::size_t size) { return answer.append(data, size); });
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
        default:
            break;
        }
        return fail(transportError(detail));
    }
    const long status = transfer.status();
    if (status < 200 || status > 299) {
        return fail(transportError(status == 401 || status == 403
                ? tr("O serviço recusou o acesso (HTTP %1); "
                     "confira o token nas configurações.")
                      .arg(status)
                : tr("O serviço respondeu com erro HTTP %1.").arg(status)));
    }
    m_activityLog << QStringLiteral("Tratando dados: ") + label + QStringLiteral(" - ")
            + QTime::currentTime().toString(QStringLiteral("hh:mm:ss:zzz"));
    return true;
}

bool TfrmConecta::uploadPicture(const QString &path)
{
    QFile file(path);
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
    return transfer.perform([](const char *, std::size_t) { return true; }); // answer unread
}

bool TfrmConecta::EnviarSQL(const QString &label, QStringList &pieces, const QString &sql)
{
    AnswerBuffer answer;
    if (!post(label, sql, answer, nullptr))
        return false;
    const QString text = QString::fromLatin1(answer.data(), qsizetype(answer.size()));
    pieces << Explode(text, QStringLiteral("},{"));
    return !text.contains(QLatin1String(errorMarker()));
}

} // namespace mivo
