#include "imagetransfer.h"

#include "helpers.h"
#include "settings.h"
#include "untDM.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#include <curl/curl.h>

#include <memory>

namespace mivo
{

namespace
{

const char *const PlaceholderName = "vazio.jpg";
const char *const PlaceholderResource = ":/images/vazio.jpg";

void initCurl()
{
    static const bool done = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    Q_UNUSED(done);
}

struct CurlDeleter {
    void operator()(CURL *h) const { curl_easy_cleanup(h); }
    void operator()(curl_mime *m) const { curl_mime_free(m); }
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};

size_t appendToBuffer(char *data, size_t size, size_t count, void *buffer)
{
    static_cast<QByteArray *>(buffer)->append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

// A fresh handle with the time-outs of the settings, writing the answer into `answer`.
std::unique_ptr<CURL, CurlDeleter> newHandle(const QByteArray &url, QByteArray &answer)
{
    initCurl();
    std::unique_ptr<CURL, CurlDeleter> h(curl_easy_init());
    if (!h)
        return h;
    const Settings &s = settings();
    curl_easy_setopt(h.get(), CURLOPT_URL, url.constData());
    curl_easy_setopt(h.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h.get(), CURLOPT_CONNECTTIMEOUT, static_cast<long>(s.connectTimeoutS()));
    curl_easy_setopt(h.get(), CURLOPT_TIMEOUT, static_cast<long>(s.timeoutS()));
    // An HTTP error status is a failed transfer, as a dropped connection is.
    curl_easy_setopt(h.get(), CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(h.get(), CURLOPT_WRITEFUNCTION, &appendToBuffer);
    curl_easy_setopt(h.get(), CURLOPT_WRITEDATA, &answer);
    return h;
}

// Shows the busy cursor for as long as it lives.
class BusyCursor final
{
public:
    BusyCursor()
        : m_on(qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr)
    {
        if (m_on)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyCursor()
    {
        if (m_on)
            QGuiApplication::restoreOverrideCursor();
    }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

private:
    bool m_on;
};

// The bytes decoded with that one format only: Qt would otherwise detect any format it
// knows from the content (a GIF would then show).
QImage decodificarComo(const QByteArray &bytes, const char *format)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

// A local picture file in whatever format its content is.
bool lerArquivo(const QString &path, QImage &out)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QImage image = reader.read();
    if (image.isNull())
        return false;
    out = image;
    return true;
}

void mostrarNoRotulo(QLabel *label, const QImage &image)
{
    if (label && !image.isNull())
        label->setPixmap(QPixmap::fromImage(image));
}

} // namespace

void installImageTransfer(TDM &dm)
{
    initCurl();
    dm.enviarImagem = [](const QString &path) { return EnviarImagem(path); };
}

QString nomeImagemEditada()
{
    return NovoID() + QStringLiteral(".jpg");
}

QString nomeImagemPronta(const QString &chosenFile)
{
    return NovoID() + QFileInfo(chosenFile).fileName().right(4);
}

bool nomeImagemValido(const QString &name)
{
    if (name.isEmpty() || name.size() > 255 || name.startsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
            || u == '-' || u == '_' || u == '.';
        if (!ok)
            return false;
    }
    return true;
}

QString pastaImagens()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (base.isEmpty())
        return {};
    const QString dir = base + QStringLiteral("/pic");
    if (!QDir().mkpath(dir))
        return {};
    const QString placeholder = dir + QLatin1Char('/') + QLatin1String(PlaceholderName);
    if (!QFileInfo::exists(placeholder)) {
        QFile resource(QString::fromLatin1(PlaceholderResource));
        QSaveFile out(placeholder);
        if (resource.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly)) {
            out.write(resource.readAll());
            out.commit();
        }
    }
    return dir;
}

QString caminhoImagem(const QString &name)
{
    if (!nomeImagemValido(name))
        return {};
    const QString dir = pastaImagens();
    return dir.isEmpty() ? QString() : dir + QLatin1Char('/') + name;
}

bool gravarImagemLocal(const QString &name, const QByteArray &bytes)
{
    const QString path = caminhoImagem(name);
    if (path.isEmpty())
        return false;
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return false;
    return out.commit();
}

QImage imagemVazia()
{
    QImage image;
    const QString path = caminhoImagem(QString::fromLatin1(PlaceholderName));
    if (!path.isEmpty() && lerArquivo(path, image))
        return image;
    lerArquivo(QString::fromLatin1(PlaceholderResource), image);
    return image;
}

QString enderecoUpload()
{
    const Settings &s = settings();
    return s.connectorUrl() + QStringLiteral("/v1/desktop/image?token=")
        + QString::fromLatin1(QUrl::toPercentEncoding(s.token()));
}

QString enderecoImagem(const QString &name)
{
    QString base = settings().pictureUrl();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/pic/") + QString::fromLatin1(QUrl::toPercentEncoding(name));
}

bool EnviarImagem(const QString &path)
{
    return EnviarImagem(path, enderecoUpload());
}

bool EnviarImagem(const QString &path, const QString &uploadUrl)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = file.readAll();
    file.close();

    QByteArray answer; // read and not looked at
    const auto h = newHandle(uploadUrl.toUtf8(), answer);
    if (!h)
        return false;
    std::unique_ptr<curl_mime, CurlDeleter> form(curl_mime_init(h.get()));
    curl_mimepart *part = curl_mime_addpart(form.get());
    curl_mime_name(part, "image");
    curl_mime_filename(part, QFileInfo(path).fileName().toUtf8().constData());
    curl_mime_type(part, "multipart/form-data");
    curl_mime_encoder(part, "binary"); // adds "Content-Transfer-Encoding: binary"
    curl_mime_data(part, content.constData(), static_cast<size_t>(content.size()));
    curl_easy_setopt(h.get(), CURLOPT_MIMEPOST, form.get());
    // No "Expect: 100-continue" round trip before the body.
    std::unique_ptr<curl_slist, CurlDeleter> headers(curl_slist_append(nullptr, "Expect:"));
    curl_easy_setopt(h.get(), CURLOPT_HTTPHEADER, headers.get());

    return curl_easy_perform(h.get()) == CURLE_OK;
}

bool BaixarImagem(const QString &url, QImage &holder)
{
    const BusyCursor busy;
    QByteArray bytes;
    {
        const auto h = newHandle(url.toUtf8(), bytes);
        if (!h || curl_easy_perform(h.get()) != CURLE_OK)
            return false;
    }
    if (bytes.isEmpty())
        return true;
    // JPEG first, PNG second, whatever the name says. The PNG is decoded from memory
    // rather than through a "tmp.png" in the working folder, which may not be writable.
    QImage image = decodificarComo(bytes, "jpeg");
    if (image.isNull())
        image = decodificarComo(bytes, "png");
    if (image.isNull())
        return false;
    holder = image;
    return true;
}

bool BaixarImagem(const QString &url, QLabel *holder)
{
    QImage image;
    const bool ok = BaixarImagem(url, image);
    mostrarNoRotulo(holder, image);
    return ok;
}

void MostrarImagem(const QString &name, QImage &holder)
{
    const QString local = caminhoImagem(name);
    if (!local.isEmpty() && QFileInfo(local).isFile()) {
        lerArquivo(local, holder);
        return;
    }
    if (nomeImagemValido(name) && BaixarImagem(enderecoImagem(name), holder))
        return;
    const QImage placeholder = imagemVazia();
    if (!placeholder.isNull())
        holder = placeholder;
}

void MostrarImagem(const QString &name, QLabel *holder)
{
    QImage image;
    MostrarImagem(name, image);
    mostrarNoRotulo(holder, image);
}

void MostrarImagemLocal(const QString &name, QImage &holder)
{
    const QString local = caminhoImagem(name);
    if (!local.isEmpty() && QFileInfo(local).isFile()) {
        lerArquivo(local, holder);
        return;
    }
    const QImage placeholder = imagemVazia();
    if (!placeholder.isNull())
        holder = placeholder;
}

void MostrarImagemLocal(const QString &name, QLabel *holder)
{
    QImage image;
    MostrarImagemLocal(name, image);
    mostrarNoRotulo(holder, image);
}

} // namespace mivo
