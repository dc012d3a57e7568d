#include "program.h"

#include "untAguarde.h"
#include "untDetalhes.h"
#include "untPrincipal.h"
#include "untSenha.h"
#include "versao.h"

#include "prompts.h"
#include "settings.h"
#include "untConecta.h"
#include "untDM.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

#include <cstdio>

namespace mivo
{

namespace
{

// Frees the start-up's forms and modules in the reverse order of their creation and
// empties their globals, so a run leaves nothing behind.
struct Fim final {
    ~Fim()
    {
        delete frmSenha;
        delete frmAguarde;
        delete frmPrincipal;
        delete DM;
        DM = nullptr;
    }
};

const QCommandLineOption configOption(QStringLiteral("config"),
    QStringLiteral("Arquivo de configuração (INI); sem ele, $MIVO_CONFIG ou "
                   "~/.config/mivo-desktop/mivo-desktop.ini."),
    QStringLiteral("arquivo"));

void prepareParser(QCommandLineParser &linha)
{
    linha.setApplicationDescription(
        QStringLiteral("Mivo Desktop: retaguarda da plataforma de delivery Mivo."));
    // Qt's own options (-platform, -reverse...) must not read as bundled -v or -h.
    linha.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    linha.addHelpOption();
    linha.addVersionOption();
    linha.addOption(configOption);
}

} // namespace

bool loadQtTranslations()
{
    auto *qt = new QTranslator(QCoreApplication::instance());
    if (!qt->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qt"),
            QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete qt;
        return false;
    }
    QCoreApplication::installTranslator(qt);
    return true;
}

std::optional<int> answerInfoOptions(const QStringList &argumentos)
{
    QCoreApplication::setApplicationVersion(QStringLiteral(MIVO_VERSAO_TEXTO));
    QCommandLineParser linha;
    prepareParser(linha);
    linha.parse(argumentos); // anything else is runProgram's to judge
    QString texto;
    if (linha.isSet(QStringLiteral("help")) || linha.isSet(QStringLiteral("help-all")))
        texto = linha.helpText();
    else if (linha.isSet(QStringLiteral("version")))
        texto = QCoreApplication::applicationName() + QLatin1Char(' ')
            + QCoreApplication::applicationVersion() + QLatin1Char('\n');
    else
        return std::nullopt;
    std::fputs(texto.toLocal8Bit().constData(), stdout);
    return 0;
}

int runProgram(const QStringList &argumentos)
{
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Mivo Desktop"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MIVO_VERSAO_TEXTO));
    loadQtTranslations();

    QCommandLineParser linha;
    prepareParser(linha);
    if (!linha.parse(argumentos)) {
        std::fprintf(stderr, "%s\n%s", qPrintable(linha.errorText()), qPrintable(linha.helpText()));
        return 2;
    }

    QString erro;
    const QString caminho
        = linha.isSet(configOption) ? linha.value(configOption) : Settings::resolvePath({});
    if (!settings().load(caminho, &erro)) {
        Prompts::instance().message(erro, QStringLiteral("Mivo Desktop"));
        return 1;
    }

    TfrmConecta connector; // outlives the data module (freed by Fim)
    Fim fim;
    frmPrincipal = new TfrmPrincipal;
    DM = new TDM(&connector);
    DM->mostrarAguarde = [](const QString &mensagem) {
        if (frmPrincipal)
            frmPrincipal->MostrarAguarde(mensagem);
    };
    // Every fetch and store blocks the window: show it with the busy cursor.
    DM->cursorOcupado = [](bool ocupado) {
        if (ocupado)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    frmAguarde = new TfrmAguarde(frmPrincipal);
    // The reusable dialogs and printouts of the other areas are created here, in this order:
    // TfrmDetalhes2, TfrmLista, TfrmVariacoesDet, TfrmRelVendas, TfrmBoleto,
    // TfrmExtratoVendas, TfrmDetalhes.
    frmDetalhes = new TfrmDetalhes(frmPrincipal);
    frmSenha = new TfrmSenha(frmPrincipal); // last

    frmPrincipal->showAsLeft();
    // The first show runs once the window is on screen: log-in, then the city.
    QTimer::singleShot(0, frmPrincipal, &TfrmPrincipal::FormShow);
    return QApplication::exec();
}

} // namespace mivo
