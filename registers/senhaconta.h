#pragma once

#include <QString>

class QLineEdit;

// The password rules of the partners' and owners' accounts.
namespace senhaconta
{

// The confirmation must match exactly, and a new account needs a password that is not
// blank. A refusal shows its notice in the wait popup for 800 ms, puts the focus on the
// password and returns false.
bool aceita(QLineEdit *senha, QLineEdit *confirmacao, bool novaConta);

// The digest to store: that of the typed password, or `gravada` (the stored one) when the
// password is blank.
QString digestParaGravar(const QString &senha, const QString &gravada);

} // namespace senhaconta
