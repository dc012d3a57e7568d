/*
 * Runs the log-in dialog. Enter moves between the two fields, which change colour with focus, and
 * the name is upper-cased as it is typed. BitBtn2Click tries the master account from the settings
 * first. It then looks the name up in partners and compares the stored password with DM's hash of
 * the typed one. Success stores the partner's city and restricted mode in the session, sets
 * LogadoOk and accepts, while cancelling, closing or Escape before a log-in ends the process
 * through exitNow.
 */
#include "untSenha.h"
#include "ui_untSenha.h"

#include "shutdown.h"
#include "uppercase.h"

#include "helpers.h"
#include "prompts.h"
#include "session.h"
#include "settings.h"
#include "untDM.h"

#include <QApplication>
#include <QKeyEvent>

// Set by the start-up and read by FormShow; the destructor clears it.
TfrmSenha *frmSenha = nullptr;

namespace
{

// Base colour of the focused field; unfocused fields take the application's tool-tip base colour.
const QColor corComFoco(193, 231, 191); // 12576705

} // namespace

TfrmSenha::TfrmSenha(QWidget *parent)
    : QDialog(parent,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint)
    , ui(std::make_unique<Ui::TfrmSenha>())
{
    ui->setupUi(this);
    // Partners' passwords are stored as digests of any length: the field takes what the
    // partners register takes (QLineEdit's own limit), so every partner can log in.
    ui->Edit2->setMaxLength(32767);

    for (QLineEdit *campo : { ui->Edit1, ui->Edit2 }) {
        campo->installEventFilter(this);
        pintarCampo(campo, false);
    }
    connect(ui->Edit1, &QLineEdit::textEdited, this, &TfrmSenha::Edit1Change);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TfrmSenha::BitBtn2Click);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TfrmSenha::BitBtn1Click);
    // At least 360 pixels wide, and fixed, so the user cannot resize it.
    setFixedSize(sizeHint().expandedTo(QSize(360, 0)));
}

TfrmSenha::~TfrmSenha()
{
    if (frmSenha == this)
        frmSenha = nullptr;
}

void TfrmSenha::showEvent(QShowEvent *event)
{
    // Cleared on every show, so a success from an earlier run of the dialog is never read.
    LogadoOk = false;
    QDialog::showEvent(event);
    ui->Edit1->setFocus();
}

bool TfrmSenha::eventFilter(QObject *alvo, QEvent *evento)
{
    auto *campo = qobject_cast<QLineEdit *>(alvo);
    // Only the two edits are handled; other objects reach the base filter untouched.
    if (campo && (campo == ui->Edit1 || campo == ui->Edit2)) {
        switch (evento->type()) {
        case QEvent::KeyPress: {
            const int tecla = static_cast<QKeyEvent *>(evento)->key();
            if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
                focusNextChild(); // Enter works as Tab here
                // Consumed, so Enter does not also trigger the dialog's default button.
                return true;
            }
            break;
        }
        case QEvent::FocusIn:
            pintarCampo(campo, true);
            break;
        case QEvent::FocusOut:
            pintarCampo(campo, false);
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(alvo, evento);
}

void TfrmSenha::pintarCampo(QWidget *campo, bool comFoco)
{
    QPalette paleta = campo->palette();
    paleta.setColor(QPalette::Base,
        comFoco ? corComFoco : QApplication::palette().color(QPalette::ToolTipBase));
    campo->setPalette(paleta);
}

void TfrmSenha::Edit1Change(const QString &texto)
{
    // Typed letters become upper case, as the name is looked up.
    mivo::upperCaseWhileTyping(ui->Edit1, texto);
}

bool TfrmSenha::contaMestre(const QString &usuario, const QString &senha) const
{
    const mivo::Settings &config = mivo::settings();
    // An empty configured master user turns this path off. The typed name and password are
    // upper-cased before comparing, so typed "admin" matches a configured "ADMIN".
    return !config.masterUser().isEmpty() && usuario.toUpper() == config.masterUser()
        && mivo::Settings::verifyPassword(config.masterPasswordHash(), senha.toUpper());
}

void TfrmSenha::BitBtn2Click()
{
    const QString usuario = ui->Edit1->text();
    const QString senha = ui->Edit2->text();

    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool mestre = contaMestre(usuario, senha);
    QApplication::restoreOverrideCursor();
    if (mestre) {
        // The main window asks for the city next.
        LogadoOk = true;
        accept();
        return;
    }

    QObject owner; // the partner's row is read here only
    mivo::RecordSet *parceiros = mivo::TDM::create(mivo::TDM::Set::Pespartners, &owner);
    const QString sql
        = QStringLiteral(
              "select name, email, password, phone, city_id, id from partners where name = ")
        + mivo::QuotedSQL(usuario);
    if (!mivo::DM->BuscarDados(QString(), parceiros, sql))
        return; // the fetch has told what went wrong; the typed texts stay

    parceiros->first();
    // An empty result and a hash mismatch give the same message and return focus to the name.
    const bool confere = parceiros->recordCount() > 0
        && parceiros->asString(QStringLiteral("password")) == mivo::DM->GerarHashSenha(senha);
    if (!confere) {
        mivo::Prompts::instance().message(QStringLiteral("Usuário ou senha incorretos"));
        ui->Edit1->setFocus();
        return;
    }

    // The partner's city; the main window fetches its name and CEP next.
    mivo::session().setCity(parceiros->asString(QStringLiteral("city_id")), QString(), QString());
    mivo::session().setRestricted(true);
    LogadoOk = true;
    accept();
}

void TfrmSenha::BitBtn1Click()
{
    // exitNow does not return in a normal run; under a test's exit hook it does, and reject then
    // closes the dialog.
    mivo::exitNow(0);
    QDialog::reject();
}

void TfrmSenha::reject()
{
    // After a successful log-in the dialog closes normally; before one, Escape or the close button
    // end the program through BitBtn1Click.
    if (LogadoOk) {
        QDialog::reject();
        return;
    }
    BitBtn1Click();
}
