/*
 * Edits one item of a variation group and stores typed lists of items in bulk. copiarRegistro
 * fills the fields from the current row of the shared item list, and sqlIncluir or sqlAlterar give
 * the statement for a new or changed item. aposGravar then patches that same list, so the panel's
 * grid shows the store without a refetch. Bulk entry checks every typed line with readList first,
 * then sends the rows through a CatalogBatch in statements of LinhasPorInsert rows.
 */
#include "untVariacoesDet.h"
#include "ui_untVariacoesDet.h"

#include "catalogbatch.h"
#include "untLista.h"

#include "numberedit.h"

#include "helpers.h"
#include "prompts.h"
#include "recordset.h"
#include "untDM.h"

using mivo::QuotedSQL;

namespace
{
// Rows per insert statement: a long list still shows its progress and stays well inside
// the request size limit.
constexpr int LinhasPorInsert = 50;
const QString Tabela = QStringLiteral("variation_item");
} // namespace

TfrmVariacoesDet::TfrmVariacoesDet(QWidget *parent, mivo::RecordSet *itens, const QString &pedido,
    const QString &idGrupo, const QString &nomeProduto)
    : VariationDialog(parent, pedido, idGrupo)
    , ui(std::make_unique<Ui::TfrmVariacoesDet>())
    , m_itens(itens)
{
    ui->setupUi(this);
    // The product name is appended to the caption as designed, so the designed text must end where
    // the name should start.
    ui->Panel1->setText(ui->Panel1->text() + nomeProduto);

    // The base receives its variant, id field, focus field and messages in one Config. ligarFlag
    // must come after iniciarCadastro, as its declaration requires.
    Config config;
    config.variante = Variante::Estendida;
    config.edtID = ui->edtID;
    config.campoFoco = ui->edtNome;
    config.msgIncluir = QStringLiteral("Nova variação incluída com sucesso");
    config.msgAlterar = QStringLiteral("Variação alerada com sucesso");
    iniciarCadastro(config);
    ligarFlag(ui->cbMaior);
    connect(
        ui->SpeedButton7, &QAbstractButton::clicked, this, &TfrmVariacoesDet::SpeedButton7Click);
}

TfrmVariacoesDet::~TfrmVariacoesDet() = default;

void TfrmVariacoesDet::aposNovo()
{
    ui->edtPreco->setValor(0);
    // A new item starts priced 0 and active. The box and m_flag are set together because the box's
    // click handler flips the flag instead of reading the box.
    ui->cbMaior->setChecked(true);
    setFlag(1);
    ui->edtNome->setFocus(Qt::OtherFocusReason);
}

void TfrmVariacoesDet::btAlterarClick()
{
    // alterar returns false when the change button is disabled or the item list is empty, so focus
    // moves only when edit mode really began.
    if (alterar(m_itens))
        ui->edtNome->setFocus(Qt::OtherFocusReason);
}

void TfrmVariacoesDet::copiarRegistro(mivo::RecordSet *registro)
{
    ui->edtID->setText(registro->asString(QStringLiteral("id")));
    ui->edtNome->setText(registro->asString(QStringLiteral("name")));
    ui->edtDescricao->setText(registro->asString(QStringLiteral("description")));
    ui->edtPreco->setValor(registro->asFloat(QStringLiteral("price")));
    // A stored enabled of 2 shows checked and sets the flag to 1, and 0 leaves both off. A stored
    // -1 leaves the box unchecked and the flag at -1 until a click turns it into 1.
    const qint64 ativo = registro->asInteger(QStringLiteral("enabled"));
    ui->cbMaior->setChecked(ativo > 0);
    setFlag(ativo > 0 ? 1 : ativo);
}

// The group is the dialog's parent id, and enabled is the flag written as a number.
QString TfrmVariacoesDet::sqlIncluir()
{
    const QString sep = QStringLiteral(", ");
    return QStringLiteral("insert into variation_item (id, variation_id, name, description, "
                          "price, enabled) values (")
        + QuotedSQL(ui->edtID->text()) + sep + QuotedSQL(idPai()) + sep
        + QuotedSQL(ui->edtNome->text()) + sep + QuotedSQL(ui->edtDescricao->text()) + sep
        + mivo::formatarValor(ui->edtPreco->valor()) + sep + QString::number(flag())
        + QStringLiteral(");");
}

// Matched by id only, so a change never moves the item to another group.
QString TfrmVariacoesDet::sqlAlterar()
{
    return QStringLiteral("update variation_item set name = ") + QuotedSQL(ui->edtNome->text())
        + QStringLiteral(", description = ") + QuotedSQL(ui->edtDescricao->text())
        + QStringLiteral(", price = ") + mivo::formatarValor(ui->edtPreco->valor())
        + QStringLiteral(",enabled = ") + QString::number(flag()) + QStringLiteral(" where id = ")
        + QuotedSQL(ui->edtID->text());
}

void TfrmVariacoesDet::aposGravar(bool incluiu)
{
    // In edit mode a row no longer in the list is left unpatched, and the grid keeps its old
    // values until the next fetch.
    if (!linhaParaGravar(m_itens, incluiu, ui->edtID->text(), QStringLiteral("variation_id")))
        return;
    m_itens->setAsString(QStringLiteral("name"), ui->edtNome->text());
    m_itens->setAsString(QStringLiteral("description"), ui->edtDescricao->text());
    m_itens->setAsFloat(QStringLiteral("price"), ui->edtPreco->valor());
    m_itens->setAsInteger(QStringLiteral("enabled"), flag());
    m_itens->post();
}

// ---- bulk entry

void TfrmVariacoesDet::SpeedButton7Click()
{
    if (!ui->SpeedButton7->isEnabled())
        return;
    TfrmLista *lista = TfrmLista::instancia();
    if (lista->exec() != QDialog::Accepted)
        return;
    // A final line break adds no line, so a text ending in Enter gives no extra item.
    const QStringList linhas = mivo::memoLines(lista->texto());
    if (linhas.isEmpty())
        return;
    const mivo::ListOptions opcoes = lista->opcoes();
    QList<mivo::ListItem> itens;
    QString erro;
    // Every line is read before anything is stored: a bad line stores nothing.
    if (!mivo::readList(linhas, opcoes, &itens, &erro)) {
        mivo::Prompts::instance().message(erro);
        return;
    }
    cadastrarLista(itens, opcoes);
}

void TfrmVariacoesDet::cadastrarLista(
    const QList<mivo::ListItem> &itens, const mivo::ListOptions &opcoes)
{
    const int total = int(itens.size());
    mivo::CatalogBatch lote(this, QStringLiteral("Cadastro em lista"), total);
    bool cancelado = false;
    bool falhou = false;
    // For 120 items the loop runs at feitos 0, 50 and 100, and stores 50, 50 and then the last 20
    // rows, because mid clips the final slice.
    for (int feitos = 0; feitos < total; feitos += LinhasPorInsert) {
        // Progress is shown before each statement, so it counts the rows already stored, starting
        // at "0 de 120". A false step is treated as the operator's cancel.
        if (!lote.step(feitos,
                QStringLiteral("Aguarde! Cadastrando variações... %1 de %2")
                    .arg(feitos)
                    .arg(total))) {
            cancelado = true;
            break;
        }
        QStringList ids;
        const QString sql
            = mivo::sqlInsertItems(idPai(), itens.mid(feitos, LinhasPorInsert), opcoes, &ids);
        if (!lote.store(sql, Tabela, ids)) {
            falhou = true;
            break;
        }
    }
    lote.finish();
    if (cancelado || falhou) {
        // The result of undo picks the second sentence: either nothing was kept, or the operator
        // must check the group's items.
        const bool desfeito = lote.undo();
        QString texto = cancelado ? QStringLiteral("Cadastro em lista cancelado.")
                                  : QStringLiteral("O cadastro em lista falhou.");
        texto += desfeito
            ? QStringLiteral(" Nenhum item foi gravado.")
            : QStringLiteral(" Não foi possível desfazer: confira os itens do grupo.");
        mivo::Prompts::instance().message(texto);
    }
    // The group's items as the server now holds them.
    if (mivo::DM)
        mivo::DM->BuscarDados(QString(), m_itens,
            QStringLiteral("select * from variation_item where variation_id = ")
                + QuotedSQL(idPai()));
}
