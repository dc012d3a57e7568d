#pragma once
// What the register tests share: the program's forms against the test stack (as the
// start-up makes them, without the log-in), the database admin through the mariadb
// client to prepare rows and to read what reached the database, and a hand that answers
// the lookup dialog the way an operator would.

#include "scriptedprompts.h"
#include "untAguarde.h"
#include "untPesquisa.h"
#include "untPrincipal.h"

#include "recordset.h"
#include "settings.h"
#include "untConecta.h"
#include "untDM.h"

#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>

namespace reg5test
{

// A value of $MIVO_TEST_STACK/env (KEY=VALUE lines).
inline QString envDaPilha(const QString &chave)
{
    QFile f(qEnvironmentVariable("MIVO_TEST_STACK") + QStringLiteral("/env"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    while (!f.atEnd()) {
        const QString linha = QString::fromUtf8(f.readLine()).trimmed();
        if (linha.startsWith(chave + QLatin1Char('=')))
            return linha.mid(chave.size() + 1);
    }
    return QString();
}

// Runs statements as the database admin and returns the rows of the last one, the
// columns joined by tabs (NULL reads "NULL"). *ok is false when the client failed.
inline QStringList sqlAdmin(const QString &sql, bool *ok = nullptr)
{
    QProcess mariadb;
    mariadb.start(QStringLiteral("mariadb"),
        { QStringLiteral("--socket=") + envDaPilha(QStringLiteral("MIVO_DB_SOCKET")),
            QStringLiteral("--user=") + envDaPilha(QStringLiteral("MIVO_DB_USER")),
            QStringLiteral("--default-character-set=utf8mb4"), QStringLiteral("-N"),
            QStringLiteral("-B"), QStringLiteral("-r"), envDaPilha(QStringLiteral("MIVO_DB_NAME")),
            QStringLiteral("-e"), sql });
    const bool feito = mariadb.waitForFinished(30000)
        && mariadb.exitStatus() == QProcess::NormalExit && mariadb.exitCode() == 0;
    if (ok)
        *ok = feito;
    if (!feito)
        qWarning("mariadb: %s\n%s", qPrintable(sql), mariadb.readAllStandardError().constData());
    // Every row ends with a newline: the piece after the last one is not a row.
    QStringList linhas
        = QString::fromUtf8(mariadb.readAllStandardOutput()).split(QLatin1Char('\n'));
    linhas.removeLast();
    return linhas;
}

// The first column of the first row, or "(nenhuma linha)".
inline QString valorAdmin(const QString &sql)
{
    const QStringList linhas = sqlAdmin(sql);
    return linhas.isEmpty() ? QStringLiteral("(nenhuma linha)")
                            : linhas.first().section(QLatin1Char('\t'), 0, 0);
}

inline QString md5(const QString &texto)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(texto.toLatin1(), QCryptographicHash::Md5).toHex());
}

// The partners' and owners' digest worked out here from the stack's salts.
inline QString digestoSenha(const QString &senha)
{
    QSettings ini(qEnvironmentVariable("MIVO_CONFIG"), QSettings::IniFormat);
    const QString s1 = ini.value(QStringLiteral("login/salt1")).toString();
    const QString s2 = ini.value(QStringLiteral("login/salt2")).toString();
    const QString s3 = ini.value(QStringLiteral("login/salt3")).toString();
    return md5(md5(s1 + md5(senha) + s2) + s3);
}

// The forms of the start-up that the registers use, freed in reverse order.
class Programa final
{
public:
    Programa()
    {
        QString erro;
        if (!mivo::settings().load(qEnvironmentVariable("MIVO_CONFIG"), &erro))
            qFatal("settings: %s", qPrintable(erro));
        frmPrincipal = new TfrmPrincipal;
        mivo::DM = new mivo::TDM;
        mivo::DM->mostrarAguarde = [](const QString &mensagem) {
            if (frmPrincipal)
                frmPrincipal->MostrarAguarde(mensagem);
        };
        mivo::frmConecta = new mivo::TfrmConecta;
        frmAguarde = new TfrmAguarde(frmPrincipal);
        frmPrincipal->resize(1200, 800);
        frmPrincipal->show();
        frmPrincipal->activateWindow();
        if (!QTest::qWaitForWindowActive(frmPrincipal))
            qWarning("the main window did not become active");
    }
    ~Programa()
    {
        delete frmAguarde;
        frmAguarde = nullptr;
        delete frmPrincipal;
        delete mivo::frmConecta;
        mivo::frmConecta = nullptr;
        delete mivo::DM;
        mivo::DM = nullptr;
    }
};

inline QAction *acao(const char *nome)
{
    return frmPrincipal->findChild<QAction *>(QString::fromLatin1(nome));
}

// What a lookup dialog offered.
struct Pesquisa {
    bool aberta = false;
    QString rotulo, sql, ordem;
    mivo::RecordSet *destino = nullptr;
    QStringList nomes; // the rows' `name` (else `description`), in the order shown
};

// Answers the next lookup dialog once its list is on screen: `escolher` looks at it and
// picks a row, true for OK (Enter), false for "Cancelar" (Esc). Arm it before the action
// that opens the dialog. The returned timer is gone once it has answered; a test that
// expects no dialog deletes it itself.
inline QPointer<QTimer> responderPesquisa(
    std::function<bool(TfrmPesquisa *)> escolher, Pesquisa *vista = nullptr)
{
    auto *relogio = new QTimer;
    auto tempo = std::make_shared<QElapsedTimer>();
    tempo->start();
    QObject::connect(relogio, &QTimer::timeout, relogio, [=] {
        auto *dlg = qobject_cast<TfrmPesquisa *>(QApplication::activeModalWidget());
        const bool pronta = dlg && dlg->isVisible() && !dlg->tmLoad()->isActive()
            && !(frmAguarde && frmAguarde->isVisible());
        if (!pronta) {
            if (tempo->elapsed() > 30000) {
                qWarning("no lookup dialog came");
                relogio->deleteLater();
            }
            return;
        }
        relogio->stop();
        relogio->deleteLater();
        if (vista) {
            vista->aberta = true;
            vista->rotulo = dlg->Rotulo;
            vista->sql = dlg->TextoSQL;
            vista->destino = dlg->Destino;
            if (dlg->Destino) {
                vista->ordem = dlg->Destino->indexFieldNames();
                int campo = dlg->Destino->fieldIndex(QStringLiteral("name"));
                if (campo < 0)
                    campo = dlg->Destino->fieldIndex(QStringLiteral("description"));
                for (int r = 0; r < dlg->Destino->recordCount(); ++r)
                    vista->nomes << dlg->Destino->textAt(r, campo);
            }
        }
        QTest::keyClick(dlg, escolher(dlg) ? Qt::Key_Return : Qt::Key_Escape);
    });
    relogio->start(20);
    return relogio;
}

// Picks the row whose `campo` is `valor`.
inline std::function<bool(TfrmPesquisa *)> escolherPor(const QString &campo, const QString &valor)
{
    return [=](TfrmPesquisa *dlg) { return dlg->Destino && dlg->Destino->locate(campo, valor); };
}

inline bool cancelar(TfrmPesquisa *)
{
    return false;
}

// Puts the focus on a control as a click would. The offscreen platform does not give the
// activation back to the main window when a modal dialog or popup closes: take it back.
inline void focar(QWidget *controle)
{
    if (!controle->window()->isActiveWindow()) {
        controle->window()->activateWindow();
        if (!QTest::qWaitForWindowActive(controle->window()))
            qWarning("the window did not become active");
    }
    controle->setFocus(Qt::OtherFocusReason);
}

// Types into a field as an operator does: focus it, go to its start, type.
inline void digitar(QLineEdit *campo, const QString &texto)
{
    focar(campo);
    campo->selectAll();
    if (!campo->inputMask().isEmpty())
        campo->home(false);
    for (const QChar c : texto) {
        if (c.unicode() < 0x80)
            QTest::keyClick(campo, c.toLatin1());
        else // QTest knows no key for it: the event carries the letter alone, as a dead key gives
             // it
            QTest::sendKeyEvent(QTest::Click, campo, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Empties a field as an operator does: select everything, Backspace.
inline void apagarCampo(QLineEdit *campo)
{
    digitar(campo, QString());
    campo->selectAll();
    QTest::keyClick(campo, Qt::Key_Backspace);
}

} // namespace reg5test
