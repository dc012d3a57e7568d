/*
 * Keeps the product form's variation grids in step with the server and runs the actions on them.
 * m_grupos holds the shown product's groups and m_itens the items of one group. That group is
 * recorded in m_grupoDosItens, so the item grid is refetched only when the current group changes.
 * The dialogs receive these same record sets. Deletes hit the server first and only then drop the
 * local row. Cloning copies another product's groups and items through a CatalogBatch, undoes the
 * run on cancel or failure, and then reloads the target.
 */
#include "variationpanel.h"

#include "catalogbatch.h"
#include "untVariacoes.h"
#include "untVariacoesDet.h"
#include "variationlist.h"

#include "cadastrobase.h"
#include "datagrid.h"

#include "helpers.h"
#include "prompts.h"
#include "recordset.h"
#include "recordsetmodel.h"
#include "untDM.h"

#include <QAbstractButton>

using mivo::QuotedSQL;

namespace
{

// These are the table names handed to the batch along with the ids each clone statement creates.
const QString Grupos = QStringLiteral("variation");
const QString Itens = QStringLiteral("variation_item");
// Rows per insert statement of the clone.
constexpr int ItensPorInsert = 100;

QString sqlItensDoGrupo(const QString &grupo)
{
    return QStringLiteral("select * from variation_item where variation_id = ") + QuotedSQL(grupo);
}

// A copied text column: a null stays null.
QString textoOuNull(const mivo::RecordSet *rs, const QString &campo)
{
    // Only the description is copied this way. The name always goes through asString and
    // QuotedSQL.
    return rs->isNull(campo) ? QStringLiteral("null") : QuotedSQL(rs->asString(campo));
}

} // namespace

VariationPanel::VariationPanel(TfrmCadastro *form, const Widgets &widgets, mivo::RecordSet *grupos,
    mivo::RecordSet *itens, const Product &product)
    : QObject(form)
    , m_form(form)
    , m_w(widgets)
    , m_grupos(grupos)
    , m_itens(itens)
    , m_product(product)
{
    // The five query sets created here serve only the panel's searches, the check before a delete,
    // and the clone. They never feed the grids.
    m_itensDoGrupo = mivo::TDM::create(mivo::TDM::Set::PesVariationItem, this);
    m_itensDoGrupo->setObjectName(QStringLiteral("qrItensDoGrupo"));
    m_restaurantes = mivo::TDM::create(mivo::TDM::Set::PesRestaurante, this);
    m_produtos = mivo::TDM::create(mivo::TDM::Set::PesProdutos, this);
    m_produtos->setObjectName(QStringLiteral("qrPesProdutosVariacoes"));
    m_pesGrupos = mivo::TDM::create(mivo::TDM::Set::PesVariacoes, this);
    m_pesItens = mivo::TDM::create(mivo::TDM::Set::PesVariationItem, this);

    auto *modeloGrupos = new mivo::RecordSetModel(m_grupos, this);
    // Each column is given as field, title, width and display format, and only the price has a
    // format.
    modeloGrupos->setColumns({ { QStringLiteral("name"), QStringLiteral("Descrição"), 125, {} },
        { QStringLiteral("order_index"), QStringLiteral("Ordem"), 35, {} },
        { QStringLiteral("min"), QStringLiteral("Mín"), 30, {} },
        { QStringLiteral("max"), QStringLiteral("Max"), 30, {} } });
    m_w.grupos->setModel(modeloGrupos);
    auto *modeloItens = new mivo::RecordSetModel(m_itens, this);
    modeloItens->setColumns({ { QStringLiteral("name"), QStringLiteral("Nome"), 118, {} },
        { QStringLiteral("price"), QStringLiteral("Preço"), 69, QStringLiteral("R$ #,##0.00") },
        { QStringLiteral("enabled"), QStringLiteral("Ativo"), 32, {} } });
    m_w.itens->setModel(modeloItens);

    connect(m_w.btNovoV, &QAbstractButton::clicked, this, &VariationPanel::btNovoVClick);
    connect(m_w.btAlterarV, &QAbstractButton::clicked, this, &VariationPanel::btAlterarVClick);
    connect(m_w.SpeedButton6, &QAbstractButton::clicked, this, &VariationPanel::SpeedButton6Click);
    connect(m_w.SpeedButton3, &QAbstractButton::clicked, this, &VariationPanel::SpeedButton3Click);
    connect(m_w.SpeedButton4, &QAbstractButton::clicked, this, &VariationPanel::SpeedButton4Click);
    connect(m_w.SpeedButton5, &QAbstractButton::clicked, this, &VariationPanel::SpeedButton5Click);
    connect(m_w.edtClonarVaricoes, &QAbstractButton::clicked, this,
        &VariationPanel::edtClonarVaricoesClick);
    connect(m_w.grupos, &DataGrid::clicked, this, &VariationPanel::DBGrid1CellClick);
    // A double click stands for the button, and only while it is enabled.
    connect(m_w.grupos, &DataGrid::linhaDuploClique, this, [this] {
        if (m_w.btAlterarV->isEnabled())
            btAlterarVClick();
    });
    connect(m_w.itens, &DataGrid::linhaDuploClique, this, [this] {
        if (m_w.SpeedButton4->isEnabled())
            SpeedButton4Click();
    });
}

void VariationPanel::esvaziar()
{
    m_grupos->emptyDataSet();
    m_itens->emptyDataSet();
    // Clearing the recorded group makes the next seguirGrupoAtual fetch again, even for the same
    // group id.
    m_grupoDosItens.clear();
}

void VariationPanel::carregar(const QString &productId)
{
    if (!mivo::DM)
        return;
    mivo::DM->BuscarDados(QString(), m_grupos,
        QStringLiteral("select * from variation where product_id = ") + QuotedSQL(productId));
    // With no groups, the items are fetched for an empty group id.
    const QString primeira
        = m_grupos->recordCount() > 0 ? m_grupos->asString(QStringLiteral("ID")) : QString();
    buscarItens(primeira);
}

void VariationPanel::buscarItens(const QString &grupo)
{
    // A failed fetch leaves the grid as it was, with the group it belongs to.
    if (mivo::DM && mivo::DM->BuscarDados(QString(), m_itens, sqlItensDoGrupo(grupo)))
        m_grupoDosItens = grupo;
}

void VariationPanel::seguirGrupoAtual()
{
    // After a group dialog the current group row may differ from the one whose items are shown,
    // and only such a difference costs a fetch.
    const QString atual
        = m_grupos->recordCount() > 0 ? m_grupos->asString(QStringLiteral("id")) : QString();
    if (atual != m_grupoDosItens)
        buscarItens(atual);
}

void VariationPanel::aviso(const QString &texto)
{
    // When mostrarAguarde is not set, the text is not shown at all.
    if (mivo::DM && mivo::DM->mostrarAguarde)
        mivo::DM->mostrarAguarde(texto);
}

// ---- the dialogs

void VariationPanel::btNovoVClick()
{
    const QString produto = m_product.id();
    // An empty id means no product is shown, so no group can be created for it.
    if (!m_w.btNovoV->isEnabled() || produto.isEmpty())
        return;
    VariationDialog::executar(
        new TfrmVariacoes(m_form, m_grupos, QStringLiteral("NOVO"), produto, m_product.name()));
}

void VariationPanel::btAlterarVClick()
{
    if (!m_w.btAlterarV->isEnabled() || m_grupos->recordCount() == 0)
        return;
    VariationDialog::executar(new TfrmVariacoes(
        m_form, m_grupos, QStringLiteral("ALTERAR"), m_product.id(), m_product.name()));
    // This runs only after the dialog has closed, because executar blocks until then.
    seguirGrupoAtual();
}

void VariationPanel::SpeedButton3Click()
{
    if (!m_w.SpeedButton3->isEnabled() || m_grupos->recordCount() == 0)
        return;
    // The item list must belong to the current group before the dialog opens, because a new item
    // is appended to m_itens under that group.
    seguirGrupoAtual();
    VariationDialog::executar(new TfrmVariacoesDet(m_form, m_itens, QStringLiteral("NOVO"),
        m_grupos->asString(QStringLiteral("id")), m_product.name()));
}

void VariationPanel::SpeedButton4Click()
{
    if (!m_w.SpeedButton4->isEnabled() || m_itens->recordCount() == 0)
        return;
    // The item's own group: a new item typed next in the same dialog goes there too.
    VariationDialog::executar(new TfrmVariacoesDet(m_form, m_itens, QStringLiteral("ALTERAR"),
        m_itens->asString(QStringLiteral("variation_id")), m_product.name()));
}

void VariationPanel::DBGrid1CellClick()
{
    // Fetches on every click, even on the group already shown, which also refreshes that group's
    // items.
    if (m_grupos->recordCount() > 0)
        buscarItens(m_grupos->asString(QStringLiteral("id")));
}

// ---- deletes

void VariationPanel::SpeedButton6Click()
{
    if (!m_w.SpeedButton6->isEnabled() || m_grupos->recordCount() == 0 || !mivo::DM)
        return;
    const QString id = m_grupos->asString(QStringLiteral("id"));
    // The group's own items as the server holds them: the item grid may show another group.
    if (!mivo::DM->BuscarDados(QString(), m_itensDoGrupo, sqlItensDoGrupo(id)))
        return;
    const QString naoPode = QStringLiteral("Não pode excluir uma variação que possui itens");
    // Any item on the server blocks the delete. A refused server delete shows the same text, and a
    // failed item fetch above ends the action with no message.
    if (m_itensDoGrupo->recordCount() > 0) {
        aviso(naoPode);
        return;
    }
    if (!mivo::DM->GravarDados(QStringLiteral("Excluído sucesso"),
            QStringLiteral("delete from variation where id = ") + QuotedSQL(id))) {
        aviso(naoPode);
        return;
    }
    // The local row goes only after the server delete succeeded, and only if it can still be
    // found.
    if (m_grupos->locate(QStringLiteral("id"), id))
        m_grupos->remove();
}

void VariationPanel::SpeedButton5Click()
{
    if (!m_w.SpeedButton5->isEnabled() || m_itens->recordCount() == 0 || !mivo::DM)
        return;
    const QString id = m_itens->asString(QStringLiteral("id"));
    // The server row is deleted first, and the grid loses the row only on success.
    if (mivo::DM->GravarDados(QStringLiteral("Excluído sucesso"),
            QStringLiteral("delete from variation_item where id = ") + QuotedSQL(id))) {
        if (m_itens->locate(QStringLiteral("id"), id))
            m_itens->remove();
    } else {
        aviso(QStringLiteral("Não foi possivel excluir o item"));
    }
}

// ---- cloning

void VariationPanel::edtClonarVaricoesClick()
{
    if (!m_w.edtClonarVaricoes->isEnabled())
        return;
    // Copies made for no product would belong to nothing.
    const QString destino = m_product.id();
    // An id that is blank or only spaces counts as no product.
    if (destino.trimmed().isEmpty()) {
        mivo::Prompts::instance().message(
            QStringLiteral("Localize o produto que vai receber as variações antes de clonar."));
        return;
    }
    QString restaurante;
    // Esc in the restaurant search, or a chosen row without an ID, falls back to the shown
    // product's restaurant.
    if (m_form->pesquisar(QStringLiteral(" Restaurante (ESC para usar o atual)"),
            QStringLiteral("select * from restaurant"), m_restaurantes))
        restaurante = m_restaurantes->asString(QStringLiteral("ID"));
    if (restaurante.isEmpty())
        restaurante = m_product.restaurantId();
    // A source product must be picked. A left search or an empty result ends here with nothing
    // copied.
    if (!m_form->pesquisar(QStringLiteral(" Produtos"),
            QStringLiteral("select * from products where restaurant_id = ")
                + QuotedSQL(restaurante),
            m_produtos)
        || m_produtos->recordCount() == 0)
        return;
    clonar(m_produtos->asString(QStringLiteral("id")), destino);
}

void VariationPanel::clonar(const QString &source, const QString &target)
{
    if (!mivo::DM)
        return;
    // The source groups are read behind the wait message, and a failed read stops the clone before
    // the batch exists.
    const bool leu = TfrmCadastro::comAguarde(QStringLiteral("Aguarde..."), [&] {
        return mivo::DM->BuscarDados(QString(), m_pesGrupos,
            QStringLiteral("Select * from variation where product_id = ") + QuotedSQL(source));
    });
    if (!leu) {
        mivo::Prompts::instance().message(
            QStringLiteral("Clonagem interrompida: nenhuma variação foi copiada."));
        return;
    }
    const int total = m_pesGrupos->recordCount();
    mivo::CatalogBatch lote(m_form, QStringLiteral("Clonar variações"), total);
    const QString sep = QStringLiteral(", ");
    bool cancelado = false;
    bool falhou = false;
    m_pesGrupos->first();
    // The cursor advances with the counter in the loop header, so each pass reads group number
    // feitos. A break leaves the cursor on the group that stopped the run.
    for (int feitos = 0; feitos < total; ++feitos, m_pesGrupos->next()) {
        const QString nome = m_pesGrupos->asString(QStringLiteral("name"));
        // Progress counts from 1 here and names the group, for example "2 de 5" for the second
        // group.
        if (!lote.step(feitos,
                QStringLiteral("Aguarde! Clonando variações... %1 de %2\n%3")
                    .arg(feitos + 1)
                    .arg(total)
                    .arg(nome))) {
            cancelado = true;
            break;
        }
        // The copy gets a new id, and its items below are inserted under this id, not the
        // source's.
        const QString grupo = mivo::NovoID();
        const QString sqlGrupo = QStringLiteral("insert into variation (id, product_id, name, "
                                                "order_index, min, max, greater) values (")
            + QuotedSQL(grupo) + sep + QuotedSQL(target) + sep + QuotedSQL(nome) + sep
            + QuotedSQL(m_pesGrupos->asString(QStringLiteral("order_index"))) + sep
            + QuotedSQL(m_pesGrupos->asString(QStringLiteral("min"))) + sep
            + QuotedSQL(m_pesGrupos->asString(QStringLiteral("max"))) + sep
            + QString::number(m_pesGrupos->asInteger(QStringLiteral("greater")))
            + QStringLiteral(");");
        // The group is stored before its items are read. A failed read of the source items is
        // treated as a failed run, like a failed store, and reaches the undo below.
        if (!lote.store(sqlGrupo, Grupos, { grupo })
            || !mivo::DM->BuscarDados(QString(), m_pesItens,
                sqlItensDoGrupo(m_pesGrupos->asString(QStringLiteral("id"))))) {
            falhou = true;
            break;
        }
        // The group's items, every column, in statements of up to ItensPorInsert rows.
        m_pesItens->first();
        // For 250 items the chunks start at 0, 100 and 200 and hold 100, 100 and 50 rows. The item
        // cursor advances in the inner loop and carries on from one chunk to the next.
        const int nItens = m_pesItens->recordCount();
        // A group with no items skips this loop and stores nothing more.
        for (int i = 0; i < nItens && !falhou; i += ItensPorInsert) {
            QStringList ids;
            QString sql = QStringLiteral("insert into variation_item (id, variation_id, name, "
                                         "description, price, free, enabled) values ");
            for (int j = i; j < nItens && j < i + ItensPorInsert; ++j, m_pesItens->next()) {
                const QString id = mivo::NovoID();
                ids << id;
                if (j > i)
                    sql += sep;
                // The item's own columns are copied as they are, with free and enabled written as
                // numbers.
                sql += QLatin1Char('(') + QuotedSQL(id) + sep + QuotedSQL(grupo) + sep
                    + QuotedSQL(m_pesItens->asString(QStringLiteral("name"))) + sep
                    + textoOuNull(m_pesItens, QStringLiteral("description")) + sep
                    + mivo::formatarValor(m_pesItens->asFloat(QStringLiteral("price"))) + sep
                    + QString::number(m_pesItens->asInteger(QStringLiteral("free"))) + sep
                    + QString::number(m_pesItens->asInteger(QStringLiteral("enabled")))
                    + QLatin1Char(')');
            }
            // A failed store ends this chunk loop and, through the check below, the group loop
            // too.
            falhou = !lote.store(sql + QLatin1Char(';'), Itens, ids);
        }
        if (falhou)
            break;
    }
    lote.finish();
    // The result of undo picks between "nothing copied" and a request to check the product's
    // groups.
    if (cancelado || falhou) {
        const bool desfeito = lote.undo();
        QString texto = cancelado ? QStringLiteral("Clonagem cancelada.")
                                  : QStringLiteral("A clonagem falhou.");
        texto += desfeito
            ? QStringLiteral(" Nenhuma variação foi copiada.")
            : QStringLiteral(" Não foi possível desfazer: confira as variações do produto.");
        mivo::Prompts::instance().message(texto);
    } else {
        // Prices are copied unchanged from the source product.
        aviso(QStringLiteral("Concluído! Lembre de alterar os preços"));
    }
    // The shown product's groups as the server now holds them.
    carregar(target);
}
