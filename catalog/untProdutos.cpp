/*
 * Runs the product form of the session's restaurant on top of the register base. Live and deleted
 * searches fill their own record sets, the chosen row is copied into the fields, and its category
 * and variation groups are loaded. The base stores the insert or update SQL built here. After a
 * store, a picture kept in the local folder is uploaded, and the picture name at show time decides
 * whether an update needs that upload. The delete button's caption carries whether the shown
 * product is live or deleted, and a restaurant change in the session cancels any edit and empties
 * the form.
 */
#include "untProdutos.h"
#include "ui_untProdutos.h"

#include "variationpanel.h"

#include "imagetransfer.h"
#include "untEdtarIMG.h"
#include "untPesquisaImagens.h"

#include "numberedit.h"

#include "helpers.h"
#include "prompts.h"
#include "recordset.h"
#include "session.h"
#include "untDM.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QPixmap>
#include <QStyle>
#include <QToolButton>

using mivo::QuotedSQL;

namespace
{

// These captions are also the state SpeedButton9Click tests: it compares the caption with Excluir
// to choose between deleting and restoring.
const QString Excluir = QStringLiteral("Excluir");
const QString Restaurar = QStringLiteral("Restaurar");

// A flag ticked by a click: 1 when it was 0 or less, else 0.
qint64 alternarFlag(qint64 flag)
{
    // Example: a stored enabled of 2 shows ticked and one click gives 0; a stored -1 shows
    // unticked and a click gives 1. The stores write these integers, not the checkbox state.
    return flag <= 0 ? 1 : 0;
}

} // namespace

TfrmProdutos::TfrmProdutos(QWidget *parent)
    : TfrmCadastro(parent)
    , ui(std::make_unique<Ui::TfrmProdutos>())
{
    ui->setupUi(this);

    // Each search fills its own rows, so a later search never changes the shown product.
    m_produtos = mivo::TDM::create(mivo::TDM::Set::PesProdutos, this);
    m_deletados = mivo::TDM::create(mivo::TDM::Set::PesProdutos, this);
    m_deletados->setObjectName(QStringLiteral("qrPesProdutosDeletados"));
    m_clonar = mivo::TDM::create(mivo::TDM::Set::PesProdutos, this);
    m_clonar->setObjectName(QStringLiteral("qrPesProdutosClonar"));
    m_categorias = mivo::TDM::create(mivo::TDM::Set::PesCategorias, this);
    m_variacoes = mivo::TDM::create(mivo::TDM::Set::Variacoes, this);
    m_itens = mivo::TDM::create(mivo::TDM::Set::VariationItem, this);
    m_itens->setIndexFieldNames(QStringLiteral("name"));

    Config config;
    config.variante = Variante::Estendida;
    config.rotuloPesquisa = QStringLiteral(" Produtos");
    // A lambda, so each search reads m_restaurantId as it is at that moment, after any change made
    // by seguirRestaurante.
    config.sqlPesquisa = [this] {
        return QStringLiteral("select * from products where restaurant_id = ")
            + QuotedSQL(m_restaurantId) + QStringLiteral(" and deleted_at is null");
    };
    config.destinoPesquisa = m_produtos;
    config.edtID = ui->edtID;
    config.campoFoco = ui->edtNome;
    config.msgIncluir = QStringLiteral("Novo Produto incluído com sucesso");
    config.msgAlterar = QStringLiteral("Alterado com sucesso");
    config.enterComoTab = true;
    iniciarCadastro(config);

    CampoPesquisa categoria;
    categoria.campo = ui->edtCategoria;
    categoria.botao = ui->SpeedButton2;
    categoria.rotulo = QStringLiteral(" Caategorias");
    // The same late reading of m_restaurantId means the categories offered are those of the
    // restaurant the header names.
    categoria.sql = [this] {
        return QStringLiteral("select * from categories where restaurant_id = ")
            + QuotedSQL(m_restaurantId);
    };
    categoria.destino = m_categorias;
    categoria.campoId = QStringLiteral("ID");
    adicionarPesquisa(categoria);

    // The picture button's menu offers the editor and a ready file from disk; a plain click on the
    // button opens the editor too.
    auto *menu = new QMenu(ui->SpeedButton1);
    menu->setObjectName(QStringLiteral("PopupMenu1"));
    QAction *editor = menu->addAction(QStringLiteral("Ediar imagens..."));
    editor->setObjectName(QStringLiteral("Ediarimagens1"));
    menu->addSeparator();
    QAction *prontas = menu->addAction(QStringLiteral("Imagens prontas..."));
    prontas->setObjectName(QStringLiteral("Imagensprontas1"));
    ui->SpeedButton1->setMenu(menu);
    connect(editor, &QAction::triggered, this, &TfrmProdutos::Ediarimagens1Click);
    connect(prontas, &QAction::triggered, this, &TfrmProdutos::SpeedButton1Click);
    connect(ui->SpeedButton1, &QAbstractButton::clicked, this, &TfrmProdutos::Ediarimagens1Click);

    connect(ui->SpeedButton8, &QAbstractButton::clicked, this, &TfrmProdutos::SpeedButton8Click);
    connect(ui->SpeedButton9, &QAbstractButton::clicked, this, &TfrmProdutos::SpeedButton9Click);
    connect(ui->SpeedButton7, &QAbstractButton::clicked, this, &TfrmProdutos::SpeedButton7Click);
    connect(ui->SpeedButton10, &QAbstractButton::clicked, this, &TfrmProdutos::SpeedButton10Click);
    // The click toggles the stored integer instead of reading the box, so an unclicked value such
    // as 2 is stored back unchanged.
    connect(ui->cbAtivo, &QCheckBox::clicked, this, [this] { m_ativo = alternarFlag(m_ativo); });
    connect(ui->cbPromocao, &QCheckBox::clicked, this,
        [this] { m_promocao = alternarFlag(m_promocao); });
    // Double clicks on either panel reach eventFilter, which turns them into the typed picture
    // name.
    ui->Panel7->installEventFilter(this);
    ui->Panel9->installEventFilter(this);

    ui->SpeedButton6->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    ui->SpeedButton5->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    VariationPanel::Product produto;
    // Only a stored product takes groups: a new one's id names no row until it is saved.
    produto.id
        = [this] { return ModoEdicao() == EditMode::Browse ? ui->edtID->text() : QString(); };
    produto.name = [this] { return ui->edtNome->text(); };
    produto.restaurantId = [this] { return m_restaurantId; };
    // The panel gets the group and item grids and buttons, and reads the product through these
    // lambdas each time, so it follows whatever is on screen.
    m_painel = new VariationPanel(this,
        { ui->DBGrid1, ui->DBGrid2, ui->btNovoV, ui->btAlterarV, ui->SpeedButton6, ui->SpeedButton3,
            ui->SpeedButton4, ui->SpeedButton5, ui->edtClonarVaricoes },
        m_variacoes, m_itens, produto);

    // Hidden until a product is shown or stored, since it acts on the id in edtID.
    ui->SpeedButton9->setVisible(false);
    mostrarVazia();
    // From here on, seguirRestaurante keeps m_restaurantId in step with the session.
    m_restaurantId = mivo::session().restaurantId();
    mostrarRestaurante();
    connect(&mivo::session(), &mivo::Session::restaurantChanged, this,
        &TfrmProdutos::seguirRestaurante);
}

TfrmProdutos::~TfrmProdutos() = default;

// ---- restaurant

void TfrmProdutos::mostrarRestaurante()
{
    ui->Panel1->setText(QStringLiteral("  : : Restaurante: ") + mivo::session().restaurantName());
}

void TfrmProdutos::seguirRestaurante()
{
    // The header is refreshed on every signal; the reset below runs only when the id differs.
    mostrarRestaurante();
    if (mivo::session().restaurantId() == m_restaurantId)
        return;
    // The product on screen belongs to the former restaurant: an edit in progress is
    // dropped and the form starts empty, as it opens.
    if (ModoEdicao() != EditMode::Browse)
        btCancelarClick();
    // Everything tied to the former product goes: the fields, the picture names, the flags back to
    // the new-record defaults, both search results and the groups panel.
    LimparCampos();
    m_restaurantId = mivo::session().restaurantId();
    m_mostrado = nullptr;
    m_img.clear();
    m_imgAnterior.clear();
    m_ativo = 1;
    m_promocao = 0;
    m_produtos->emptyDataSet();
    m_deletados->emptyDataSet();
    m_painel->esvaziar();
    ui->SpeedButton9->setVisible(false);
    mostrarVazia();
}

// ---- showing a product

void TfrmProdutos::btPesquisarClick()
{
    // A direct call while the search button is disabled does nothing.
    if (ui->btPesquisar->isEnabled())
        mostrarProduto(false);
}

void TfrmProdutos::SpeedButton8Click()
{
    if (ui->btPesquisar->isEnabled())
        mostrarProduto(true);
}

void TfrmProdutos::mostrarProduto(bool deletados)
{
    // m_mostrado remembers which record set holds the shown row, since carregarDetalhes reads
    // category_id and id from it.
    mivo::RecordSet *destino = deletados ? m_deletados : m_produtos;
    const QString sql = QStringLiteral("select * from products where restaurant_id = ")
        + QuotedSQL(m_restaurantId)
        + (deletados ? QStringLiteral(" and deleted_at is not null")
                     : QStringLiteral(" and deleted_at is null"));
    // When pesquisar reports false, the form is left exactly as it was.
    if (!pesquisar(QStringLiteral(" Produtos"), sql, destino))
        return;
    // Example: a product found through SpeedButton8 is a deleted one, so it gets Restaurar, and
    // the next click clears its deleted_at.
    ui->SpeedButton9->setText(deletados ? Restaurar : Excluir);
    ui->SpeedButton9->setVisible(true);
    LimparCampos();
    m_mostrado = destino;
    ui->edtID->setText(destino->asString(QStringLiteral("id")));
    ui->edtNome->setText(destino->asString(QStringLiteral("name")));
    ui->edtDescricao->setText(destino->asString(QStringLiteral("description")));
    m_img = destino->asString(QStringLiteral("img"));
    // Both names start equal, so an update that keeps the picture uploads nothing.
    m_imgAnterior = m_img;
    // A deleted product's picture is not downloaded.
    if (deletados)
        mivo::MostrarImagemLocal(m_img, m_imagem);
    else
        mivo::MostrarImagem(m_img, m_imagem);
    mostrarImagem(m_imagem);
    copiarRegistro(destino);
    ui->edtNome->setFocus(Qt::OtherFocusReason);
}

void TfrmProdutos::copiarRegistro(mivo::RecordSet *registro)
{
    ui->edtCOD->setText(registro->asString(QStringLiteral("code")));
    // Each amount on its own: one that cannot be shown (a null) shows 0.
    auto valor = [registro](const char *campo) {
        const QString nome = QString::fromLatin1(campo);
        return registro->isNull(nome) ? 0.0 : registro->asFloat(nome);
    };
    ui->edtPreco->setValor(valor("price"));
    ui->edtPrecoInicial->setValor(valor("price_start"));
    ui->edtPrecoPromo->setValor(valor("promocao_price"));
    m_ativo = registro->asInteger(QStringLiteral("enabled"));
    ui->cbAtivo->setChecked(m_ativo > 0);
    m_promocao = registro->asInteger(QStringLiteral("promocao"));
    ui->cbPromocao->setChecked(m_promocao > 0);
    // mostrarProduto sets m_mostrado before calling here, and carregarDetalhes depends on that.
    carregarDetalhes();
}

void TfrmProdutos::carregarDetalhes()
{
    // The variations always belong to the shown product: a product without a category
    // must not keep the previous product's.
    m_painel->esvaziar();
    // Without a shown row or a data module there is nothing to read, and the panel is already
    // empty.
    if (!m_mostrado || !mivo::DM)
        return;
    const QString categoria = m_mostrado->asString(QStringLiteral("category_id"));
    // A product with no category loads no groups either: this return skips m_painel->carregar.
    if (categoria.trimmed().isEmpty()) {
        ui->edtCategoria->clear();
        setIdEscolhido(ui->edtCategoria, QString());
        return;
    }
    // Passes the id, the lookup SQL prefix and m_categorias to mostrarEscolhido to show the
    // category in edtCategoria.
    mostrarEscolhido(ui->edtCategoria, categoria,
        QStringLiteral("select * from categories where id = "), m_categorias);
    m_painel->carregar(m_mostrado->asString(QStringLiteral("id")));
}

// ---- new, store

void TfrmProdutos::btCancelarClick()
{
    // The mode is read before the base cancel runs, so the check sees the mode at the click, not
    // the one after cancelling.
    const bool inserindo = ModoEdicao() == EditMode::Insert;
    TfrmCadastro::btCancelarClick();
    // The id of a product never stored names no row: left in the field, a later Alterar
    // would update nothing and still report success. Without it, Alterar searches first.
    if (inserindo)
        ui->edtID->clear();
}

void TfrmProdutos::aposNovo()
{
    // Resets what the base form does not know about: the chosen category id, the picture, the
    // amounts, the flags (active, no promotion) and the groups panel.
    setIdEscolhido(ui->edtCategoria, QString());
    m_img.clear();
    mostrarVazia();
    ui->edtPreco->setValor(0);
    ui->edtPrecoInicial->setValor(0);
    ui->edtPrecoPromo->setValor(0);
    ui->cbAtivo->setChecked(true);
    m_ativo = 1;
    ui->cbPromocao->setChecked(false);
    m_promocao = 0;
    m_painel->esvaziar();
    // Until it is stored, the new id names no row to delete or restore.
    ui->SpeedButton9->setVisible(false);
}

QString TfrmProdutos::sqlIncluir()
{
    const QString sep = QStringLiteral(", ");
    // Columns and values go in the same order, so a change to one list needs the same change to
    // the other. Amounts pass through formatarValor and are quoted; the two flags go in as bare
    // integers.
    return QStringLiteral(
               "insert into products (id, restaurant_id, name, description, price, price_start, "
               "img,category_id,enabled,code,promocao,promocao_price ) values (")
        + QuotedSQL(ui->edtID->text()) + sep + QuotedSQL(m_restaurantId) + sep
        + QuotedSQL(ui->edtNome->text()) + sep + QuotedSQL(ui->edtDescricao->text()) + sep
        + QuotedSQL(mivo::formatarValor(ui->edtPreco->valor())) + sep
        + QuotedSQL(mivo::formatarValor(ui->edtPrecoInicial->valor())) + sep + QuotedSQL(m_img)
        + sep + QuotedSQL(idEscolhido(ui->edtCategoria)) + sep + QString::number(m_ativo) + sep
        + QuotedSQL(ui->edtCOD->text()) + sep + QString::number(m_promocao) + sep
        + QuotedSQL(mivo::formatarValor(ui->edtPrecoPromo->valor())) + QStringLiteral(");");
}

QString TfrmProdutos::sqlAlterar()
{
    const QString sep = QStringLiteral(", ");
    // Every column but id and restaurant_id is rewritten. The row is picked by edtID, so that
    // field must hold a stored product's id.
    return QStringLiteral("update products set name = ") + QuotedSQL(ui->edtNome->text()) + sep
        + QStringLiteral("description = ") + QuotedSQL(ui->edtDescricao->text()) + sep
        + QStringLiteral("price = ") + QuotedSQL(mivo::formatarValor(ui->edtPreco->valor())) + sep
        + QStringLiteral("price_start = ")
        + QuotedSQL(mivo::formatarValor(ui->edtPrecoInicial->valor())) + sep
        + QStringLiteral("img = ") + QuotedSQL(m_img) + sep + QStringLiteral("category_id = ")
        + QuotedSQL(idEscolhido(ui->edtCategoria)) + sep + QStringLiteral("enabled = ")
        + QString::number(m_ativo) + sep + QStringLiteral("code = ") + QuotedSQL(ui->edtCOD->text())
        + sep + QStringLiteral("promocao = ") + QString::number(m_promocao) + sep
        + QStringLiteral("promocao_price = ")
        + QuotedSQL(mivo::formatarValor(ui->edtPrecoPromo->valor()))
        + QStringLiteral(" where id = ") + QuotedSQL(ui->edtID->text()) + QStringLiteral(";");
}

void TfrmProdutos::aposGravar(bool incluiu)
{
    // A new product always uploads its local picture; an update uploads only when the picture name
    // differs from the one shown or last stored.
    if (incluiu) {
        enviarImagemLocal();
        ui->SpeedButton9->setText(Excluir);
        ui->SpeedButton9->setVisible(true);
    } else if (m_img != m_imgAnterior) {
        enviarImagemLocal();
    }
    // The stored name becomes the baseline, so a second store without a new picture uploads
    // nothing.
    m_imgAnterior = m_img;
}

void TfrmProdutos::enviarImagemLocal()
{
    const QString caminho = mivo::caminhoImagem(m_img);
    // Skipped when the name gives no local path, the path is not a file, or there is no data
    // module.
    if (!caminho.isEmpty() && QFileInfo(caminho).isFile() && mivo::DM)
        mivo::DM->UpImagem(caminho);
}

// ---- delete and restore

void TfrmProdutos::SpeedButton9Click()
{
    const QString id = ui->edtID->text();
    // Needs a data module and an id; an empty id means no product is shown.
    if (!mivo::DM || id.isEmpty())
        return;
    if (ui->SpeedButton9->text() == Excluir) {
        // Soft delete: deleted_at gets the current local time, so the row leaves the live search
        // and shows up in the deleted one.
        const QString agora
            = QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss "));
        const QString sql
            = sqlFormatado(QStringLiteral("update products set deleted_at = %s where id = %s;"),
                { QuotedSQL(agora), QuotedSQL(id) });
        // The caption tells what the next click does: it flips only when the store worked.
        if (mivo::DM->GravarDados(QStringLiteral("Item excluído"), sql))
            ui->SpeedButton9->setText(Restaurar);
    } else {
        const QString sql
            = sqlFormatado(QStringLiteral("update products set deleted_at = null where id = %s;"),
                { QuotedSQL(id) });
        if (mivo::DM->GravarDados(QStringLiteral("Item restaurado"), sql))
            ui->SpeedButton9->setText(Excluir);
    }
}

// ---- copy

void TfrmProdutos::SpeedButton7Click()
{
    // The copy source is found by part of its name across all restaurants, since the query has no
    // restaurant filter.
    const std::optional<QString> parte
        = mivo::Prompts::instance().input(QStringLiteral("Clonar produto"),
            QStringLiteral("Informe parte do nome do produto a ser clonado"));
    if (!parte || parte->isEmpty())
        return;
    const QString sql = QStringLiteral("select * from products where name like ")
        + QuotedSQL(QLatin1Char('%') + *parte + QLatin1Char('%'));
    // A cancelled or empty search stops before any new record is started.
    if (!pesquisar(QStringLiteral(" Produtos"), sql, m_clonar) || m_clonar->recordCount() == 0)
        return;
    // The new record is started only when New is enabled; otherwise the search result is left
    // unused.
    if (!ui->btNovo->isEnabled())
        return;
    // Only the name, description and picture name come from the copy, set after btNovoClick starts
    // the record. Prices, category and code keep their new-record values, and the flags become
    // active with no promotion.
    btNovoClick();
    ui->edtNome->setText(m_clonar->asString(QStringLiteral("name")));
    ui->edtDescricao->setText(m_clonar->asString(QStringLiteral("description")));
    m_img = m_clonar->asString(QStringLiteral("img"));
    m_promocao = 0;
    m_ativo = 1;
}

// ---- pictures

void TfrmProdutos::Ediarimagens1Click()
{
    // Reached from the menu and from the plain click; the enabled test stops it whenever the
    // picture button is disabled.
    if (!ui->SpeedButton1->isEnabled())
        return;
    TfrmEdtarIMG editor(this);
    if (editor.exec() != QDialog::Accepted)
        return;
    // The edited picture is written to the local folder under a new name first, and only if that
    // works do the names and the shown picture change.
    const QString nome = mivo::nomeImagemEditada();
    if (!mivo::gravarImagemLocal(nome, editor.imagemJpeg())) {
        mivo::Prompts::instance().message(
            QStringLiteral("Não foi possível gravar a imagem em ") + mivo::pastaImagens());
        return;
    }
    // The former name becomes the baseline, so the next update sees a change and uploads the
    // edited file.
    m_imgAnterior = m_img;
    m_img = nome;
    m_imagem = editor.imagem();
    mostrarImagem(m_imagem);
}

void TfrmProdutos::SpeedButton1Click()
{
    const QString arquivo = mivo::Prompts::instance().openFileName(QStringLiteral("Abrir imagem"),
        QStringLiteral("Imagens (*.jpg *.jpeg *.png)"), QDir::currentPath());
    if (arquivo.isEmpty())
        return;
    QFile entrada(arquivo);
    // An unreadable file gives empty bytes, which fail to decode and lead to the message below.
    const QByteArray bytes = entrada.open(QIODevice::ReadOnly) ? entrada.readAll() : QByteArray();
    const QImage imagem = QImage::fromData(bytes);
    if (imagem.isNull()) {
        mivo::Prompts::instance().message(QStringLiteral("Não foi possível abrir ") + arquivo);
        return;
    }
    // The original bytes are saved, not the decoded image, so the file keeps its own format.
    const QString nome = mivo::nomeImagemPronta(arquivo);
    if (!mivo::gravarImagemLocal(nome, bytes)) {
        mivo::Prompts::instance().message(
            QStringLiteral("Não foi possível gravar a imagem em ") + mivo::pastaImagens());
        return;
    }
    m_img = nome;
    m_imagem = imagem;
    mostrarImagem(m_imagem);
}

void TfrmProdutos::SpeedButton10Click()
{
    if (!ui->SpeedButton10->isEnabled())
        return;
    const std::optional<QString> texto = mivo::Prompts::instance().input(
        QStringLiteral("Descrição do produto"), QStringLiteral("Pesquisar imagens"));
    if (!texto || texto->trimmed().isEmpty()) {
        aviso(QStringLiteral("Informe uma descrição"));
        return;
    }
    TfrmPesquisaImg pesquisa(this);
    pesquisa.Assunto = QStringLiteral(" Produtos");
    // The match ignores case because the name is upper-cased on both sides. Example: typing pizza
    // searches upper(name) like '%PIZZA%'.
    pesquisa.TextoSQL = QStringLiteral("select id, name, img from products where upper(name) like ")
        + QuotedSQL(QLatin1Char('%') + texto->toUpper() + QLatin1Char('%'));
    pesquisa.setTextoBusca(*texto);
    // A cancelled dialog, or an accepted one with no rows, leaves the picture as it was.
    if (pesquisa.exec() != QDialog::Accepted || pesquisa.Destino->recordCount() == 0)
        return;
    m_imgAnterior = m_img;
    m_img = pesquisa.Destino->asString(QStringLiteral("img"));
    // The name is taken even when the dialog has no image to show; in that case the empty picture
    // is shown.
    if (pesquisa.imagem().isNull())
        mostrarVazia();
    else {
        m_imagem = pesquisa.imagem();
        mostrarImagem(m_imagem);
    }
}

void TfrmProdutos::Panel7DblClick()
{
    // A picture name can be typed only while inserting or changing.
    if (ModoEdicao() == EditMode::Browse)
        return;
    const std::optional<QString> resposta = mivo::Prompts::instance().input(
        QStringLiteral("Nome da imagem"), QStringLiteral("Imagem"));
    const QString nome = resposta ? resposta->trimmed() : QString();
    if (nome.isEmpty())
        return;
    // The name reaches the server and the local folder as a file name: only plain ones.
    if (!mivo::nomeImagemValido(nome)) {
        mivo::Prompts::instance().message(QStringLiteral("Nome de imagem inválido: ") + nome);
        return;
    }
    m_img = nome;
    // The baseline becomes the stored product's name, so storing uploads only when the typed name
    // differs from it. For a new product the baseline is empty.
    m_imgAnterior = m_mostrado ? m_mostrado->asString(QStringLiteral("img")) : QString();
    mivo::MostrarImagemLocal(m_img, m_imagem);
    mostrarImagem(m_imagem);
}

void TfrmProdutos::mostrarImagem(const QImage &imagem)
{
    m_imagem = imagem;
    // The tool tip always shows the current picture name, even when the image is empty.
    ui->Image1->setToolTip(m_img);
    if (imagem.isNull())
        ui->Image1->clear();
    else
        ui->Image1->setPixmap(QPixmap::fromImage(imagem));
}

void TfrmProdutos::mostrarVazia()
{
    mostrarImagem(mivo::imagemVazia());
}

void TfrmProdutos::aviso(const QString &texto)
{
    // mostrarAguarde is optional: with no handler set, or no data module, the warning is silent.
    if (mivo::DM && mivo::DM->mostrarAguarde)
        mivo::DM->mostrarAguarde(texto);
}

// ---- keys and panels

bool TfrmProdutos::FormKeyDown(QKeyEvent *event)
{
    // Keys held with Alt, Ctrl or Meta go to the base untouched.
    if (event->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier))
        return TfrmCadastro::FormKeyDown(event);
    switch (event->key()) {
    case Qt::Key_F3:
        // F3 opens the category search while it is available, and otherwise the product search.
        // Either way the key is consumed.
        if (ui->SpeedButton2->isEnabled())
            ui->SpeedButton2->click();
        else if (ui->btPesquisar->isEnabled())
            ui->btPesquisar->click();
        return true;
    case Qt::Key_F7:
        // F7 goes straight to loading a picture from a file.
        SpeedButton1Click();
        return true;
    default:
        return TfrmCadastro::FormKeyDown(event);
    }
}

bool TfrmProdutos::eventFilter(QObject *watched, QEvent *event)
{
    // Both panels act as one area: a double click on either is consumed and never reaches the base
    // filter.
    if ((watched == ui->Panel7 || watched == ui->Panel9)
        && event->type() == QEvent::MouseButtonDblClick) {
        Panel7DblClick();
        return true;
    }
    return TfrmCadastro::eventFilter(watched, event);
}
