#pragma once

// What the order windows' tests share: the program's forms and data module built in this
// process against the test stack, and the stack's database reached directly (as "another
// session" would) to prepare rows and to check what the windows stored.

#include "settings.h"
#include "untAguarde.h"
#include "untConecta.h"
#include "untDM.h"
#include "untDetalhes.h"
#include "untPrincipal.h"

#include <QDate>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTextStream>
#include <QTimer>
#include <QtTest>

namespace pedidos::test
{

// The test stack's database, through the mariadb client with the stack's admin login.
class Banco final
{
public:
    bool abrir(QString *erro)
    {
        const QString pasta = qEnvironmentVariable("MIVO_TEST_STACK");
        QFile env(pasta + QStringLiteral("/env"));
        if (pasta.isEmpty() || !env.open(QIODevice::ReadOnly | QIODevice::Text)) {
            *erro = QStringLiteral("MIVO_TEST_STACK/env not readable (is the test stack up?)");
            return false;
        }
        QTextStream linhas(&env);
        while (!linhas.atEnd()) {
            const QString linha = linhas.readLine();
            const qsizetype igual = linha.indexOf(QLatin1Char('='));
            if (igual > 0)
                m_env.insert(linha.left(igual), linha.mid(igual + 1));
        }
        m_envPath = env.fileName();
        return !valor("MIVO_DB_SOCKET").isEmpty();
    }

    QString valor(const char *nome) const { return m_env.value(QString::fromLatin1(nome)); }
    QString envPath() const { return m_envPath; }

    // Runs the statements; the rows of the last select, each row's fields joined by tabs,
    // exactly as stored (no escaping). Fails the test when the client fails.
    QStringList sql(const QString &texto) const
    {
        QProcess cliente;
        cliente.start(QStringLiteral("mariadb"),
            { QStringLiteral("--protocol=socket"), QStringLiteral("-S"), valor("MIVO_DB_SOCKET"),
                QStringLiteral("-u"), valor("MIVO_DB_USER"), QStringLiteral("-D"),
                valor("MIVO_DB_NAME"), QStringLiteral("--default-character-set=utf8mb4"),
                QStringLiteral("--batch"), QStringLiteral("--raw"),
                QStringLiteral("--skip-column-names") });
        cliente.write(QStringLiteral("SET SESSION sql_mode = CONCAT(@@sql_mode, "
                                     "',NO_BACKSLASH_ESCAPES');\n")
                          .toUtf8());
        cliente.write(texto.toUtf8());
        cliente.closeWriteChannel();
        if (!cliente.waitForFinished(30000) || cliente.exitCode() != 0) {
            qWarning("mariadb failed: %s", cliente.readAllStandardError().constData());
            return { QStringLiteral("<erro>") };
        }
        const QString saida = QString::fromUtf8(cliente.readAllStandardOutput());
        // Rows end in "\n"; a field may hold line breaks of its own, so callers that read
        // texts with line breaks ask for one value (um()).
        QStringList linhas = saida.split(QLatin1Char('\n'));
        if (!linhas.isEmpty() && linhas.last().isEmpty())
            linhas.removeLast();
        return linhas;
    }

    // The one value a select gives, line breaks and all ("" for NULL or no row).
    QString um(const QString &select) const
    {
        QString texto = sql(select).join(QLatin1Char('\n'));
        return texto == QLatin1String("NULL") ? QString() : texto;
    }

private:
    QHash<QString, QString> m_env;
    QString m_envPath;
};

// The program's start-up pieces in this process: settings of the test stack, the main
// window (shown, for its MDI area), the data module and the wait popup.
inline bool montarPrograma(QString *erro)
{
    if (!mivo::settings().load(qEnvironmentVariable("MIVO_CONFIG"), erro))
        return false;
    frmPrincipal = new TfrmPrincipal;
    mivo::DM = new mivo::TDM;
    mivo::DM->mostrarAguarde = [](const QString &texto) {
        if (frmPrincipal)
            frmPrincipal->MostrarAguarde(texto);
    };
    mivo::frmConecta = new mivo::TfrmConecta;
    frmAguarde = new TfrmAguarde(frmPrincipal);
    frmDetalhes = new TfrmDetalhes(frmPrincipal);
    frmPrincipal->resize(1400, 900);
    frmPrincipal->show();
    frmPrincipal->IdCidade = QStringLiteral("NOCITY");
    frmPrincipal->Restrito = false;
    return true;
}

inline void desmontarPrograma()
{
    delete frmPrincipal; // its children: the windows, the popup, the viewer
    frmPrincipal = nullptr;
    frmAguarde = nullptr;
    frmDetalhes = nullptr;
    delete mivo::frmConecta;
    mivo::frmConecta = nullptr;
    delete mivo::DM;
    mivo::DM = nullptr;
}

// Runs `abrir` (which shows the receipt viewer modally) and returns what the viewer showed;
// the viewer is closed with Esc as an operator would.
template <class F> QString textoDoRecibo(F abrir, bool *fechouComEsc = nullptr)
{
    QString visto;
    bool mostrado = false;
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(frmDetalhes && frmDetalhes->isVisible());
        mostrado = true;
        visto = frmDetalhes->Memo1()->toPlainText();
        QTest::keyClick(frmDetalhes, Qt::Key_Escape);
    });
    abrir();
    if (fechouComEsc)
        *fechouComEsc = mostrado && !frmDetalhes->isVisible();
    return mostrado ? visto : QStringLiteral("<não mostrado>");
}

} // namespace pedidos::test
