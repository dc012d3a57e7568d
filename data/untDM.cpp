/*
 * Keeps the field layouts of the program's record sets and moves data between them and the
 * connector. BuscarDados streams a query's answer into a Fetch, which checks it with AnswerChecks
 * and decodes rows as the pieces arrive. Only after the transfer ends does finish show a refusal,
 * log an error or hand the decoded rows to the target. TratarResposta replays a buffered answer
 * through the same path, and GravarDados posts a change and looks only for the error marker. The
 * global DM points to the instance in use; the destructor clears it only when it points to this
 * one.
 */
#include "untDM.h"

#include "answerbuffer.h"
#include "connector.h"
#include "helpers.h"
#include "prompts.h"
#include "recordstorage.h"
#include "rowdecoder.h"
#include "serverrefusal.h"
#include "settings.h"
#include "stringcollection.h"
#include "untConecta.h"

#include <mivo/jsonescape.h>

#include <cmath>
#include <cstring>
#include <string.h>
#include <string_view>

namespace mivo
{

TDM *DM = nullptr;

namespace
{

FieldDef text(const char *name, int size, bool required = false)
{
    return { QString::fromLatin1(name), FieldKind::Text, size, required };
}
FieldDef memo(const char *name)
{
    return { QString::fromLatin1(name), FieldKind::Memo };
}
FieldDef integer(const char *name)
{
    return { QString::fromLatin1(name), FieldKind::Integer };
}
FieldDef real(const char *name)
{
    return { QString::fromLatin1(name), FieldKind::Float };
}
// Same display format as the price in variationItemFields, which is a Float rather than a Currency
// field.
FieldDef money(const char *name)
{
    return { QString::fromLatin1(name), FieldKind::Currency, 0, false,
        QStringLiteral("R$ #,##0.00") };
}
FieldDef date(const char *name)
{
    return { QString::fromLatin1(name), FieldKind::Date };
}
FieldDef time(const char *name)
{
    return { QString::fromLatin1(name), FieldKind::Time };
}
FieldDef dateTime(const char *name)
{
    return { QString::fromLatin1(name), FieldKind::DateTime };
}

QList<FieldDef> variationFields()
{
    return { text("id", 255, true), text("product_id", 255), text("name", 30),
        text("order_index", 30), integer("min"), integer("max"), integer("greater") };
}

QList<FieldDef> variationItemFields()
{
    FieldDef price = real("price");
    price.displayFormat = QStringLiteral("R$ #,##0.00");
    return { text("id", 255, true), text("variation_id", 255), text("name", 50),
        text("description", 150), price, integer("free"), integer("enabled") };
}

QList<FieldDef> orderFields()
{
    return { text("restaurant_id", 255), text("status", 50), money("total"),
        text("payment_type", 20), text("name", 100), text("phone", 20), dateTime("datahora"),
        text("id", 255), text("CliName", 65), text("CliFone", 30), integer("sequencia") };
}

QList<FieldDef> totalFields()
{
    return { money("Total"), money("Cupons"), money("DINHEIRO"), money("CARTAO") };
}

// Drops every byte up to ' ', controls included, from both ends; bytes above 0x7F are compared
// unsigned, so they stay.
std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    return s;
}

// What the fetch and the store look at in the raw answer, gathered piece by piece as it
// arrives: whether anything but blanks came, the error marker anywhere, and the first row
// text (up to the first "},{").
class AnswerChecks final
{
public:
    void feed(std::string_view piece)
    {
        // Once a non-blank byte has been seen, the flag stays set and later pieces are not scanned
        // for it.
        if (!m_content)
            m_content = !trimmed(piece).empty();
        if (!m_headDone) {
            // Searching again from two bytes before the old end catches a "},{" split across
            // pieces, e.g. "}," then "{".
            const std::size_t from = m_head.size() < 2 ? 0 : m_head.size() - 2;
            m_head.append(piece);
            const std::size_t at = m_head.find("},{", from);
            if (at != std::string::npos) {
                m_head.resize(at);
                // Once found, the head is cut at the separator and later pieces no longer grow it.
                m_head.shrink_to_fit();
                m_headDone = true;
            }
        }
        if (!m_marker) {
            // the marker may be split between two pieces
            const std::string_view marker(TfrmConecta::errorMarker());
            // m_tail carries the last keep bytes of the previous piece; joined with the first keep
            // bytes of this one, any marker straddling the boundary fits inside it.
            const std::size_t keep = marker.size() - 1;
            m_tail.append(piece.substr(0, keep));
            m_marker = contains(m_tail, marker) || contains(piece, marker);
            // A piece shorter than keep leaves the tail as the old tail plus this piece, cut back
            // to its last keep bytes.
            if (piece.size() >= keep)
                m_tail.assign(piece.substr(piece.size() - keep));
            else if (m_tail.size() > keep)
                m_tail.erase(0, m_tail.size() - keep);
        }
    }

    bool blank() const { return !m_content; }
    bool holdsMarker() const { return m_marker; }
    QString firstPiece() const
    {
        // Read as Latin-1, like the answer text in EnviarSQL.
        const std::string_view piece = trimmed(m_head);
        return QString::fromLatin1(piece.data(), qsizetype(piece.size()));
    }

private:
    static bool contains(std::string_view text, std::string_view what)
    {
        // A byte search that needs no terminating zero, so views into the network buffer can be
        // searched in place.
        return ::memmem(text.data(), text.size(), what.data(), what.size()) != nullptr;
    }

    std::string m_head;
    std::string m_tail;
    bool m_headDone = false;
    bool m_marker = false;
    bool m_content = false;
};

// The operator reads a sentence naming the field; the server's own words stay in the details.
void showRefusal(const QString &first, const QList<FieldDef> *fields)
{
    // An empty first piece has nothing to parse, so a generic message is shown instead.
    if (first.isEmpty()) {
        Prompts::instance().message(TDM::tr("O serviço de dados informou um erro."));
        return;
    }
    Prompts::instance().messageWithDetails(refusalSentence(parseRefusal(first), fields), first);
}

// One fetch's answer, checked and decoded as it arrives; nothing reaches the target
// before the whole answer is in and has passed every check.
class Fetch final
{
public:
    explicit Fetch(RecordSet *target)
    {
        if (target)
            m_rows = std::make_unique<detail::RowStream>(target->fields());
    }

    bool feed(const char *data, std::size_t size)
    {
        m_checks.feed(std::string_view(data, size));
        // A false from the row decoder goes back to the transfer as the receiver's answer.
        return !m_rows || m_rows->feed(data, size);
    }

    bool finish(Connector *connector, RecordSet *target)
    {
        // The checks run in this order: blank answer, error marker, the word error in the first
        // row, missing target, then decoding; only the last path can return true.
        if (m_checks.blank()) {
            Prompts::instance().message(TDM::tr("O serviço de dados não enviou resposta."));
            return false;
        }
        const QString first = m_checks.firstPiece();
        if (m_checks.holdsMarker()) {
            showRefusal(first, target ? &target->fields() : nullptr);
            return false;
        }
        // Matches "error" in any case as a space-delimited word, so "Error: x" does not match
        // because of the colon while "sql error here" does; a match is logged and the operator
        // sees no message.
        if (SC().ContainsWord(QStringLiteral("error"), first)) {
            if (connector)
                connector->addToErrorLog(first);
            return false;
        }
        if (!target)
            return false;
        QString error;
        std::unique_ptr<detail::Storage> rows = m_rows->finish(&error);
        if (!rows) {
            Prompts::instance().message(error);
            return false;
        }
        // adoptRows takes the decoded storage whole; a failed decode above returns before this, so
        // the target's old rows stay in place.
        target->adoptRows(std::move(rows));
        return true;
    }

private:
    AnswerChecks m_checks;
    std::unique_ptr<detail::RowStream> m_rows;
};

class BusyCursor final
{
public:
    // Holds the hook by reference, so the function passed must outlive the guard; an empty hook
    // makes both calls no-ops.
    explicit BusyCursor(const std::function<void(bool)> &hook)
        : m_hook(hook)
    {
        if (m_hook)
            m_hook(true);
    }
    ~BusyCursor()
    {
        if (m_hook)
            m_hook(false);
    }

private:
    const std::function<void(bool)> &m_hook;
};

QList<FieldDef> fieldsOf(TDM::Set set)
{
    using S = TDM::Set;
    // Sets that share a layout share a helper, so changing variationFields changes both variation
    // sets.
    switch (set) {
    case S::Restaurant:
        return { text("id", 100, true), text("name", 45), text("address", 255), memo("image"),
            integer("cep"), text("city_id", 255), real("delivery_fee"), memo("description"),
            integer("enabled"), text("owner_id", 255), text("phone", 45), integer("online_payment"),
            integer("delivery_credit_card"), real("min_order"), integer("soon"), integer("is_new"),
            date("closed"), text("delivery_time", 5), integer("closed_by_mivo"),
            text("notify_sms", 40) };
    case S::TimeWindow:
        return { text("id", 255, true), text("restaurant_id", 255), time("mon_open"),
            time("mon_close"), time("tue_open"), time("tue_close"), time("wed_open"),
            time("wed_close"), time("thu_open"), time("thu_close"), time("fri_open"),
            time("fri_close"), time("sat_open"), time("sat_close"), time("sun_open"),
            time("sun_close") };
    case S::Cities:
        return { text("name", 100), integer("cep"), text("id", 255, true) };
    case S::Categories:
        return { text("id", 100, true), text("name", 45), text("restaurant_id", 100),
            integer("order_index") };
    case S::PesOwner:
        return { text("name", 45), text("phone", 45), text("email", 100), memo("password"),
            integer("active"), memo("device_token"), text("id", 255, true) };
    case S::PesRestaurante:
        return { text("name", 45), text("address", 255), text("phone", 45), integer("cep"),
            memo("image"), text("city_id", 255), real("delivery_fee"), memo("description"),
            integer("enabled"), text("owner_id", 255), text("id", 100, true),
            integer("delivery_credit_card"), integer("online_payment") };
    case S::PesCategorias:
        return { text("name", 45), text("restaurant_id", 100), integer("order_index"),
            text("id", 100, true) };
    case S::PesProdutos:
        return { text("name", 40), text("description", 150), real("price"), real("price_start"),
            text("img", 255), text("category_id", 255), integer("enabled"), text("code", 255),
            integer("promocao"), real("promocao_price"), text("restaurant_id", 255),
            text("id", 255, true) };
    case S::Variacoes:
    case S::PesVariacoes:
        return variationFields();
    case S::VariationItem:
    case S::PesVariationItem:
        return variationItemFields();
    case S::Pedidos:
    case S::Historico:
        return orderFields();
    case S::PesBairros:
        return { text("name", 45), text("city_id", 255), text("id", 100, true) };
    case S::PesOwners:
        return { text("name", 45), text("email", 100), memo("password"), integer("active"),
            text("phone", 45), memo("device_token"), integer("type"), text("id", 255, true),
            text("restaurant_id", 255) };
    case S::Pespartners:
        return { text("name", 45), text("email", 100), text("phone", 255), text("city_id", 255),
            text("password", 255), text("id", 255, true) };
    case S::Txt:
        return { text("ID", 50), text("ORDEM_ID", 50), memo("TX32"), memo("TX48") };
    case S::BairrosX:
        return { text("id", 100, true), text("neighborhood_id", 100), text("name", 45),
            text("restaurant_id", 100), real("delivery_fee"), real("delivery_fee2_from"),
            real("delivery_fee2") };
    case S::Extrato:
        return { date("Data"), integer("qnt"), money("Total"), money("Cupons"), money("DINHEIRO"),
            money("CARTAO") };
    case S::Total:
    case S::Comissao:
        return totalFields();
    case S::TComissao:
        return { money("Total") };
    case S::Sorteio:
        return { text("nome", 20), text("fone", 150), text("pedido", 150), text("restaurante", 150),
            text("data", 150), text("bairro", 150), text("cidade", 150), text("idpedido", 150) };
    }
    // A value that no case names gets an empty field list.
    return {};
}

} // namespace

TDM::TDM(Connector *connector, QObject *parent)
    : QObject(parent)
    , m_connector(connector)
{
    setObjectName(QStringLiteral("DM"));
}

TDM::~TDM()
{
    if (DM == this)
        DM = nullptr;
}

QString TDM::nameOf(Set set)
{
    // The array is indexed by int(set), so its order must follow the declaration order of Set.
    static const char *const names[SetCount] = { "qrRestaurant", "qrTimeWindow", "qrCities",
        "qrCategories", "qrPesOwner", "qrPesRestaurante", "qrPesCategorias", "qrPesProdutos",
        "qrVariacoes", "qrPesVariacoes", "qrVariationItem", "qrPesVariationItem", "qrPedidos",
        "qrHistorico", "qrPesBairros", "qrPesOwners", "qrPespartners", "qrTxt", "qrBairrosX",
        "qrExtrato", "qrTotal", "qrComissao", "qrTComissao", "qrSorteio" };
    return QString::fromLatin1(names[int(set)]);
}

RecordSet *TDM::create(Set set, QObject *owner)
{
    // The RecordSet is parented to owner, which frees it; the index choices below apply only to
    // the sets they name.
    auto *rs = new RecordSet(nameOf(set), fieldsOf(set), owner);
    if (set == Set::VariationItem)
        rs->setIndexFieldNames(QStringLiteral("name")); // always listed by name
    // The Extrato index is declared before open and selected after it.
    if (set == Set::Extrato)
        rs->addIndex(QStringLiteral("idxData"), QStringLiteral("Data"));
    rs->open();
    if (set == Set::Extrato)
        rs->setIndexName(QStringLiteral("idxData")); // always by day
    return rs;
}

bool TDM::BuscarDados(const QString &label, RecordSet *target, const QString &sql)
{
    // Fetch lives outside the inner scope so it survives the transfer; the busy guard ends first,
    // so the cursor is restored before finish shows any message.
    Fetch fetch(target);
    {
        BusyCursor busy(cursorOcupado);
        QString error;
        if (!m_connector) {
            Prompts::instance().message(tr("O serviço de dados não está configurado."));
            return false;
        }
        const auto receive
            = [&fetch](const char *data, std::size_t size) { return fetch.feed(data, size); };
        // A transport failure shows the connector's message and stops here, so pieces already fed
        // never reach the target.
        if (!m_connector->postStreaming(label, sql, receive, &error)) {
            Prompts::instance().message(error);
            return false;
        }
    }
    return fetch.finish(m_connector, target);
}

bool TDM::TratarResposta(const AnswerBuffer &answer, RecordSet *target)
{
    // in pieces as the network hands them over, so only a piece is ever copied
    constexpr std::size_t piece = 64 * 1024;
    Fetch fetch(target);
    // The same Fetch decodes a stored answer exactly as a live fetch would, 64 KiB at a time; a
    // false from any piece stops early.
    for (std::size_t at = 0; at < answer.size(); at += piece) {
        if (!fetch.feed(answer.data() + at, std::min(piece, answer.size() - at)))
            return false;
    }
    return fetch.finish(m_connector, target);
}

bool TDM::GravarDados(const QString &message, const QString &sql, const RecordSet *context)
{
    AnswerBuffer answer;
    {
        BusyCursor busy(cursorOcupado);
        QString error;
        if (!m_connector) {
            Prompts::instance().message(tr("O serviço de dados não está configurado."));
            return false;
        }
        // Writes always go out under the label "mivo", whatever the message text is.
        if (!m_connector->post(QStringLiteral("mivo"), sql, answer, &error)) {
            Prompts::instance().message(error);
            return false;
        }
    }
    AnswerChecks checks;
    // Unlike a fetch, only the marker is checked; a blank answer or the word error still counts as
    // success.
    checks.feed(std::string_view(answer.data(), answer.size()));
    if (checks.holdsMarker()) {
        showRefusal(checks.firstPiece(), context ? &context->fields() : nullptr);
        return false;
    }
    // Only a message with visible text is shown, and only when the hook is set.
    const QString shown = SC().TrimBelow(message);
    if (!shown.isEmpty() && mostrarAguarde)
        mostrarAguarde(shown);
    return true;
}

bool TDM::Converter(const QString &row, RecordSet *rs)
{
    if (!rs)
        return false;
    QString piece = SC().TrimBelow(row);
    // An empty JSON array is a valid row list with nothing in it, so the call returns true without
    // appending.
    if (piece == QLatin1String("[]"))
        return true;
    // the first and last pieces of a split answer keep "[{" and "}]"
    if (piece.startsWith(QLatin1Char('[')))
        piece.remove(0, 1);
    if (piece.startsWith(QLatin1Char('{')))
        piece.remove(0, 1);
    if (piece.endsWith(QLatin1Char(']')))
        piece.chop(1);
    if (piece.endsWith(QLatin1Char('}')))
        piece.chop(1);
    // For "[{"id":"1"" the trims leave ""id":"1"" and this rebuilds {"id":"1"}.
    const QByteArray json = QByteArray("{") + piece.toUtf8() + '}';
    AnswerBuffer buffer(json.constData(), std::size_t(json.size()));
    detail::Storage one(rs->fields());
    QString error;
    // Exactly one decoded row is accepted; zero or several fail, and rs is not touched.
    if (!detail::decodeRows(buffer.data(), buffer.size(), rs->fields(), one, &error, false)
        || one.rowCount() != 1)
        return false;
    return rs->appendFrom(one, 0);
}

QString TDM::DecodificarEscapes(const QString &text)
{
    // The letters the connector escapes, from the table both ends share.
    QString out = text;
    for (const char16_t letter : jsonescape::kAccentedLetters) {
        const QString code
            = QStringLiteral("\\u00%1").arg(unsigned(letter), 2, 16, QLatin1Char('0'));
        out = SC().ReplaceAll(code, QString(QChar(letter)), out);
    }
    return SC().ReplaceAll(QStringLiteral("\\/"), QStringLiteral("/"), out);
}

qint64 TDM::DataParaUnix(double dateTime)
{
    // nearbyint rounds halves to even under the default rounding mode
    const double days = std::nearbyint(dateTime - 25569.0);
    return qint64(days) * 86400 + 10799;
}

double TDM::UnixParaData(qint64 unixSeconds)
{
    // Not the exact inverse of DataParaUnix: 97199 maps back to 25570 minus 1/86400, while 97200
    // gives exactly 25570.
    return double(unixSeconds - 10800) / 86400.0 + 25569.0;
}

QString TDM::GerarHashSenha(const QString &password)
{
    const Settings &s = settings();
    // Nested as MD5Hex(MD5Hex(salt1 + MD5Hex(password) + salt2) + salt3), so the same password
    // gives another hash whenever any salt in settings changes.
    return MD5Hex(MD5Hex(s.salt1() + MD5Hex(password) + s.salt2()) + s.salt3());
}

void TDM::UpImagem(const QString &path)
{
    // A missing connector and a failed upload give the same short message.
    const bool ok = m_connector && m_connector->uploadPicture(path);
    if (!ok)
        Prompts::instance().message(QStringLiteral("Errou"));
}

} // namespace mivo
