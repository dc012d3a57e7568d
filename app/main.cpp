/*
 * Starts the desktop program. A console-only QCoreApplication first answers --help and --version,
 * so no display is needed for them. Then the widget application installs the widget prompts for
 * the run and removes them before returning the exit code.
 */
#include "program.h"
#include "versao.h"
#include "widgetprompts.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("mivo-desktop"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MIVO_VERSAO_TEXTO));
    {
        // --help and --version need no display: answered before the GUI starts.
        QCoreApplication linha(argc, argv);
        mivo::loadQtTranslations();
        if (const auto codigo = mivo::answerInfoOptions(QCoreApplication::arguments()))
            return *codigo;
    }
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("mivo-desktop"));
    mivo::WidgetPrompts janelas;
    mivo::Prompts::install(&janelas);
    const int codigo = mivo::runProgram(QApplication::arguments());
    // Uninstalled while janelas still exists, since the prompts hold its address.
    mivo::Prompts::install(nullptr);
    return codigo;
}
