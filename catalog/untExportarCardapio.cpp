/*
 * Builds a plain-text listing of one restaurant's menu and saves it as a file. Button1Click picks
 * the restaurant through a search dialog into m_idRestaurante. Button2Click walks the categories,
 * then each category's products, each product's variations and each variation's items, fetching
 * every level with its own query and appending lines to m_linhas. m_linhas both fills the memo and
 * is what btSalvarClick writes. Each level's record set is reused and refetched whenever its
 * parent row moves on.
 */
#include "untExportarCardapio.h"
#include "ui_untExportarCardapio.h"

#include "catalogbatch.h"

#include "untPesquisa.h"
#include "windowregistry.h"

#include "helpers.h"
#include "prompts.h"
#include "recordset.h"
#include "session.h"
#include "untDM.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

using mivo::QuotedSQL;

namespace
{

// Separator and indent strings shared by the listing levels: five spaces for products, ten for
// variations and fifteen for items.
const QString Igual42 = QString(42, QLatin1Char('='));
const QString Cinco = QString(5, QLatin1Char(' '));
const QString Dez = QString(10, QLatin1Char(' '));
const QString Quinze = QString(15, QLatin1Char(' '));

// A value as the listing writes it: texts as stored, numbers with a decimal comma in
// their shortest form, null as nothing.
QString v(const mivo::RecordSet *rs, const char *campo)
{
    return rs->asString(QString::fromLatin1(campo));
}

} // namespace

TfrmExportarCardapio::TfrmExportarCardapio(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TfrmExportarCardapio>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::Window);
    ui->mmTXT->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_pesRestaurante = mivo::TDM::create(mivo::TDM::Set::PesRestaurante, this);
    m_categorias = mivo::TDM::create(mivo::TDM::Set::Categories, this);
    m_produtos = mivo::TDM::create(mivo::TDM::Set::PesProdutos, this);
    m_produtos->setObjectName(QStringLiteral("qrProducts"));
    m_variacoes = mivo::TDM::create(mivo::TDM::Set::Variacoes, this);
    m_itens = mivo::TDM::create(mivo::TDM::Set::VariationItem, this);
    // The server's order ("order by name") is the listing's.
    m_itens->setIndexFieldNames(QString());
    connect(ui->Button1, &QAbstractButton::clicked, this, &TfrmExportarCardapio::Button1Click);
    connect(ui->Button2, &QAbstractButton::clicked, this, &TfrmExportarCardapio::Button2Click);
    connect(ui->btSalvar, &QAbstractButton::clicked, this, &TfrmExportarCardapio::btSalvarClick);
}

TfrmExportarCardapio::~TfrmExportarCardapio() = default;

TfrmExportarCardapio *TfrmExportarCardapio::abrir()
{
    // Keeps a single window at a time. QPointer turns null once the window is deleted, so the next
    // call builds a new one and centres it on the primary screen. Otherwise the existing window is
    // only shown and raised.
    static QPointer<TfrmExportarCardapio> janela;
    if (!janela) {
        janela = new TfrmExportarCardapio(mivo::windows().mainWindow());
        if (QScreen *tela = QGuiApplication::primaryScreen()) {
            QRect area = janela->frameGeometry();
            area.moveCenter(tela->availableGeometry().center());
            janela->move(area.topLeft());
        }
    }
    janela->show();
    janela->raise();
    janela->activateWindow();
    return janela;
}

void TfrmExportarCardapio::Button1Click()
{
    m_pesRestaurante->setIndexFieldNames(QStringLiteral("name"));
    TfrmPesquisa pesquisa(this);
    pesquisa.Rotulo = QStringLiteral(" Restaurante");
    pesquisa.TextoSQL = QStringLiteral("select * from restaurant where city_id = ")
        + QuotedSQL(mivo::session().cityId());
    pesquisa.Destino = m_pesRestaurante;
    // A cancelled search or an empty result clears the choice, so Button2Click refuses to run
    // until a restaurant is picked again.
    if (pesquisa.exec() == QDialog::Accepted && m_pesRestaurante->recordCount() > 0) {
        ui->Label1->setText(m_pesRestaurante->asString(QStringLiteral("name")));
        m_idRestaurante = m_pesRestaurante->asString(QStringLiteral("ID"));
    } else {
        ui->Label1->clear();
        m_idRestaurante.clear();
    }
}

// A failed fetch empties the set instead of keeping the previous parent's rows, so no product
// lists another product's variations. first() puts the cursor where the callers' counting loops
// expect it.
void TfrmExportarCardapio::buscar(mivo::RecordSet *rs, const QString &sql)
{
    if (!mivo::DM || !mivo::DM->BuscarDados(QString(), rs, sql))
        rs->emptyDataSet();
    rs->first();
}

void TfrmExportarCardapio::Button2Click()
{
    if (m_idRestaurante.trimmed().isEmpty()) {
        mivo::Prompts::instance().message(
            QStringLiteral("Escolha o restaurante antes de continuar"));
        return;
    }
    // A cancelled run below clears m_linhas again, so btSalvarClick then refuses to save a partial
    // listing.
    m_linhas.clear();
    ui->mmTXT->clear();
    buscar(m_categorias,
        QStringLiteral("select * from categories where restaurant_id = ")
            + QuotedSQL(m_idRestaurante) + QStringLiteral(" order by order_index"));

    m_linhas << QStringLiteral("CATEGORIAS") << Igual42;
    const int total = m_categorias->recordCount();
    // The summary pass leaves the cursor at the end, and first() rewinds it for the detail pass.
    // Both loops count to recordCount rather than testing for end of data.
    for (int r = 0; r < total; ++r, m_categorias->next())
        m_linhas << v(m_categorias, "name") + QLatin1Char('|') + v(m_categorias, "order_index");
    m_linhas << Igual42 << QString();

    mivo::CatalogBatch progresso(this, QStringLiteral("Mivo - Exportar Cardápio"), total);
    m_categorias->first();
    for (int r = 0; r < total; ++r, m_categorias->next()) {
        const QString nome = v(m_categorias, "name");
        // A false from step abandons the export: the lines are discarded, and the memo, cleared
        // above, stays empty.
        if (!progresso.step(r,
                QStringLiteral("Aguarde! Extraindo cardápio... %1 de %2\n%3")
                    .arg(r + 1)
                    .arg(total)
                    .arg(nome))) {
            progresso.finish();
            m_linhas.clear();
            mivo::Prompts::instance().message(QStringLiteral("Exportação cancelada."));
            return;
        }
        m_linhas << QStringLiteral("CATEGORIA: ") + nome << Igual42;
        // listarProdutos refetches only m_produtos and leaves m_categorias's cursor where it is,
        // so next() in the loop header moves on to the following category.
        listarProdutos(v(m_categorias, "id"));
        m_linhas << QStringLiteral("==================== FIM DA CATEGIRIA ====================")
                 << QString();
    }
    progresso.finish();
    m_linhas << QString(59, QLatin1Char('='))
             << QStringLiteral("                     FIM DO CARDAPIO")
             << QString(60, QLatin1Char('=')) << QString();
    ui->mmTXT->setPlainText(m_linhas.join(QLatin1Char('\n')));
}

void TfrmExportarCardapio::listarProdutos(const QString &categoria)
{
    buscar(m_produtos,
        QStringLiteral("select * from products where category_id = ") + QuotedSQL(categoria));
    for (int p = 0; p < m_produtos->recordCount(); ++p, m_produtos->next()) {
        m_linhas << Cinco + QStringLiteral("PRODUTO: ") + v(m_produtos, "name") + QLatin1Char('|')
                + v(m_produtos, "description") + QLatin1Char('|') + v(m_produtos, "price")
                + QLatin1Char('|') + v(m_produtos, "enabled") + QLatin1Char('|')
                + v(m_produtos, "promocao") + QLatin1Char('|') + v(m_produtos, "promocao_price")
                + QStringLiteral("| Imagem: ") + v(m_produtos, "img");
        // The product's variations and their items are listed directly under its line, before the
        // product's end marker.
        listarVariacoes(v(m_produtos, "id"));
        m_linhas << Cinco + QStringLiteral("------------------ FIM DO PRODUTO ------------------")
                 << QString();
    }
}

void TfrmExportarCardapio::listarVariacoes(const QString &produto)
{
    const QString hifens46 = QString(46, QLatin1Char('-'));
    buscar(m_variacoes,
        QStringLiteral("select * from variation where product_id = ") + QuotedSQL(produto)
            + QStringLiteral("order by order_index"));
    for (int g = 0; g < m_variacoes->recordCount(); ++g, m_variacoes->next()) {
        m_linhas << Cinco + hifens46
                 << Dez + QStringLiteral("VARIACAO: ") + v(m_variacoes, "name")
                + QStringLiteral(" | Ordem: ") + v(m_variacoes, "order_index")
                + QStringLiteral(" | Min: ") + v(m_variacoes, "min") + QStringLiteral(" | Max: ")
                + v(m_variacoes, "max") + QStringLiteral(" | Preço Maior: ")
                + v(m_variacoes, "greater")
                 << Dez + hifens46 << Quinze + QStringLiteral("ITENS DA VARIACAO")
                 << Quinze + QString(41, QLatin1Char('-'));
        // Items are fetched once per variation, inside the variation loop, so each variation's
        // items follow its header in the server's order.
        buscar(m_itens,
            QStringLiteral("select * from variation_item where variation_id = ")
                + QuotedSQL(v(m_variacoes, "id")) + QStringLiteral("order by name"));
        for (int i = 0; i < m_itens->recordCount(); ++i, m_itens->next())
            m_linhas << Quinze + v(m_itens, "name") + QLatin1Char(';') + v(m_itens, "description")
                    + QLatin1Char(';') + v(m_itens, "price");
    }
}

void TfrmExportarCardapio::btSalvarClick()
{
    if (m_linhas.isEmpty()) {
        mivo::Prompts::instance().message(QStringLiteral("Exporte o cardápio antes de salvar."));
        return;
    }
    QString arquivo = mivo::Prompts::instance().saveFileName(
        QStringLiteral("Salvar como..."), QStringLiteral("Texto (*.txt)"));
    if (arquivo.isEmpty())
        return;
    // A name without an extension gets ".txt", so "menu" saves as "menu.txt"; a name with any
    // other suffix is kept as typed.
    if (QFileInfo(arquivo).suffix().isEmpty())
        arquivo += QStringLiteral(".txt");
    QFile saida(arquivo);
    QByteArray texto;
    // Every line, the last included, is UTF-8 encoded and followed by '\n'. An open failure, a
    // short write or a failed flush reports QFile's error text, and a successful save shows no
    // message.
    for (const QString &linha : std::as_const(m_linhas))
        texto += linha.toUtf8() + '\n';
    if (!saida.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || saida.write(texto) != texto.size() || !saida.flush()) {
        mivo::Prompts::instance().message(QStringLiteral("Não foi possível gravar ") + arquivo
            + QStringLiteral(": ") + saida.errorString());
        return;
    }
}
