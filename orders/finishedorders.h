#pragma once

#include "untExtrato.h" // TfrmExtrato::Bounds, the period rule of every statement

#include <QDate>
#include <QString>

#include <optional>

class QLineEdit;
class QComboBox;

// What the finished-orders and order-history windows share: the status selector, the two
// typed dates and the period statement.
namespace finishedorders
{

// The status a selector text stands for: "ENTREGUES", "REJEITADOS", "DEVOLVIDOS" (exactly);
// empty for any other text.
QString statusOfSelector(const QString &text);
// The three selector entries, "ENTREGUES" first.
void fillSelector(QComboBox *selector);

// Dates are typed as dd/mm/yyyy into masked fields.
void setMask(QLineEdit *field);
void setDate(QLineEdit *field, const QDate &date);
// The period of the two fields. A text that is no date, or an end before the start, is
// told to the operator, the start field gets the focus and nothing is returned.
std::optional<TfrmExtrato::Bounds> readPeriod(QLineEdit *start, QLineEdit *end);

// The orders of a period with the grid's fields. `status` empty: every status. `owner` is
// the condition that picks the orders ("o.restaurant_id = ", "o.user_id = "), `ownerId` its
// value.
QString periodSql(const QString &status, const QString &owner, const QString &ownerId,
    const TfrmExtrato::Bounds &bounds);

// A partner sees his city only: the condition to add to an order statement joined to its
// restaurant `r` (empty for the platform's staff).
QString ownCityCondition();

} // namespace finishedorders
