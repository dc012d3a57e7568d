/*
 * Finds, stores, downloads and shows pictures by name. Names are checked against a small character
 * set before any path or address is built from them; local copies live in a "pic" folder under the
 * application's data location, created on demand together with a placeholder copied from the
 * resources. MostrarImagem tries the local file, then a download decoded as JPEG or PNG, then the
 * placeholder; MostrarImagemLocal skips the download. Uploads go through the data module's
 * connector, and each QLabel overload wraps its QImage counterpart.
 */
#include "imagetransfer.h"

#include "connector.h"
#include "helpers.h"
#include "httptransfer.h"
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

#include <memory>

namespace mivo
{

namespace
{

const char *const PlaceholderName = "vazio.jpg";
const char *const PlaceholderResource = ":/images/vazio.jpg";

// Shows the busy cursor for as long as it lives.
class BusyCursor final
{
public:
    // The cursor is touched only when a QGuiApplication exists, so the helper does nothing under a
    // plain QCoreApplication.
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
    // A copy would restore the override cursor a second time.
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
    // With detection off only the named format is tried; PNG bytes read as "jpeg" give a null
    // image, which BaixarImagem uses to try the next format.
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

QString nomeImagemEditada()
{
    return NovoID() + QStringLiteral(".jpg");
}

QString nomeImagemPronta(const QString &chosenFile)
{
    // The file's own extension with its dot: the last four characters would give a
    // ".jpeg" file the name "<id>jpeg".
    const QString extension = QFileInfo(chosenFile).suffix();
    // A file without a suffix gets the bare id.
    return extension.isEmpty() ? NovoID() : NovoID() + QLatin1Char('.') + extension;
}

bool nomeImagemValido(const QString &name)
{
    // Only ASCII letters, digits, '-', '_' and '.' pass, up to 255 characters and not starting
    // with a dot, so a name never contains a path separator.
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
    // An empty result means no folder is available; a failed placeholder copy does not stop the
    // folder being returned.
    if (base.isEmpty())
        return {};
    const QString dir = base + QStringLiteral("/pic");
    if (!QDir().mkpath(dir))
        return {};
    const QString placeholder = dir + QLatin1Char('/') + QLatin1String(PlaceholderName);
    if (!QFileInfo::exists(placeholder)) {
        QFile resource(QString::fromLatin1(PlaceholderResource));
        // QSaveFile replaces the target only on commit, so a failed copy leaves no partial
        // placeholder.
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
    // A short write is a failure; without commit QSaveFile discards its temporary file and the old
    // picture stays.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return false;
    return out.commit();
}

QImage imagemVazia()
{
    QImage image;
    // The copy in the pic folder is preferred, the resource is the fallback; the result is null
    // when both fail.
    const QString path = caminhoImagem(QString::fromLatin1(PlaceholderName));
    if (!path.isEmpty() && lerArquivo(path, image))
        return image;
    lerArquivo(QString::fromLatin1(PlaceholderResource), image);
    return image;
}

QString enderecoUpload()
{
    const Settings &s = settings();
    // Percent-encoding keeps characters such as '&' or '+' in the token from splitting the query.
    return s.connectorUrl() + QStringLiteral("/v1/desktop/image?token=")
        + QString::fromLatin1(QUrl::toPercentEncoding(s.token()));
}

QString enderecoImagem(const QString &name)
{
    QString base = settings().pictureUrl();
    // Trailing slashes are trimmed so exactly one separates base and "/pic/": base "srv//" with
    // "x.jpg" gives "srv/pic/x.jpg".
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/pic/") + QString::fromLatin1(QUrl::toPercentEncoding(name));
}

bool EnviarImagem(const QString &path)
{
    // Without a data module the upload reports failure.
    Connector *connector = DM ? DM->connector() : nullptr;
    return connector && connector->uploadPicture(path);
}

bool BaixarImagem(const QString &url, QImage &holder)
{
    const BusyCursor busy;
    QByteArray bytes;
    {
        HttpTransfer transfer(url.toUtf8());
        // An HTTP error status is a failed transfer, as a dropped connection is.
        transfer.setFailOnHttpError(true);
        const bool done = transfer.perform([&bytes](const char *data, std::size_t size) {
            bytes.append(data, static_cast<qsizetype>(size));
            return true;
        });
        if (!done)
            return false;
    }
    // An empty body counts as success and leaves holder unchanged, so MostrarImagem then shows no
    // placeholder.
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
    // An existing local file wins even when it cannot be decoded: holder then stays as it was and
    // no download follows.
    if (!local.isEmpty() && QFileInfo(local).isFile()) {
        lerArquivo(local, holder);
        return;
    }
    // A failed download or decode falls back to the placeholder; when that is null too, holder is
    // left untouched.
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
    // Same order as MostrarImagem without the network step: a missing local file goes straight to
    // the placeholder.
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
