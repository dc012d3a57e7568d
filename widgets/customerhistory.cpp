/*
 * Keeps one process-wide opener in a function-local static; the setter replaces it, and the open
 * call runs it or returns nullptr while none is set.
 */
#include "customerhistory.h"

namespace mivo
{

namespace
{

CustomerHistoryOpener &installed()
{
    static CustomerHistoryOpener opener;
    return opener;
}

} // namespace

void setCustomerHistoryOpener(CustomerHistoryOpener opener)
{
    installed() = std::move(opener);
}

QWidget *openCustomerHistory(QWidget *owner, QWidget *open, const QString &customerId)
{
    return installed() ? installed()(owner, open, customerId) : nullptr;
}

} // namespace mivo
