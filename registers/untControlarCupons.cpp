/*
 * The promotion coupons, on the extended maintenance base. Searches go to its own qrPes, and a
 * restaurant lookup fills a separate name recordset. The active and once flags live in two ints
 * that the checkboxes mirror. CamposObrigatorios runs the date, empty and zero checks. sqlIncluir
 * and sqlAlterar share valores for the columns after description and code. A 300 ms timer shows
 * the focused field's hint in the status bar.
 */
#include "untControlarCupons.h"
#include "ui_untControlarCupons.h"

#include "numberedit.h"
#include "uppercase.h"

#include "helpers.h"
#include "prompts.h"
#include "recordset.h"
#include "untDM.h"

#include <QKeyEvent>
#include <QTimer>

using mivo::QuotedSQL;

namespace
{

constexpr int tagData = 9; // the masked date field: editable although above 1

// Clicking a box flips its flag: 0 or less becomes 1, anything else 0.
int virarFlag(int flag)
{
    // For example, -1 and 0 give 1, while 1 and 2 give 0.
    return flag <= 0 ? 1 : 0;
}

// The last valid day's text ("31/12/2019") as a day count; false when it is no date.
bool lerData(const QString &texto, double *dias)
{
    return mivo::br::parseDateTime(texto, dias);
}

} // namespace

TfrmControlarCupons::TfrmControlarCupons(QWidget *parent)
    : TfrmCadastro(parent)
    , ui(std::make_unique<Ui::TfrmControlarCupons>())
{
    ui->setupUi(this);

    // The window's own search target; the decoder turns expiration into a date text.
    using mivo::FieldKind;
    // Each field gives its name, kind and, for text, its length.
    m_qrPes = new mivo::RecordSet(QStringLiteral("qrPes"),
        // The lookup shows the fields in this order: the code and description first.
        { { QStringLiteral("code"), FieldKind::Text, 40 },
            { QStringLiteral("description"), FieldKind::Text, 255 },
            { QStringLiteral("limit"), FieldKind::Integer },
            { QStringLiteral("price"), FieldKind::Float },
            { QStringLiteral("expiration"), FieldKind::Text, 30 },
            { QStringLiteral("once"), FieldKind::Integer },
            { QStringLiteral("restaurant_id"), FieldKind::Text, 255 },
            { QStringLiteral("enabled"), FieldKind::Integer },
            { QStringLiteral("id"), FieldKind::Text, 255 } },
        this);
    // Opened empty, so the search base has fields to fill before any search has run.
    m_qrPes->open();

    Config config;
    config.variante = Variante::Estendida;
    config.rotuloPesquisa = QStringLiteral(" Cupons MIVO");
    config.sqlPesquisa
        = [] { return QStringLiteral("select *from promocode order by description"); };
    config.destinoPesquisa = m_qrPes;
    // An empty order keeps the rows in the order the SQL returned them.
    config.ordemPesquisa = QString(); // as fetched: already by description
    config.edtID = ui->edtID;
    config.campoFoco = ui->edtDescricao;
    config.msgIncluir = QStringLiteral("Novo cupom incluído com sucesso");
    config.msgAlterar = QStringLiteral("Alterado com sucesso");
    config.enterComoTab = true;
    iniciarCadastro(config);

    // Restaurants of every city; once chosen, only a cancel takes the choice away.
    CampoPesquisa restaurante;
    restaurante.campo = ui->edtRestaurante;
    restaurante.botao = ui->btPesquisaRestaurante;
    restaurante.rotulo = QStringLiteral(" Restaurantes ");
    restaurante.sql = [] { return QStringLiteral("select * from restaurant"); };
    restaurante.destino = mivo::TDM::create(mivo::TDM::Set::PesOwner, this);
    // The lookup fills `destino`, while m_nomeRestaurante serves only to show the name behind a
    // stored id.
    m_nomeRestaurante = mivo::TDM::create(mivo::TDM::Set::PesRestaurante, this);
    adicionarPesquisa(restaurante);

    // The box's own toggle is overridden by the flipped flag, so a stored 2 turns into 0, not 1.
    connect(ui->cbAtivo, &QCheckBox::clicked, this, [this] {
        m_ativo = virarFlag(m_ativo);
        ui->cbAtivo->setChecked(m_ativo > 0);
    });
    connect(ui->cbOnce, &QCheckBox::clicked, this, [this] {
        m_umPorUsuario = virarFlag(m_umPorUsuario);
        ui->cbOnce->setChecked(m_umPorUsuario > 0);
    });
    // Codes are typed by customers in capitals.
    connect(ui->edtCupom, &QLineEdit::textEdited, this,
        [this](const QString &texto) { mivo::upperCaseWhileTyping(ui->edtCupom, texto); });

    // Runs as long as the window exists, not only while editing.
    m_tmStatus = new QTimer(this);
    m_tmStatus->setObjectName(QStringLiteral("tmStatus"));
    m_tmStatus->setInterval(300);
    connect(m_tmStatus, &QTimer::timeout, this, &TfrmControlarCupons::tmStatusTimer);
    m_tmStatus->start();
}

TfrmControlarCupons::~TfrmControlarCupons() = default;

bool TfrmControlarCupons::alternavel(const QWidget *controle, int tag) const
{
    // Masked fields with tag below 2 switch with the mode, and so does the date field (tag 9).
    if (ehMascara(controle))
        return tag < 2 || tag == tagData;
    if (ehEditSimples(controle) && tag < 0)
        return false; // the restaurant is chosen with the lookup, never typed
    return tag < 2;
}

// The checks run in this order: empty simple edits, then masked fields (empty or bad date), then
// every empty number, then every zero number. The first failure shows its message and stops.
bool TfrmControlarCupons::CamposObrigatorios()
{
    const QList<QWidget *> campos = camposEmOrdem();
    auto recusar = [](QWidget *controle, const QString &motivo) {
        mivo::Prompts::instance().message(motivo + hint(controle));
        // Focus moves only to a control that can take it.
        if (controle->isVisible() && controle->isEnabled()
            && controle->focusPolicy() != Qt::NoFocus)
            controle->setFocus(Qt::OtherFocusReason);
        return false;
    };
    const QString obrigatorio = QStringLiteral("Campo obtigatório: ");

    for (QWidget *w : campos)
        if (ehEditSimples(w) && tag(w) > 0 && static_cast<QLineEdit *>(w)->text().isEmpty())
            return recusar(w, obrigatorio);
    for (QWidget *w : campos) {
        if (!ehMascara(w) || tag(w) <= 0)
            continue;
        const QString texto = textoMascara(static_cast<QLineEdit *>(w));
        if (texto.isEmpty())
            return recusar(w, obrigatorio);
        double dias = 0;
        if (tag(w) == tagData && !lerData(texto, &dias))
            return recusar(w, QStringLiteral("Não é uma data válida: "));
    }
    QList<NumberEdit *> numeros;
    for (QWidget *w : campos)
        if (ehNumerico(w) && tag(w) > 0)
            numeros << static_cast<NumberEdit *>(w);
    // All empty numbers are reported before any zero, even when the zero field comes first.
    for (NumberEdit *n : std::as_const(numeros))
        if (n->vazio())
            return recusar(n, obrigatorio);
    for (NumberEdit *n : std::as_const(numeros))
        if (n->valor() == 0)
            return recusar(n, QStringLiteral("Não pode ser zero: "));
    return true;
}

bool TfrmControlarCupons::FormKeyDown(QKeyEvent *event)
{
    // Shift is allowed; Alt, Ctrl or Meta with F3 go to the base.
    const bool semModificador
        = !(event->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier));
    if (event->key() == Qt::Key_F3 && semModificador && !ui->btPesquisar->isEnabled()) {
        // In edit mode with the lookup disabled, F3 is not handled and does not reach the base
        // handler.
        if (!ui->btPesquisaRestaurante->isEnabled())
            return false;
        ui->btPesquisaRestaurante->click();
        return true;
    }
    return TfrmCadastro::FormKeyDown(event);
}

void TfrmControlarCupons::copiarRegistro(mivo::RecordSet *registro)
{
    ui->edtID->setText(registro->asString(QStringLiteral("id")));
    ui->edtDescricao->setText(registro->asString(QStringLiteral("description")));
    ui->edtCupom->setText(registro->asString(QStringLiteral("code")));
    setTextoMascara(ui->edtValidade, registro->asString(QStringLiteral("expiration")));
    // A null price or limit leaves that field as it is.
    if (!registro->isNull(QStringLiteral("price")))
        ui->edtPreco->setValor(registro->asFloat(QStringLiteral("price")));
    if (!registro->isNull(QStringLiteral("limit")))
        ui->edQuant->setValor(double(registro->asInteger(QStringLiteral("limit"))));

    // The flags keep the stored values (a 2 stays 2) until their box is clicked.
    m_ativo = int(registro->asInteger(QStringLiteral("enabled")));
    ui->cbAtivo->setChecked(m_ativo > 0);
    m_umPorUsuario = int(registro->asInteger(QStringLiteral("once")));
    ui->cbOnce->setChecked(m_umPorUsuario > 0);

    mostrarEscolhido(ui->edtRestaurante, registro->asString(QStringLiteral("restaurant_id")),
        QStringLiteral("select * from restaurant where id = "), m_nomeRestaurante);
}

void TfrmControlarCupons::aposNovo()
{
    // A new coupon starts active and once per customer.
    m_ativo = 1;
    m_umPorUsuario = 1;
    ui->cbAtivo->setChecked(true);
    ui->cbOnce->setChecked(true);
    ui->edtDescricao->setFocus();
}

void TfrmControlarCupons::aposVoltarNavegacao()
{
    ui->edtDescricao->setFocus();
}

QStringList TfrmControlarCupons::valores() const
{
    // CamposObrigatorios has checked the date; the day's 23:59:00 gives 23:59:59 local time.
    double dias = 0;
    // The boolean result is ignored, because the date has already been checked.
    lerData(textoMascara(ui->edtValidade) + QStringLiteral(" 23:59:00"), &dias);
    // The quantity is truncated to an integer, for example 3.0 gives "3".
    return { QString::number(qint64(ui->edQuant->valor())),
        mivo::formatarValor(ui->edtPreco->valor()), QString::number(mivo::TDM::DataParaUnix(dias)),
        QString::number(m_umPorUsuario), QuotedSQL(idEscolhido(ui->edtRestaurante)),
        QString::number(m_ativo) };
}

QString TfrmControlarCupons::sqlIncluir()
{
    // The id, description and code come before valores, in the insert's column order.
    QStringList v { QuotedSQL(ui->edtID->text()), QuotedSQL(ui->edtDescricao->text()),
        QuotedSQL(ui->edtCupom->text()) };
    v << valores();
    return sqlFormatado(QStringLiteral("insert into promocode (id, description, code, `limit`, "
                                       "price, expiration, once, restaurant_id, enabled) values "
                                       "(%s, %s, %s, %s, %s, %s, %s, %s, %s );"),
        v);
}

QString TfrmControlarCupons::sqlAlterar()
{
    QStringList v { QuotedSQL(ui->edtDescricao->text()), QuotedSQL(ui->edtCupom->text()) };
    // The id goes last, to fill the where clause.
    v << valores() << QuotedSQL(ui->edtID->text());
    return sqlFormatado(QStringLiteral("update promocode set description = %s, code = %s, "
                                       "`limit` = %s, price = %s, expiration = %s, once = %s, "
                                       "restaurant_id = %s, enabled = %s where id = %s;"),
        v);
}

void TfrmControlarCupons::tmStatusTimer()
{
    // With no focused widget, the status bar is cleared.
    const QWidget *foco = focusWidget();
    ui->StatusBar1->showMessage(foco ? hint(foco) : QString());
}
