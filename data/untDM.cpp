#include "untDM.h"

#include "answerbuffer.h"
#include "helpers.h"
#include "prompts.h"
#include "recordstorage.h"
#include "rowdecoder.h"
#include "settings.h"
#include "stringcollection.h"
#include "untConecta.h"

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

bool holdsMarker(std::string_view answer)
{
    const char *marker = TfrmConecta::errorMarker();
    return ::memmem(answer.data(), answer.size(), marker, std::strlen(marker)) != nullptr;
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    return s;
}

// The answer's first row text: up to the first "},{", trimmed, as 8-bit text.
QString firstPiece(std::string_view answer)
{
    const void *sep = ::memmem(answer.data(), answer.size(), "},{", 3);
    const std::size_t at = sep ? std::size_t(static_cast<const char *>(sep) - answer.data())
                               : std::string_view::npos;
    const std::string_view piece = trimmed(answer.substr(0, at));
    return QString::fromLatin1(piece.data(), qsizetype(piece.size()));
}

class BusyCursor final
{
public:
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

} // namespace

TDM::TDM(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("DM"));
    qrRestaurant = make(QStringLiteral("qrRestaurant"),
        { text("id", 100, true), text("name", 45), text("address", 255), memo("image"),
            integer("cep"), text("city_id", 255), real("delivery_fee"), memo("description"),
            integer("enabled"), text("owner_id", 255), text("phone", 45), integer("online_payment"),
            integer("delivery_credit_card"), real("min_order"), integer("soon"), integer("is_new"),
            date("closed"), text("delivery_time", 5), integer("closed_by_mivo"),
            text("notify_sms", 40) });
    qrTimeWindow = make(QStringLiteral("qrTimeWindow"),
        { text("id", 255, true), text("restaurant_id", 255), time("mon_open"), time("mon_close"),
            time("tue_open"), time("tue_close"), time("wed_open"), time("wed_close"),
            time("thu_open"), time("thu_close"), time("fri_open"), time("fri_close"),
            time("sat_open"), time("sat_close"), time("sun_open"), time("sun_close") });
    qrCities = make(
        QStringLiteral("qrCities"), { text("name", 100), integer("cep"), text("id", 255, true) });
    qrCategories = make(QStringLiteral("qrCategories"),
        { text("id", 100, true), text("name", 45), text("restaurant_id", 100),
            integer("order_index") });
    qrPesOwner = make(QStringLiteral("qrPesOwner"),
        { text("name", 45), text("phone", 45), text("email", 100), memo("password"),
            integer("active"), memo("device_token"), text("id", 255, true) });
    qrPesRestaurante = make(QStringLiteral("qrPesRestaurante"),
        { text("name", 45), text("address", 255), text("phone", 45), integer("cep"), memo("image"),
            text("city_id", 255), real("delivery_fee"), memo("description"), integer("enabled"),
            text("owner_id", 255), text("id", 100, true), integer("delivery_credit_card"),
            integer("online_payment") });
    qrPesCategorias = make(QStringLiteral("qrPesCategorias"),
        { text("name", 45), text("restaurant_id", 100), integer("order_index"),
            text("id", 100, true) });
    qrPesProdutos = make(QStringLiteral("qrPesProdutos"),
        { text("name", 40), text("description", 150), real("price"), real("price_start"),
            text("img", 255), text("category_id", 255), integer("enabled"), text("code", 255),
            integer("promocao"), real("promocao_price"), text("restaurant_id", 255),
            text("id", 255, true) });
    qrVariacoes = make(QStringLiteral("qrVariacoes"), variationFields());
    qrPesVariacoes = make(QStringLiteral("qrPesVariacoes"), variationFields());
    qrVariationItem = make(QStringLiteral("qrVariationItem"), variationItemFields());
    qrVariationItem->setIndexFieldNames(QStringLiteral("name")); // always listed by name
    qrPesVariationItem = make(QStringLiteral("qrPesVariationItem"), variationItemFields());
    qrPedidos = make(QStringLiteral("qrPedidos"), orderFields());
    qrHistorico = make(QStringLiteral("qrHistorico"), orderFields());
    qrPesBairros = make(QStringLiteral("qrPesBairros"),
        { text("name", 45), text("city_id", 255), text("id", 100, true) });
    qrPesOwners = make(QStringLiteral("qrPesOwners"),
        { text("name", 45), text("email", 100), memo("password"), integer("active"),
            text("phone", 45), memo("device_token"), integer("type"), text("id", 255, true),
            text("restaurant_id", 255) });
    qrPespartners = make(QStringLiteral("qrPespartners"),
        { text("name", 45), text("email", 100), text("phone", 255), text("city_id", 255),
            text("password", 255), text("id", 255, true) });
    qrTxt = make(QStringLiteral("qrTxt"),
        { text("ID", 50), text("ORDEM_ID", 50), memo("TX32"), memo("TX48") });
    qrBairrosX = make(QStringLiteral("qrBairrosX"),
        { text("id", 100, true), text("neighborhood_id", 100), text("name", 45),
            text("restaurant_id", 100), real("delivery_fee"), real("delivery_fee2_from"),
            real("delivery_fee2") });
    qrExtrato = make(QStringLiteral("qrExtrato"),
        { date("Data"), integer("qnt"), money("Total"), money("Cupons"), money("DINHEIRO"),
            money("CARTAO") });
    qrExtrato->addIndex(QStringLiteral("idxData"), QStringLiteral("Data"));
    qrExtrato->setIndexName(QStringLiteral("idxData")); // always by day
    qrTotal = make(QStringLiteral("qrTotal"), totalFields());
    qrComissao = make(QStringLiteral("qrComissao"), totalFields());
    qrTComissao = make(QStringLiteral("qrTComissao"), { money("Total") });
    qrSorteio = make(QStringLiteral("qrSorteio"),
        { text("nome", 20), text("fone", 150), text("pedido", 150), text("restaurante", 150),
            text("data", 150), text("bairro", 150), text("cidade", 150), text("idpedido", 150) });
}

TDM::~TDM()
{
    if (DM == this)
        DM = nullptr;
}

RecordSet *TDM::make(const QString &name, const QList<FieldDef> &fields)
{
    auto *rs = new RecordSet(name, fields, this);
    rs->open();
    return rs;
}

QList<RecordSet *> TDM::recordSets() const
{
    return { qrRestaurant, qrTimeWindow, qrCities, qrCategories, qrPesOwner, qrPesRestaurante,
        qrPesCategorias, qrPesProdutos, qrVariacoes, qrPesVariacoes, qrVariationItem,
        qrPesVariationItem, qrPedidos, qrHistorico, qrPesBairros, qrPesOwners, qrPespartners, qrTxt,
        qrBairrosX, qrExtrato, qrTotal, qrComissao, qrTComissao, qrSorteio };
}

TfrmConecta *TDM::conecta()
{
    if (!frmConecta)
        frmConecta = new TfrmConecta(this);
    return frmConecta;
}

bool TDM::BuscarDados(const QString &label, RecordSet *target, const QString &sql)
{
    AnswerBuffer answer;
    {
        BusyCursor busy(cursorOcupado);
        if (!conecta()->enviar(label, sql, answer)) {
            Prompts::instance().message(conecta()->lastError());
            return false;
        }
    }
    return TratarResposta(answer, target);
}

bool TDM::TratarResposta(const AnswerBuffer &answer, RecordSet *target)
{
    const std::string_view whole(answer.data(), answer.size());
    if (trimmed(whole).empty()) {
        Prompts::instance().message(tr("O serviço de dados não enviou resposta."));
        return false;
    }
    const QString first = firstPiece(whole);
    if (holdsMarker(whole)) {
        Prompts::instance().message(
            first.isEmpty() ? tr("O serviço de dados informou um erro.") : first);
        return false;
    }
    if (SC().ContainsWord(QStringLiteral("error"), first)) {
        conecta()->addToErrorLog(first);
        return false;
    }
    if (!target)
        return false;
    auto rows = std::make_unique<detail::Storage>(target->fields());
    QString error;
    if (!detail::decodeRows(answer.data(), answer.size(), target->fields(), *rows, &error)) {
        Prompts::instance().message(error);
        return false;
    }
    target->adoptRows(std::move(rows));
    return true;
}

bool TDM::GravarDados(const QString &message, const QString &sql)
{
    AnswerBuffer answer;
    {
        BusyCursor busy(cursorOcupado);
        if (!conecta()->enviar(QStringLiteral("mivo"), sql, answer)) {
            Prompts::instance().message(conecta()->lastError());
            return false;
        }
    }
    const std::string_view whole(answer.data(), answer.size());
    if (holdsMarker(whole)) {
        const QString first = firstPiece(whole);
        Prompts::instance().message(
            first.isEmpty() ? tr("O serviço de dados informou um erro.") : first);
        return false;
    }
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
    const QByteArray json = QByteArray("{") + piece.toUtf8() + '}';
    AnswerBuffer buffer(json.constData(), std::size_t(json.size()));
    detail::Storage one(rs->fields());
    QString error;
    if (!detail::decodeRows(buffer.data(), buffer.size(), rs->fields(), one, &error, false)
        || one.rowCount() != 1)
        return false;
    return rs->appendFrom(one, 0);
}

QString TDM::DecodificarEscapes(const QString &text)
{
    static const char *const codes[] = { "e1", "e0", "e2", "e3", "e4", "c1", "c0", "c2", "c3", "c4",
        "e9", "e8", "ea", "eb", "c9", "c8", "ca", "cb", "ed", "ec", "ee", "ef", "cd", "cc", "ce",
        "cf", "f3", "f2", "f4", "f5", "f6", "d3", "d2", "d4", "d5", "d6", "fa", "f9", "fb", "fc",
        "da", "d9", "dc", "e7", "c7", "f1", "d1", "e5", "c5" };
    QString out = text;
    for (const char *code : codes) {
        const QChar letter(ushort(QByteArray(code).toUShort(nullptr, 16)));
        out = SC().ReplaceAll(QStringLiteral("\\u00") + QLatin1String(code), QString(letter), out);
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
    return double(unixSeconds - 10800) / 86400.0 + 25569.0;
}

QString TDM::GerarHashSenha(const QString &password)
{
    const Settings &s = settings();
    return MD5Hex(MD5Hex(s.salt1() + MD5Hex(password) + s.salt2()) + s.salt3());
}

void TDM::UpImagem(const QString &path)
{
    const bool ok = enviarImagem && enviarImagem(path);
    if (!ok)
        Prompts::instance().message(QStringLiteral("Errou"));
}

} // namespace mivo
