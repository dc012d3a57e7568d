/*
 * Edits the ordering app's customers in table user through TfrmCadastro; among the statements,
 * only the update is defined here. btPesquisarClick asks for a text, stores it in m_textoBusca and
 * then runs the base search, whose SQL lambda builds a like filter from that text and from the
 * name or phone radio button, with m_qrPes as the destination. copiarRegistro fills the screen and
 * m_ativo from a found row. The active box toggles m_ativo, and sqlAlterar writes only the name
 * and m_ativo. A timer shows the focused widget's hint in the status bar, and btHistoricoClick
 * opens the customer's history window.
 */
#include "untUsuariosMivo.h"
#include "ui_untUsuariosMivo.h"

#include "customerhistory.h"

#include "helpers.h"
#include "prompts.h"
#include "recordset.h"
#include "stringcollection.h"

#include <QTimer>

using mivo::QuotedSQL;

TfrmUsuariosMivo::TfrmUsuariosMivo(QWidget *parent)
    : TfrmCadastro(parent)
    , ui(std::make_unique<Ui::TfrmUsuariosMivo>())
{
    ui->setupUi(this);

    using mivo::FieldKind;
    // The result set is built with its four fields and opened before iniciarCadastro hands it to
    // the base as the search destination.
    m_qrPes = new mivo::RecordSet(QStringLiteral("qrPes"),
        { { QStringLiteral("id"), FieldKind::Text, 255 },
            { QStringLiteral("name"), FieldKind::Text, 255 },
            { QStringLiteral("phone"), FieldKind::Text, 45 },
            { QStringLiteral("enabled"), FieldKind::Integer } },
        this);
    m_qrPes->open();

    Config config;
    config.variante = Variante::Estendida;
    config.rotuloPesquisa = QStringLiteral(" Usuários MIVO");
    // The lambda captures this, so the column and m_textoBusca are read each time it runs, not
    // when it is built. For example, the name button with the text ana gives where name like
    // '%ana%' after QuotedSQL.
    config.sqlPesquisa = [this] {
        const QString coluna
            = ui->rbNome->isChecked() ? QStringLiteral("name") : QStringLiteral("phone");
        return QStringLiteral("select name, phone, enabled, id from user where %1 like ")
                   .arg(coluna)
            + QuotedSQL(QLatin1Char('%') + m_textoBusca + QLatin1Char('%'))
            + QStringLiteral(" order by name ");
    };
    config.destinoPesquisa = m_qrPes;
    config.edtID = ui->edtID;
    config.campoFoco = ui->edtNome;
    // No msgIncluir is set; this screen only changes existing customers.
    config.msgAlterar = QStringLiteral("Alterado com sucesso");
    config.enterComoTab = true;
    iniciarCadastro(config);

    // The box follows m_ativo: each click flips it between 1 and 0. A stored 5 becomes 0 on the
    // first click and 1 on the next.
    connect(ui->cbAtivo, &QCheckBox::clicked, this, [this] {
        m_ativo = m_ativo <= 0 ? 1 : 0;
        ui->cbAtivo->setChecked(m_ativo > 0);
    });
    connect(ui->btHistorico, &QToolButton::clicked, this, &TfrmUsuariosMivo::btHistoricoClick);

    // Every 300 ms the status bar shows the focused widget's hint, or is cleared when
    // focusWidget() returns null.
    m_tmStatus = new QTimer(this);
    m_tmStatus->setObjectName(QStringLiteral("tmStatus"));
    m_tmStatus->setInterval(300);
    connect(m_tmStatus, &QTimer::timeout, this, [this] {
        const QWidget *foco = focusWidget();
        ui->StatusBar1->showMessage(foco ? hint(foco) : QString());
    });
    m_tmStatus->start();
}

TfrmUsuariosMivo::~TfrmUsuariosMivo() = default;

void TfrmUsuariosMivo::btPesquisarClick()
{
    // The same radio button that picks the prompt texts also picks, through the search lambda, the
    // column that is searched.
    const bool porNome = ui->rbNome->isChecked();
    // A cancelled box searches with an empty text: every customer.
    m_textoBusca = mivo::Prompts::instance()
                       .input(porNome ? QStringLiteral("Buscar por nome")
                                      : QStringLiteral("Burcar por Telefone"),
                           porNome ? QStringLiteral("Informe o nome do usuario")
                                   : QStringLiteral("Informe o telefone do usuario"))
                       .value_or(QString());
    // m_textoBusca has to be set before the base search runs, because its SQL lambda reads it.
    TfrmCadastro::btPesquisarClick();
}

bool TfrmUsuariosMivo::CamposObrigatorios()
{
    // The ID is checked before the name. An empty field is named by its hint in the message, but
    // the focus always goes to edtNome.
    for (QLineEdit *campo : { ui->edtID, ui->edtNome }) {
        if (!campo->text().isEmpty())
            continue;
        mivo::Prompts::instance().message(QStringLiteral("Campo obtigatório: ") + hint(campo));
        ui->edtNome->setFocus();
        return false;
    }
    return true;
}

void TfrmUsuariosMivo::copiarRegistro(mivo::RecordSet *registro)
{
    ui->edtID->setText(registro->asString(QStringLiteral("id")));
    ui->edtNome->setText(registro->asString(QStringLiteral("name")));
    // Only the digits of the stored phone reach the mask, so (11) 9999-0000 arrives as 1199990000.
    setTextoMascara(ui->edtFone,
        mivo::SC().KeepChars(
            registro->asString(QStringLiteral("phone")), QStringLiteral("0123456789")));
    // m_ativo keeps the stored number itself, so sqlAlterar writes it back unchanged unless the
    // box was clicked.
    m_ativo = int(registro->asInteger(QStringLiteral("enabled")));
    ui->cbAtivo->setChecked(m_ativo > 0);
}

QString TfrmUsuariosMivo::sqlAlterar()
{
    // Only the name and the active state: the phone belongs to the app.
    return sqlFormatado(QStringLiteral("update user set name = %s,  enabled = %s where id = %s;"),
        { QuotedSQL(ui->edtNome->text()), QString::number(m_ativo), QuotedSQL(ui->edtID->text()) });
}

void TfrmUsuariosMivo::aposVoltarNavegacao()
{
    // After navigation the focus returns to the name, the first field this screen edits.
    ui->edtNome->setFocus();
}

void TfrmUsuariosMivo::btHistoricoClick()
{
    // Does nothing while the button is disabled or before a customer is loaded. The window from an
    // earlier click goes back in through m_historico, a QPointer that turns null once that window
    // is destroyed, and whatever openCustomerHistory returns is kept for the next click.
    if (!ui->btHistorico->isEnabled() || ui->edtID->text().isEmpty())
        return;
    m_historico = mivo::openCustomerHistory(this, m_historico, ui->edtID->text());
}
