#include "untPrincipal.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    frmPrincipal = new TfrmPrincipal;
    frmPrincipal->showMaximized();
    return app.exec();
}
