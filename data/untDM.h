#pragma once

#include "recordset.h"

#include <QObject>
#include <QString>

#include <functional>

namespace mivo
{

class AnswerBuffer;
class Connector;

// The data module: fetch and store through the connector, the field lists of the
// program's record sets, the row decoder and the conversions between local date-times and
// the server's instants. A window that lists, looks up or reports makes its own record
// sets here (create), so no two windows ever share rows.
class TDM final : public QObject
{
    Q_OBJECT

public:
    // The record sets the program knows, by the field lists they carry.
    enum class Set {
        Restaurant, // qrRestaurant
        TimeWindow, // qrTimeWindow
        Cities, // qrCities
        Categories, // qrCategories
        PesOwner, // qrPesOwner: restaurants for the owners' and coupons' lookups
        PesRestaurante, // qrPesRestaurante
        PesCategorias, // qrPesCategorias
        PesProdutos, // qrPesProdutos
        Variacoes, // qrVariacoes
        PesVariacoes, // qrPesVariacoes
        VariationItem, // qrVariationItem (always by name)
        PesVariationItem, // qrPesVariationItem
        Pedidos, // qrPedidos
        Historico, // qrHistorico
        PesBairros, // qrPesBairros
        PesOwners, // qrPesOwners
        Pespartners, // qrPespartners
        Txt, // qrTxt: receipts
        BairrosX, // qrBairrosX: delivery fees
        Extrato, // qrExtrato (always by day)
        Total, // qrTotal
        Comissao, // qrComissao
        TComissao, // qrTComissao
        Sorteio, // qrSorteio
    };
    static constexpr int SetCount = int(Set::Sorteio) + 1;

    // Takes the connector (not owned), which must outlive the module.
    explicit TDM(Connector *connector, QObject *parent = nullptr);
    ~TDM() override;

    Connector *connector() const { return m_connector; }

    // A new, open and empty record set of that kind, owned by `owner`, named as the
    // program names it ("qrCities").
    static RecordSet *create(Set set, QObject *owner);
    static QString nameOf(Set set);

    // Fetch: posts the statement, checks the answer and refills `target` (positioned on
    // its first record). Failures are shown to the operator here; `target` is then
    // unchanged. Callers pass an empty label.
    bool BuscarDados(const QString &label, RecordSet *target, const QString &sql);
    // Store: posts the statement; on success shows the trimmed `message` (when not empty)
    // through mostrarAguarde. A refusal is worded for the operator; `context`, the record
    // set the statement writes, gives the columns' sizes for that wording.
    bool GravarDados(
        const QString &message, const QString &sql, const RecordSet *context = nullptr);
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

    // Installed by the main window: the 900 ms wait popup with a message.
    std::function<void(const QString &message)> mostrarAguarde;
    // Installed by the main window: the busy cursor around each blocking request.
    std::function<void(bool busy)> cursorOcupado;

private:
    Connector *m_connector;
};

extern TDM *DM; // set by whoever creates the data module

} // namespace mivo
