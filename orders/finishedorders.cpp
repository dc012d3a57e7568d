/*
 * Helpers shared by the finished-orders and order-history windows: the status selector and what
 * each entry stands for, masked date fields, reading a checked period and building the order
 * statement for it. readPeriod tells the operator about a bad period and returns nothing, so a
 * statement is built only from a valid period. ownCityCondition appends a city restriction to such
 * a statement for restricted sessions.
 */
#include "finishedorders.h"

#include "helpers.h"
#include "prompts.h"
#include "session.h"

#include <QComboBox>
#include <QLineEdit>

using mivo::QuotedSQL;

namespace finishedorders
{

namespace
{

const QString DateFormat = QStringLiteral("dd/MM/yyyy");

} // namespace

QString statusOfSelector(const QString &text)
{
    // The match is exact and case-sensitive; an empty result means no status condition in
    // periodSql.
    if (text == QLatin1String("ENTREGUES"))
        return QStringLiteral("DELIVERED");
    if (text == QLatin1String("REJEITADOS"))
        return QStringLiteral("REJECTED");
    if (text == QLatin1String("DEVOLVIDOS"))
        return QStringLiteral("RETURNED");
    return {};
}

void fillSelector(QComboBox *selector)
{
    selector->clear();
    selector->addItems({ QStringLiteral("ENTREGUES"), QStringLiteral("REJEITADOS"),
        QStringLiteral("DEVOLVIDOS") });
    selector->setCurrentIndex(0);
}

void setMask(QLineEdit *field)
{
    // Each 9 requires a digit, and _ shows the places not yet typed.
    field->setInputMask(QStringLiteral("99/99/9999;_"));
}

void setDate(QLineEdit *field, const QDate &date)
{
    field->setText(date.toString(DateFormat));
}

std::optional<TfrmExtrato::Bounds> readPeriod(QLineEdit *start, QLineEdit *end)
{
    // A partly typed field such as "12/__/____" does not parse and yields an invalid date.
    const QDate first = QDate::fromString(start->text(), DateFormat);
    const QDate last = QDate::fromString(end->text(), DateFormat);
    QString refused;
    if (!first.isValid() || !last.isValid())
        refused = QStringLiteral("Informe uma data válida");
    else if (last < first)
        refused = QStringLiteral("A data inicial deve ser menor que a data final");
    if (!refused.isEmpty()) {
        mivo::Prompts::instance().message(refused);
        start->setFocus();
        return std::nullopt;
    }
    return TfrmExtrato::periodBounds(first, last);
}

QString periodSql(const QString &status, const QString &owner, const QString &ownerId,
    const TfrmExtrato::Bounds &bounds)
{
    QString sql = QStringLiteral(
        "select o.id, o.restaurant_id, o.restaurant_seq as sequencia, o.status, o.total, "
        "o.payment_type, o.created_at, r.name, r.phone, u.name as CliName, u.phone as CliFone "
        "from orders o inner join restaurant r on o.restaurant_id = r.id  inner join user u on "
        "o.user_id = u.id  where");
    // The owner condition is raw SQL text, while its value is always quoted.
    if (status.isEmpty())
        sql += QLatin1Char(' ') + owner + QuotedSQL(ownerId);
    else
        sql += QStringLiteral(" status = ") + QuotedSQL(status) + QStringLiteral("and ") + owner
            + QuotedSQL(ownerId);
    // The bounds are compared as quoted numbers taken from periodBounds.
    sql += QStringLiteral(" and o.created_at between ") + QuotedSQL(QString::number(bounds.start))
        + QStringLiteral(" and ") + QuotedSQL(QString::number(bounds.end))
        + QStringLiteral("order by o.created_at");
    return sql;
}

QString ownCityCondition()
{
    // Unrestricted sessions get no city condition.
    if (!mivo::session().restricted())
        return {};
    return QStringLiteral(" and r.city_id = ") + QuotedSQL(mivo::session().cityId());
}

} // namespace finishedorders
