#pragma once

// Pictures: their names, the local picture folder, upload to the connector, download from
// the picture server and the sequence by which the registers show a stored picture.
// Everything here is blocking and runs on the user-interface thread.

#include <QByteArray>
#include <QImage>
#include <QString>

class QLabel;

namespace mivo
{

// --- names -----------------------------------------------------------------------------
// A picture cut by the editor: a fresh NovoID + ".jpg".
QString nomeImagemEditada();
// A ready picture file: a fresh NovoID + the file's extension with its dot
// (".jpg", ".png", ".jpeg", ".JPG").
QString nomeImagemPronta(const QString &chosenFile);
// A name the picture folders accept: letters, digits, '-', '_', '.', no leading dot.
bool nomeImagemValido(const QString &name);

// --- local picture folder ----------------------------------------------------------------
// "pic" in the program's writable data folder, created when missing, with the
// placeholder vazio.jpg written into it; empty when no data folder can be made.
QString pastaImagens();
// Local path of a picture; empty for a name that is not a plain picture name.
QString caminhoImagem(const QString &name);
// Writes picture bytes under the name into the folder; false when that fails.
bool gravarImagemLocal(const QString &name, const QByteArray &bytes);
// The placeholder picture.
QImage imagemVazia();

// --- transfer ---------------------------------------------------------------------------
// connector base address + "/v1/desktop/image?token=" + token (from the settings).
QString enderecoUpload();
// picture server address + "/pic/" + the name.
QString enderecoImagem(const QString &name);

// Uploads the file through the data module's connector as the multipart field "image"
// under its own file name; true when the request completed without a transport error or
// an HTTP error status.
bool EnviarImagem(const QString &path);

// Downloads a picture into the holder (busy cursor meanwhile). True when the holder got
// the picture (JPEG tried first, then PNG) or the answer was empty (holder unchanged);
// false when the request failed or the bytes are neither, with the holder unchanged.
bool BaixarImagem(const QString &url, QImage &holder);
bool BaixarImagem(const QString &url, QLabel *holder);

// The show sequence of a stored picture: the local file when it exists, else the
// picture server, else the placeholder. Errors are swallowed; a local file that cannot
// be read leaves the holder as it was.
void MostrarImagem(const QString &name, QImage &holder);
void MostrarImagem(const QString &name, QLabel *holder);
// The same without the download: the local file when it exists, else the placeholder.
void MostrarImagemLocal(const QString &name, QImage &holder);
void MostrarImagemLocal(const QString &name, QLabel *holder);

} // namespace mivo
