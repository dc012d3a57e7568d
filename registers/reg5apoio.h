#pragma once

#include <QString>

class QLineEdit;

namespace mivo
{
class RecordSet;
}

// Small pieces shared by the neighbourhoods, partners, owners and coupons registers.
namespace reg5
{

// The name behind a looked-up id: with the wait popup on screen (its text kept) and a short
// pause so it is painted, fetches `sql` followed by the quoted id into `destino`.
// Sets *achou (when given) to whether the fetch succeeded; the popup closes in every case.
QString nomeDoId(
    const QString &sql, const QString &id, mivo::RecordSet *destino, bool *achou = nullptr);

// A notice in the wait popup for 800 ms; the program does not respond meanwhile.
void avisoRapido(const QString &texto);

// The password rules of partners and owners: the confirmation must match exactly, and a new
// account needs a password that is not blank. A refusal shows its notice, puts the focus on
// the password and returns false.
bool senhaAceita(QLineEdit *senha, QLineEdit *confirmacao, bool novaConta);

// The digest to store: that of the typed password, or `gravada` (the stored one) when the
// password is blank.
QString digestParaGravar(const QString &senha, const QString &gravada);

} // namespace reg5
