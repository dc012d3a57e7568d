#pragma once

// What the registers' GUI tests share: the program's pieces built in this process without
// the log-in (settings of the test stack, connector client, data module, main window, wait
// popup), direct reads of the stack's database, and stopping the connector.

#include "untAguarde.h"
#include "untPrincipal.h"

#include "settings.h"
#include "untConecta.h"
#include "untDM.h"

#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QProcess>
#include <QStringList>
#include <QtTest>

namespace apoio
{

inline QString variavelDaPilha(const QString &nome)
{
    QFile env(qEnvironmentVariable("MIVO_TEST_STACK") + QStringLiteral("/env"));
    if (!env.open(QIODevice::ReadOnly))
        return QString();
    const QString prefixo = nome + QLatin1Char('=');
    for (const QByteArray &linha : env.readAll().split('\n')) {
        const QString texto = QString::fromUtf8(linha).trimmed();
        if (texto.startsWith(prefixo))
            return texto.mid(prefixo.size());
    }
    return QString();
}

// Runs a statement as the stack's database admin, over its socket, past the connector:
// what the database really holds. Rows come back tab-separated.
inline QStringList sqlDireto(const QString &sql)
{
    QProcess mariadb;
    QStringList args;
    const QString defaults = variavelDaPilha(QStringLiteral("MIVO_DB_DEFAULTS"));
    if (!defaults.isEmpty())
        args << QStringLiteral("--defaults-file=") + defaults;
    args << QStringLiteral("--socket=") + variavelDaPilha(QStringLiteral("MIVO_DB_SOCKET"))
         << QStringLiteral("--user=") + variavelDaPilha(QStringLiteral("MIVO_DB_USER"))
         << QStringLiteral("--batch") << QStringLiteral("--skip-column-names")
         << QStringLiteral("--default-character-set=utf8mb4") << QStringLiteral("--execute") << sql
         << variavelDaPilha(QStringLiteral("MIVO_DB_NAME"));
    mariadb.start(QStringLiteral("mariadb"), args);
    if (!mariadb.waitForFinished(30000) || mariadb.exitCode() != 0) {
        qWarning("mariadb: %s", mariadb.readAllStandardError().constData());
        return { QStringLiteral("<erro>") };
    }
    QStringList linhas
        = QString::fromUtf8(mariadb.readAllStandardOutput()).split(QLatin1Char('\n'));
    while (!linhas.isEmpty() && linhas.last().isEmpty())
        linhas.removeLast();
    return linhas;
}

// scripts/teststack.sh stop-connector | start-connector on the stack of this run.
inline bool pilha(const QString &comando)
{
    const QString script
        = qEnvironmentVariable("MIVO_SOURCE_DIR") + QStringLiteral("/scripts/teststack.sh");
    const int codigo
        = QProcess::execute(script, { comando, qEnvironmentVariable("MIVO_TEST_STACK") });
    return codigo == 0;
}

// The program's pieces, as the start-up creates them, minus the log-in. The store
// confirmation (900 ms in the wait popup) is recorded instead of shown: the shell's own
// tests cover the popup.
class Programa final
{
public:
    QStringList confirmacoes;

    bool iniciar(QString *erro)
    {
        if (!mivo::settings().load(qEnvironmentVariable("MIVO_CONFIG"), erro))
            return false;
        mivo::frmConecta = new mivo::TfrmConecta;
        mivo::DM = new mivo::TDM;
        mivo::DM->mostrarAguarde = [this](const QString &texto) { confirmacoes << texto; };
        frmPrincipal = new TfrmPrincipal;
        frmAguarde = new TfrmAguarde(frmPrincipal);
        frmPrincipal->resize(1280, 800);
        frmPrincipal->show();
        QApplication::setActiveWindow(frmPrincipal);
        return QTest::qWaitForWindowActive(frmPrincipal);
    }

    ~Programa()
    {
        delete frmAguarde;
        frmAguarde = nullptr;
        delete frmPrincipal;
        frmPrincipal = nullptr;
        delete mivo::DM;
        mivo::DM = nullptr;
        delete mivo::frmConecta;
        mivo::frmConecta = nullptr;
    }
};

} // namespace apoio
