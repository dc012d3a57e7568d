#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace mivo
{

// The order history of one app customer. Its window belongs to the orders area and is asked
// for by the customers register, which sees only this; the orders area installs the opener.
// The opener shows the history of `customerId` and returns its window: a new one owned by
// `owner` (it goes when the owner goes), or `open`, when given, with the new customer id
// and brought forward without reading again.
using CustomerHistoryOpener
    = std::function<QWidget *(QWidget *owner, QWidget *open, const QString &customerId)>;

void setCustomerHistoryOpener(CustomerHistoryOpener opener);
// nullptr when no area installed an opener.
QWidget *openCustomerHistory(QWidget *owner, QWidget *open, const QString &customerId);

} // namespace mivo
