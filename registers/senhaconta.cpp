#include "senhaconta.h"

#include "untAguarde.h"

#include "untDM.h"

#include <QLineEdit>
#include <QThread>

namespace senhaconta
{

namespace
{

// A notice in the wait popup for 800 ms; the program does not respond meanwhile.
void avisoRapido(const QString &texto)
{
    if (!frmAguarde)
        return;
    frmAguarde->mostrar(texto);
    QThread::msleep(800); // a blocking pause: the notice needs no confirmation
    frmAguarde->fechar();
}

} // namespace

bool aceita(QLineEdit *senha, QLineEdit *confirmacao, bool novaConta)
{
    QString aviso;
    if (senha->text() != confirmacao->text())
        aviso = QStringLiteral("A confirmação da senhas está incorreta");
    else if (novaConta && senha->text().trimmed().isEmpty())
        aviso = QStringLiteral("A senha não pode ser vazia");
    if (aviso.isEmpty())
        return true;
    avisoRapido(aviso);
    senha->setFocus();
    return false;
}

QString digestParaGravar(const QString &senha, const QString &gravada)
{
    if (senha.trimmed().isEmpty() || !mivo::DM)
        return gravada;
    return mivo::DM->GerarHashSenha(senha); // the password as typed, blanks included
}

} // namespace senhaconta
