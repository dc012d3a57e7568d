/*
 * Helpers shared by several registers. They look up a name by id behind the wait popup, show a
 * brief blocking notice, check a password against its confirmation, and choose the digest to
 * store.
 */
#include "reg5apoio.h"

#include "cadastrobase.h"
#include "untAguarde.h"

#include "helpers.h"
#include "recordset.h"
#include "untDM.h"

#include <QLineEdit>
#include <QThread>

namespace reg5
{

QString nomeDoId(const QString &sql, const QString &id, mivo::RecordSet *destino, bool *achou)
{
    if (achou)
        *achou = false;
    // A blank id, a missing destination or no data module gives an empty name, with *achou left
    // false.
    if (id.trimmed().isEmpty() || !destino || !mivo::DM)
        return QString();
    QString nome;
    const bool ok = TfrmCadastro::comAguarde(QString(), [&] {
        QThread::msleep(50); // the popup gets painted before the fetch blocks
        // The SQL ends with the quoted id, so `sql` must finish at the comparison, as in "...
        // where id = ".
        if (!mivo::DM->BuscarDados(QString(), destino, sql + mivo::QuotedSQL(id)))
            return false;
        nome = destino->asString(QStringLiteral("name"));
        return true;
    });
    if (achou)
        *achou = ok;
    return nome;
}

void avisoRapido(const QString &texto)
{
    if (!frmAguarde)
        return;
    frmAguarde->mostrar(texto);
    QThread::msleep(800); // a blocking pause: the notice needs no confirmation
    frmAguarde->fechar();
}

bool senhaAceita(QLineEdit *senha, QLineEdit *confirmacao, bool novaConta)
{
    QString aviso;
    // A mismatch is checked first, so it is reported even when both fields are blank.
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
    // A password made only of blanks counts as blank and keeps the stored digest.
    if (senha.trimmed().isEmpty() || !mivo::DM)
        return gravada;
    return mivo::DM->GerarHashSenha(senha); // the password as typed, blanks included
}

} // namespace reg5
