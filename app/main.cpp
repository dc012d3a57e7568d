#include "program.h"
#include "widgetprompts.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("mivo-desktop"));
    QApplication app(argc, argv);
    mivo::WidgetPrompts janelas;
    mivo::Prompts::install(&janelas);
    const int codigo = mivo::runProgram(QApplication::arguments());
    mivo::Prompts::install(nullptr);
    return codigo;
}
