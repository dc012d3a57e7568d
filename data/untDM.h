#pragma once

#include "recordset.h"

#include <QObject>
#include <QString>

#include <functional>

namespace mivo
{

class AnswerBuffer;
class TfrmConecta;

// The data module: the shared record sets, fetch and store through the connector, the
// row decoder and the conversions between local date-times and the server's instants.
class TDM final : public QObject
{
    Q_OBJECT

public:
    explicit TDM(QObject *parent = nullptr);
    ~TDM() override;

    // Fetch: posts the statement, checks the answer and refills `target` (positioned on
    // its first record). Failures are shown to the operator here; `target` is then
    // unchanged. Callers pass an empty label.
    bool BuscarDados(const QString &label, RecordSet *target, const QString &sql);
    // Store: posts the statement; on success shows the trimmed `message` (when not empty)
    // through mostrarAguarde.
    bool GravarDados(const QString &message, const QString &sql);
    // Decodes one row text (a piece of the answer split at "},{") into a new record.
    // False (rs->lastError()) when the row is not a JSON object or a required field is empty.
    bool Converter(const QString &row, RecordSet *rs);
    // The fetch's checks and decoding over an answer already received (used by
    // BuscarDados and the decode benchmark).
    bool TratarResposta(const AnswerBuffer &answer, RecordSet *target);
    QString DecodificarEscapes(const QString &text);
    static qint64 DataParaUnix(double dateTime);
    static double UnixParaData(qint64 unixSeconds);
    // Salted double MD5 of partners' and owners' passwords (salts from the settings).
    QString GerarHashSenha(const QString &password);
    // Uploads a picture; shows "Errou" when the transfer fails.
    void UpImagem(const QString &path);

    // Installed by the picture code: uploads a file, true when the transfer completed.
    std::function<bool(const QString &path)> enviarImagem;
    // Installed by the main window: the 900 ms wait popup with a message.
    std::function<void(const QString &message)> mostrarAguarde;
    // Installed by the main window: the busy cursor around each blocking request.
    std::function<void(bool busy)> cursorOcupado;

    RecordSet *qrRestaurant;
    RecordSet *qrTimeWindow;
    RecordSet *qrCities;
    RecordSet *qrCategories;
    RecordSet *qrPesOwner;
    RecordSet *qrPesRestaurante;
    RecordSet *qrPesCategorias;
    RecordSet *qrPesProdutos;
    RecordSet *qrVariacoes;
    RecordSet *qrPesVariacoes;
    RecordSet *qrVariationItem;
    RecordSet *qrPesVariationItem;
    RecordSet *qrPedidos;
    RecordSet *qrHistorico;
    RecordSet *qrPesBairros;
    RecordSet *qrPesOwners;
    RecordSet *qrPespartners;
    RecordSet *qrTxt;
    RecordSet *qrBairrosX;
    RecordSet *qrExtrato;
    RecordSet *qrTotal;
    RecordSet *qrComissao;
    RecordSet *qrTComissao;
    RecordSet *qrSorteio;

    // Every shared record set, in the order above.
    QList<RecordSet *> recordSets() const;

private:
    TfrmConecta *conecta();
    RecordSet *make(const QString &name, const QList<FieldDef> &fields);
};

extern TDM *DM; // set by whoever creates the data module

} // namespace mivo
