#include "janelasprompts.h"
#include "programa.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("mivo-desktop"));
    QApplication app(argc, argv);
    mivo::JanelasPrompts janelas;
    mivo::Prompts::install(&janelas);
    const int codigo = mivo::executarPrograma(QApplication::arguments());
    mivo::Prompts::install(nullptr);
    return codigo;
}
