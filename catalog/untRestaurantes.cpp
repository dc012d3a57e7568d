/*
 * Runs the restaurant register of the session's city. The base loads the city's restaurants into
 * m_lista, which the grid shows through m_modelo, and copies the chosen row into the form. An
 * hours editor and a fee panel act on the restaurant opened by copiarRegistro or created by
 * gravar. gravar overrides the store: it uploads a new picture, writes the row, then creates the
 * hours and fees. After each store the local list is patched instead of reloaded, and it follows
 * the session's city, with reloads held back while a record is being edited.
 */
#include "untRestaurantes.h"
#include "ui_untRestaurantes.h"

#include "restaurantfees.h"
#include "restauranthours.h"

#include "imagetransfer.h"
#include "untEdtarIMG.h"

#include "datagrid.h"
#include "numberedit.h"

#include "helpers.h"
#include "prompts.h"
#include "recordset.h"
#include "recordsetmodel.h"
#include "session.h"
#include "untDM.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QSaveFile>

using mivo::QuotedSQL;

namespace
{

// Shared by the open and save dialogs, so both accept the same picture types.
const QString FiltroImagens = QStringLiteral("Imagens (*.jpg *.jpeg *.png)");

} // namespace

TfrmRestaurantes::TfrmRestaurantes(QWidget *parent)
    : TfrmCadastro(parent)
    , ui(std::make_unique<Ui::TfrmRestaurantes>())
{
    ui->setupUi(this);

    m_lista = mivo::TDM::create(mivo::TDM::Set::Restaurant, this);
    m_cidades = mivo::TDM::create(mivo::TDM::Set::Cities, this);
    m_modelo = new mivo::RecordSetModel(m_lista, this);
    const QString dinheiro = QStringLiteral("R$ #,##0.00");
    // Each column is a field, a caption, a width and an optional display format; only the delivery
    // fee is shown as money.
    m_modelo->setColumns({ { QStringLiteral("name"), QStringLiteral("Nome"), 230, {} },
        { QStringLiteral("address"), QStringLiteral("Endereço"), 320, {} },
        { QStringLiteral("closed"), QStringLiteral("Fechado"), 90, {} },
        { QStringLiteral("delivery_fee"), QStringLiteral("Entrega"), 90, dinheiro },
        { QStringLiteral("enabled"), QStringLiteral("Ativo"), 50, {} },
        { QStringLiteral("phone"), QStringLiteral("Fone"), 120, {} } });
    ui->DBGrid1->setModel(m_modelo);
    // A double-clicked row opens Alterar only while that button is enabled.
    connect(ui->DBGrid1, &DataGrid::linhaDuploClique, this, [this] {
        if (ui->btAlterar->isEnabled())
            btAlterarClick();
    });

    // The panels' buttons follow their own rules, not the register's flip.
    for (QToolButton *b : { ui->btIncluir, ui->btAltHorarios, ui->SpeedButton9, ui->SpeedButton8,
             ui->SpeedButton10, ui->btExcluirTodos, ui->btExcluirBairro, ui->btAdicionarBairro,
             ui->btAdicionarTodos, ui->btAlterarTaxas })
        b->setProperty("alternar", false);

    Config config;
    config.variante = Variante::Estendida;
    config.lista = m_lista;
    // Runs at each load and records the city it loads for in m_cidadeLista; incluirNaLista,
    // btMudarCidadeClick and cidadeMudou compare against it.
    config.sqlLista = [this] {
        m_cidadeLista = mivo::session().cityId();
        return QStringLiteral("select * from restaurant where city_id = ")
            + QuotedSQL(m_cidadeLista) + QStringLiteral(" order by name");
    };
    config.textoAguarde = QStringLiteral("Aguarde! Buscando restaurantes");
    config.atrasoCarga = 200;
    config.edtID = ui->edtID;
    config.campoFoco = ui->edtNome;
    config.msgIncluir = QStringLiteral("Novo restaurante incluído com sucesso");
    config.msgAlterar = QStringLiteral("Alterado com sucesso");
    config.enterComoTab = true;
    iniciarCadastro(config);

    HoursEditor::Widgets horas;
    horas.campos = { ui->edtSegAbre, ui->edtSegFecha, ui->edtTerAbre, ui->edtTerFecha,
        ui->edtQuaAbre, ui->edtQuaFecha, ui->edtQuiAbre, ui->edtQuiFecha, ui->edtSexAbre,
        ui->edtSexFecha, ui->edtSabAbre, ui->edtSabFecha, ui->edtDomAbre, ui->edtDomFecha };
    horas.btIncluir = ui->btIncluir;
    horas.btAltHorarios = ui->btAltHorarios;
    horas.btExcluir = ui->SpeedButton9;
    horas.btAnterior = ui->SpeedButton8;
    horas.btProximo = ui->SpeedButton10;
    m_horarios = new HoursEditor(horas, this);

    FeePanel::Widgets taxas;
    taxas.grade = ui->DBGrid2;
    taxas.btExcluirTodos = ui->btExcluirTodos;
    taxas.btExcluir = ui->btExcluirBairro;
    taxas.btAdicionar = ui->btAdicionarBairro;
    taxas.btAdicionarTodos = ui->btAdicionarTodos;
    taxas.btAlterar = ui->btAlterarTaxas;
    m_taxas = new FeePanel(taxas, this);

    // Right-clicking the picture offers Salvar como.
    auto *salvarComo = new QAction(QStringLiteral("Salvar como..."), ui->Image1);
    salvarComo->setObjectName(QStringLiteral("Salvarcomo1"));
    ui->Image1->addAction(salvarComo);
    ui->Image1->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(salvarComo, &QAction::triggered, this, &TfrmRestaurantes::Salvarcomo1Click);

    connect(ui->btImagemPronta, &QAbstractButton::clicked, this,
        &TfrmRestaurantes::btImagemProntaClick);
    connect(ui->btEditarImagem, &QAbstractButton::clicked, this,
        &TfrmRestaurantes::btEditarImagemClick);
    connect(
        ui->btMudarCidade, &QAbstractButton::clicked, this, &TfrmRestaurantes::btMudarCidadeClick);
    connect(&mivo::session(), &mivo::Session::cityChanged, this, &TfrmRestaurantes::cidadeMudou);

    // Starts with the empty picture and the panels set for the starting mode.
    mostrarImagem(mivo::imagemVazia());
    atualizarPaineis();
}

TfrmRestaurantes::~TfrmRestaurantes() = default;

// ---- the pattern's variations

bool TfrmRestaurantes::alternavel(const QWidget *controle, int tag) const
{
    // The hours fields are the hours editor's: editable in New and while it edits.
    if (qobject_cast<const QLineEdit *>(controle) && controle->parentWidget() == ui->PanelHorarios)
        return false;
    // Any other control flips with the mode when its tag is below 2.
    return tag < 2;
}

void TfrmRestaurantes::btNovoClick()
{
    // An hours edit in progress is cancelled first, since aposNovo overwrites the hours fields
    // with 00:00.
    if (m_horarios->estado() != HoursEditor::State::Idle)
        m_horarios->cancelar();
    TfrmCadastro::btNovoClick();
}

void TfrmRestaurantes::aposNovo()
{
    // Nothing of the new restaurant exists on the server until it is stored: no hours
    // rows, no fee rows to act on.
    m_restauranteAberto.clear();
    // The city is fixed when New is pressed: the insert and the list check use m_cidadeNovo even
    // if the session city changes before storing.
    m_cidadeNovo = mivo::session().cityId();
    m_cidadeRestaurante = m_cidadeNovo;
    m_horarios->setRestaurante(QString());
    m_horarios->preencherCampos(QStringLiteral("00:00"));
    m_horarios->setCamposEditaveis(true);
    m_taxas->setRestaurante(QString(), QString());

    m_nomeImagem.clear();
    m_nomeImagemGravada.clear();
    mostrarImagem(mivo::imagemVazia());

    // Defaults for a new restaurant: the session's CEP, no delivery fee, a minimum order of 10, a
    // delivery time of 40-60, and active, new and soon ticked.
    setTextoMascara(ui->edtCEP, mivo::paddedCep(mivo::session().cep()));
    ui->edtTaxaEntrega->setValor(0);
    ui->edtPedidoMinimo->setValor(10);
    setTextoMascara(ui->edtTempoEntrega, QStringLiteral("40-60"));
    ui->cbAtivo->setChecked(true);
    ui->cbNovo->setChecked(true);
    ui->cbEmBreve->setChecked(true);
    ui->cbPagamentoOnline->setChecked(false);
    ui->cbCartao->setChecked(false);
    ui->cbSuspender->setChecked(false);
    atualizarPaineis();
    ui->edtNome->setFocus(Qt::OtherFocusReason);
}

void TfrmRestaurantes::btAlterarClick()
{
    // As with New, a pending hours edit is dropped before the record opens. The panels then follow
    // the new mode, which turns the fee panel on.
    if (m_horarios->estado() != HoursEditor::State::Idle)
        m_horarios->cancelar();
    TfrmCadastro::btAlterarClick();
    atualizarPaineis();
}

void TfrmRestaurantes::copiarRegistro(mivo::RecordSet *registro)
{
    copiarCampos(registro);
    m_restauranteAberto = registro->asString(QStringLiteral("id"));
    m_cidadeRestaurante = registro->asString(QStringLiteral("city_id"));
    // A row without city_id is taken to belong to the listed city.
    if (m_cidadeRestaurante.isEmpty())
        m_cidadeRestaurante = m_cidadeLista;
    m_horarios->setRestaurante(m_restauranteAberto);
    m_taxas->setRestaurante(m_restauranteAberto, m_cidadeRestaurante);
}

void TfrmRestaurantes::copiarCampos(mivo::RecordSet *registro)
{
    auto texto
        = [registro](const char *campo) { return registro->asString(QString::fromLatin1(campo)); };
    ui->edtID->setText(texto("id"));
    ui->edtNome->setText(texto("name"));
    ui->edtEndereco->setText(texto("address"));
    setTextoMascara(ui->edtCEP, mivo::paddedCep(texto("cep")));
    setTextoMascara(ui->edtTempoEntrega, texto("delivery_time"));
    ui->edtDescricao->setText(texto("description"));
    setTextoMascara(ui->edtFone, texto("phone"));
    setTextoMascara(ui->edtSms, texto("notify_sms"));
    // An amount that cannot be read shows 0.
    ui->edtTaxaEntrega->setValor(registro->asFloat(QStringLiteral("delivery_fee")));
    ui->edtPedidoMinimo->setValor(registro->asFloat(QStringLiteral("min_order")));
    auto marcado = [registro](const char *campo) {
        return registro->asInteger(QString::fromLatin1(campo)) > 0;
    };
    ui->cbAtivo->setChecked(marcado("enabled"));
    ui->cbNovo->setChecked(marcado("is_new"));
    ui->cbEmBreve->setChecked(marcado("soon"));
    ui->cbPagamentoOnline->setChecked(marcado("online_payment"));
    ui->cbCartao->setChecked(marcado("delivery_credit_card"));
    ui->cbSuspender->setChecked(marcado("closed_by_mivo"));

    m_nomeImagem = texto("image");
    // The stored name is remembered so enviarImagemNova can tell a new picture from the stored
    // one.
    m_nomeImagemGravada = m_nomeImagem;
    // MostrarImagem fills a copy of the picture on screen, and the result is then shown.
    QImage imagem = m_imagem;
    mivo::MostrarImagem(m_nomeImagem, imagem);
    mostrarImagem(imagem);
}

bool TfrmRestaurantes::validarGravacao()
{
    // The times are checked before anything is written: the server refuses an empty one.
    if (ModoEdicao() == EditMode::Insert && !m_horarios->horasValidas())
        return false;
    const QString cep = textoMascara(ui->edtCEP);
    // Example: 12345678 passes; 1234567 is refused and focus goes back to the field; an empty CEP
    // passes and is stored as null.
    if (!cep.isEmpty() && cep.size() != 8) {
        mivo::Prompts::instance().message(QStringLiteral("CEP inválido: informe os oito dígitos."));
        ui->edtCEP->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}

QString TfrmRestaurantes::cepParaSql() const
{
    // The column is a whole number: an empty CEP is no number at all.
    const QString cep = textoMascara(ui->edtCEP);
    return cep.isEmpty() ? QStringLiteral("null") : QuotedSQL(cep);
}

QString TfrmRestaurantes::sqlIncluir()
{
    // These values follow the column list below one for one, so a change to either list needs the
    // same change to the other. closed_by_mivo is not part of the insert.
    const QStringList valores = { QuotedSQL(ui->edtID->text()), QuotedSQL(textoMascara(ui->edtSms)),
        QuotedSQL(textoMascara(ui->edtTempoEntrega)), QuotedSQL(ui->edtNome->text()),
        QuotedSQL(ui->edtEndereco->text()), QuotedSQL(m_nomeImagem), cepParaSql(),
        QuotedSQL(m_cidadeNovo), QuotedSQL(mivo::formatarValor(ui->edtTaxaEntrega->valor())),
        QuotedSQL(mivo::formatarValor(ui->edtPedidoMinimo->valor())),
        QuotedSQL(ui->edtDescricao->text()), flag(ui->cbAtivo->isChecked()),
        flag(ui->cbPagamentoOnline->isChecked()), flag(ui->cbEmBreve->isChecked()),
        flag(ui->cbCartao->isChecked()), flag(ui->cbNovo->isChecked()),
        QuotedSQL(textoMascara(ui->edtFone)) };
    return QStringLiteral(
               "insert into restaurant (id, notify_sms, delivery_time, name, address, image, cep, "
               "city_id,delivery_fee,min_order,description,enabled,online_payment,soon,delivery_"
               "credit_card,is_new,phone ) values (")
        + valores.join(QStringLiteral(", ")) + QStringLiteral(");");
}

QString TfrmRestaurantes::sqlAlterar()
{
    // Every editable column is rewritten, closed_by_mivo included; city_id is changed only by
    // btMudarCidadeClick.
    const QStringList partes = {
        QStringLiteral("update restaurant set name = ") + QuotedSQL(ui->edtNome->text()),
        QStringLiteral("delivery_time = ") + QuotedSQL(textoMascara(ui->edtTempoEntrega)),
        QStringLiteral("address = ") + QuotedSQL(ui->edtEndereco->text()),
        QStringLiteral("image = ") + QuotedSQL(m_nomeImagem),
        QStringLiteral("cep = ") + cepParaSql(),
        QStringLiteral("delivery_fee = ")
            + QuotedSQL(mivo::formatarValor(ui->edtTaxaEntrega->valor())),
        QStringLiteral("min_order = ")
            + QuotedSQL(mivo::formatarValor(ui->edtPedidoMinimo->valor())),
        QStringLiteral("description = ") + QuotedSQL(ui->edtDescricao->text()),
        QStringLiteral("online_payment = ") + flag(ui->cbPagamentoOnline->isChecked()),
        QStringLiteral("delivery_credit_card = ") + flag(ui->cbCartao->isChecked()),
        QStringLiteral("is_new = ") + flag(ui->cbNovo->isChecked()),
        QStringLiteral("closed_by_mivo = ") + flag(ui->cbSuspender->isChecked()),
        QStringLiteral("enabled = ") + flag(ui->cbAtivo->isChecked()),
        QStringLiteral("soon = ") + flag(ui->cbEmBreve->isChecked()),
        QStringLiteral("notify_sms = ") + QuotedSQL(textoMascara(ui->edtSms)),
        QStringLiteral("phone = ") + QuotedSQL(textoMascara(ui->edtFone)),
    };
    return partes.join(QStringLiteral(", ")) + QStringLiteral(" where id = ")
        + QuotedSQL(ui->edtID->text()) + QLatin1Char(';');
}

bool TfrmRestaurantes::gravar()
{
    // With no data module nothing is stored, and the base gets false.
    if (!mivo::DM)
        return false;
    const bool incluir = ModoEdicao() == EditMode::Insert;
    // The picture first: a record never names a picture the server does not hold.
    enviarImagemNova();
    if (!incluir) {
        if (!mivo::DM->GravarDados(config().msgAlterar, sqlAlterar()))
            return false;
        // The new name counts as stored now, so a second store uploads nothing, and the list row
        // is patched instead of being reloaded.
        m_nomeImagemGravada = m_nomeImagem;
        alterarNaLista();
        return true;
    }

    // false comes back only when the restaurant row itself fails; failures after this point still
    // return true.
    if (!mivo::DM->GravarDados(config().msgIncluir, sqlIncluir()))
        return false;
    const QString id = ui->edtID->text();
    m_nomeImagemGravada = m_nomeImagem;
    m_restauranteAberto = id;
    m_cidadeRestaurante = m_cidadeNovo;
    // The list row is appended only when it belongs to the listed city, before the panels are
    // pointed at the new id.
    incluirNaLista();
    // The restaurant exists now: its first hours row, then a zero fee for each
    // neighbourhood of its city. A failure here leaves the restaurant stored; the panels
    // add what is missing later.
    m_horarios->incluirDosCampos(id, QStringLiteral("Horarios incluídos com sucesso"));
    m_horarios->setRestaurante(id);
    m_taxas->setRestaurante(id, m_cidadeNovo);
    m_taxas->gerarFaltantes();
    return true;
}

void TfrmRestaurantes::btCancelarClick()
{
    // The mode is taken before the base cancel runs, so the branch below sees the mode at the
    // click.
    const EditMode modo = ModoEdicao();
    TfrmCadastro::btCancelarClick();
    if (modo == EditMode::Insert) {
        // The new restaurant was never stored: the fields show none.
        limparRestaurante();
    } else if (modo == EditMode::Change && !m_restauranteAberto.isEmpty()
        && m_lista->locate(QStringLiteral("id"), m_restauranteAberto)) {
        copiarCampos(m_lista); // the stored values again, and the stored picture
    }
}

void TfrmRestaurantes::aposVoltarNavegacao()
{
    // Back in browse mode the hours fields are locked again and the panels follow the mode; a list
    // reload held back by cidadeMudou runs now.
    m_horarios->setCamposEditaveis(false);
    atualizarPaineis();
    if (m_recarregarLista) {
        m_recarregarLista = false;
        tmLoadTimer();
    }
}

void TfrmRestaurantes::aposCarregar()
{
    // After each load, the title names the session's city, or only the register when the city has
    // no name.
    const QString cidade = mivo::session().cityName();
    ui->Panel1->setText(cidade.isEmpty() ? QStringLiteral("  : : Restaurantes")
                                         : QStringLiteral("  : : Restaurantes - ") + cidade);
}

bool TfrmRestaurantes::canClose() const
{
    // Closing also waits for the hours editor to be idle.
    return TfrmCadastro::canClose() && m_horarios->estado() == HoursEditor::State::Idle;
}

bool TfrmRestaurantes::FormKeyDown(QKeyEvent *event)
{
    if (!(event->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier))) {
        if (event->key() == Qt::Key_F7) {
            // F7 is consumed even when the button is disabled, so it never reaches the base.
            if (ui->btImagemPronta->isEnabled())
                ui->btImagemPronta->click();
            return true;
        }
        // Esc leaves the hours being typed before it would close the window.
        if (event->key() == Qt::Key_Escape && m_horarios->estado() != HoursEditor::State::Idle) {
            m_horarios->cancelar();
            return true;
        }
    }
    return TfrmCadastro::FormKeyDown(event);
}

// ---- the local list

void TfrmRestaurantes::incluirNaLista()
{
    // A restaurant stored for another city (the city changed meanwhile) is not this list's.
    if (m_cidadeNovo != m_cidadeLista || !m_lista->append())
        return;
    // The id is set here because gravarNaLista writes every other column except closed_by_mivo.
    m_lista->setAsString(QStringLiteral("id"), ui->edtID->text());
    gravarNaLista(m_lista);
}

void TfrmRestaurantes::alterarNaLista()
{
    // A row missing from the list, or one that cannot be edited, is left alone; the server row is
    // already stored.
    if (!m_lista->locate(QStringLiteral("id"), ui->edtID->text()) || !m_lista->edit())
        return;
    // closed_by_mivo is set only on this path, matching sqlAlterar, since gravarNaLista leaves it
    // out.
    m_lista->setAsInteger(QStringLiteral("closed_by_mivo"), ui->cbSuspender->isChecked() ? 1 : 0);
    gravarNaLista(m_lista);
}

void TfrmRestaurantes::gravarNaLista(mivo::RecordSet *lista)
{
    lista->setAsString(QStringLiteral("name"), ui->edtNome->text());
    lista->setAsString(QStringLiteral("delivery_time"), textoMascara(ui->edtTempoEntrega));
    lista->setAsString(QStringLiteral("address"), ui->edtEndereco->text());
    lista->setAsString(QStringLiteral("image"), m_nomeImagem);
    const QString cep = textoMascara(ui->edtCEP);
    // An empty CEP, or one the cep field refuses, clears the field rather than leaving a stale
    // value, matching the null that cepParaSql stores.
    if (cep.isEmpty() || !lista->setAsString(QStringLiteral("cep"), cep))
        lista->clear(QStringLiteral("cep"));
    lista->setAsString(QStringLiteral("city_id"), m_cidadeRestaurante);
    lista->setAsFloat(QStringLiteral("delivery_fee"), ui->edtTaxaEntrega->valor());
    lista->setAsFloat(QStringLiteral("min_order"), ui->edtPedidoMinimo->valor());
    lista->setAsString(QStringLiteral("description"), ui->edtDescricao->text());
    lista->setAsInteger(QStringLiteral("enabled"), ui->cbAtivo->isChecked() ? 1 : 0);
    lista->setAsInteger(
        QStringLiteral("online_payment"), ui->cbPagamentoOnline->isChecked() ? 1 : 0);
    lista->setAsInteger(QStringLiteral("delivery_credit_card"), ui->cbCartao->isChecked() ? 1 : 0);
    lista->setAsInteger(QStringLiteral("soon"), ui->cbEmBreve->isChecked() ? 1 : 0);
    lista->setAsInteger(QStringLiteral("is_new"), ui->cbNovo->isChecked() ? 1 : 0);
    lista->setAsString(QStringLiteral("phone"), textoMascara(ui->edtFone));
    lista->setAsString(QStringLiteral("notify_sms"), textoMascara(ui->edtSms));
    // A failed post is cancelled so the row is not left pending.
    if (!lista->post())
        lista->cancel();
}

// ---- the picture

void TfrmRestaurantes::mostrarImagem(const QImage &imagem)
{
    m_imagem = imagem;
    if (imagem.isNull()) {
        ui->Image1->clear();
        return;
    }
    // Scaled to the label's size with its aspect ratio kept; m_imagem keeps the full-size picture,
    // which Salvar como writes.
    ui->Image1->setPixmap(QPixmap::fromImage(imagem).scaled(
        ui->Image1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TfrmRestaurantes::btImagemProntaClick()
{
    if (!ui->btImagemPronta->isEnabled())
        return;
    const QString arquivo = mivo::Prompts::instance().openFileName(
        QStringLiteral("Imagem pronta"), FiltroImagens, QDir::currentPath());
    if (arquivo.isEmpty())
        return;
    QFile origem(arquivo);
    // An unreadable file gives empty bytes, which fail to decode and end in the message below.
    const QByteArray bytes = origem.open(QIODevice::ReadOnly) ? origem.readAll() : QByteArray();
    const QImage imagem = QImage::fromData(bytes);
    if (imagem.isNull()) {
        mivo::Prompts::instance().message(QStringLiteral("Não foi possível abrir a imagem %1")
                                              .arg(QDir::toNativeSeparators(arquivo)));
        return;
    }
    // Kept in the picture folder as chosen, in its own format, under a new name.
    const QString nome = mivo::nomeImagemPronta(arquivo);
    // The name changes only after a successful local save; the upload waits for gravar.
    if (!mivo::gravarImagemLocal(nome, bytes)) {
        mivo::Prompts::instance().message(
            QStringLiteral("Não foi possível guardar a imagem na pasta de imagens."));
        return;
    }
    m_nomeImagem = nome;
    mostrarImagem(imagem);
}

void TfrmRestaurantes::btEditarImagemClick()
{
    if (!ui->btEditarImagem->isEnabled())
        return;
    TfrmEdtarIMG editor(this);
    // A cancelled editor, or one that gives no JPEG bytes, changes nothing.
    if (editor.exec() != QDialog::Accepted || editor.imagemJpeg().isEmpty())
        return;
    const QString nome = mivo::nomeImagemEditada();
    if (!mivo::gravarImagemLocal(nome, editor.imagemJpeg())) {
        mivo::Prompts::instance().message(
            QStringLiteral("Não foi possível guardar a imagem na pasta de imagens."));
        return;
    }
    // The new name differs from m_nomeImagemGravada, so the next store uploads it.
    m_nomeImagem = nome;
    mostrarImagem(editor.imagem());
}

void TfrmRestaurantes::Salvarcomo1Click()
{
    if (m_imagem.isNull())
        return;
    const QString arquivo = mivo::Prompts::instance().saveFileName(
        QStringLiteral("Salvar como..."), FiltroImagens, QDir::currentPath());
    if (arquivo.isEmpty())
        return;
    // The picture's own bytes when the picture folder has them; else encoded by the name.
    bool ok = false;
    const QString local = mivo::caminhoImagem(m_nomeImagem);
    QFile origem(local);
    if (!local.isEmpty() && origem.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = origem.readAll();
        QSaveFile destino(arquivo);
        ok = destino.open(QIODevice::WriteOnly) && destino.write(bytes) == bytes.size()
            && destino.commit();
    } else {
        // QImage picks the format from the file's suffix. When that fails, for example for a name
        // with no suffix, the picture is written as JPEG.
        ok = m_imagem.save(arquivo) || m_imagem.save(arquivo, "JPG");
    }
    if (!ok)
        mivo::Prompts::instance().message(QStringLiteral("Não foi possível salvar a imagem em %1")
                                              .arg(QDir::toNativeSeparators(arquivo)));
}

void TfrmRestaurantes::enviarImagemNova()
{
    // No picture, or the one already stored, means nothing to upload.
    if (m_nomeImagem.isEmpty() || m_nomeImagem == m_nomeImagemGravada)
        return;
    const QString caminho = mivo::caminhoImagem(m_nomeImagem);
    // A name with no local file is not uploaded, and the record keeps naming it.
    if (caminho.isEmpty() || !QFileInfo(caminho).isFile())
        return;
    if (mivo::EnviarImagem(caminho))
        return;
    // The record keeps the picture the server holds.
    mivo::Prompts::instance().message(QStringLiteral(
        "Errou: a imagem não foi enviada ao servidor. O restaurante continua com a imagem "
        "anterior."));
    // Reverting the name also reverts the screen, so the form shows what will be stored.
    m_nomeImagem = m_nomeImagemGravada;
    QImage imagem = m_imagem;
    mivo::MostrarImagem(m_nomeImagem, imagem);
    mostrarImagem(imagem);
}

// ---- the move to another city

void TfrmRestaurantes::btMudarCidadeClick()
{
    if (!ui->btMudarCidade->isEnabled() || !mivo::DM)
        return;
    // Only a restaurant opened through copiarRegistro or created by gravar has an id to move.
    if (m_restauranteAberto.isEmpty()) {
        mivo::Prompts::instance().message(
            QStringLiteral("Nenhum restaurante escolhido: abra o restaurante com Alterar antes de "
                           "mudar a cidade."));
        return;
    }
    // The user picks the target city from all cities; a cancelled or empty search changes nothing.
    if (!pesquisar(QStringLiteral(" Cidades "),
            QStringLiteral("select * from cities order by name"), m_cidades)
        || m_cidades->recordCount() == 0)
        return;
    const QString cidade = m_cidades->asString(QStringLiteral("id"));
    if (cidade.isEmpty())
        return;
    const QString id = m_restauranteAberto;
    // GravarDados gets no success message here, because this method shows its own messages on both
    // outcomes.
    if (!mivo::DM->GravarDados(QString(),
            sqlFormatado(QStringLiteral("update restaurant set city_id = %s where id = %s;"),
                { QuotedSQL(cidade), QuotedSQL(id) }))) {
        mivo::Prompts::instance().message(QStringLiteral("Erro ao alterar cidade do restaurante"));
        return;
    }
    mivo::Prompts::instance().message(QStringLiteral("Cidade do restaurante foi alterada"));
    // The list row gets the new city and is then removed from the list when that city is not the
    // listed one.
    if (m_lista->locate(QStringLiteral("id"), id) && m_lista->edit()) {
        m_lista->setAsString(QStringLiteral("city_id"), cidade);
        if (!m_lista->post())
            m_lista->cancel();
        // The list holds this city's restaurants only.
        if (cidade != m_cidadeLista)
            m_lista->remove();
    }
    // When the restaurant moved away the form is cleared, since it left this list; when it moved
    // to the listed city, only the remembered city changes.
    if (cidade != m_cidadeLista)
        limparRestaurante();
    else
        m_cidadeRestaurante = cidade;
}

// ---- inside

void TfrmRestaurantes::limparRestaurante()
{
    // Returns the form, the picture and both panels to having no restaurant open.
    LimparCampos();
    m_restauranteAberto.clear();
    m_cidadeRestaurante.clear();
    m_nomeImagem.clear();
    m_nomeImagemGravada.clear();
    mostrarImagem(mivo::imagemVazia());
    m_horarios->setRestaurante(QString());
    m_taxas->setRestaurante(QString(), QString());
    atualizarPaineis();
}

void TfrmRestaurantes::atualizarPaineis()
{
    // Hours in browse mode (on a stored restaurant); fees while changing one.
    m_horarios->setPainelAtivo(ModoEdicao() == EditMode::Browse);
    m_taxas->setPainelAtivo(ModoEdicao() == EditMode::Change);
}

void TfrmRestaurantes::cidadeMudou()
{
    // The list follows the program's city; while a record is edited, once it is done. A
    // list not loaded yet will load the new city anyway.
    if (m_cidadeLista.isEmpty() || tmLoad()->isActive())
        return;
    // While a record is edited, the reload waits for aposVoltarNavegacao, so the list under the
    // edit does not change until the edit is stored or cancelled.
    if (ModoEdicao() == EditMode::Browse)
        tmLoadTimer();
    else
        m_recarregarLista = true;
}
