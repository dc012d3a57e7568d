/*
 * Turns a typed item list into item rows and SQL. memoLines splits the text area into lines, and
 * readList checks every line before it returns any ListItem. sqlInsertItems builds one multi-row
 * insert for a slice of items and records their new ids. sqlDeleteIds builds the delete that
 * matches such ids.
 */
#include "variationlist.h"

#include "helpers.h"
#include "recordset.h"

#include <cmath>

namespace mivo
{

namespace
{

constexpr int ItemNameSize = 50; // variation_item.name
constexpr int ItemDescriptionSize = 150; // variation_item.description

QString lineError(int line, const QString &why, const QString &text)
{
    // Gives, for example, "Linha 3: preço inválido", with the offending text on the next line.
    return QStringLiteral("Linha %1: %2\n%3").arg(line).arg(why, text);
}

} // namespace

double halfPrice(double price)
{
    // For 10.25 the cents are 25, which is odd, so the result is 10.26 / 2 = 5.13. For 10.50 the
    // cents are 50, which is even, so the result is 5.25.
    const double cents = std::round((price - std::floor(price)) * 100);
    const bool odd = std::fmod(cents, 2) != 0;
    return odd ? (price + 0.01) / 2 : price / 2;
}

QStringList memoLines(const QString &text)
{
    QString all = text;
    all.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (all.isEmpty())
        return {};
    // Only one trailing break is dropped: "a\nb\n" gives two lines, and a lone break gives one
    // empty line.
    if (all.endsWith(QLatin1Char('\n')))
        all.chop(1);
    return all.split(QLatin1Char('\n'));
}

bool readList(
    const QStringList &lines, const ListOptions &options, QList<ListItem> *items, QString *error)
{
    QList<ListItem> read;
    // The prefix and halving apply only in the name;description;price form. A name-only line is
    // stored as typed, trimmed, with price 0.
    const QString prefix = options.half ? QStringLiteral("1/2 ") : QString();
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        ListItem item;
        if (options.nameOnly) {
            item.name = line;
        } else {
            const QStringList parts = line.split(QLatin1Char(';'));
            // Exactly three parts are required, so a ';' inside the name or description is
            // refused.
            if (parts.size() != 3) {
                *error = lineError(
                    i + 1, QStringLiteral("use o formato nome;descrição;preço"), lines.at(i));
                return false;
            }
            double price = 0;
            if (!br::parseFloat(parts.at(2).trimmed(), &price) || !std::isfinite(price)
                || price < 0) {
                *error = lineError(i + 1, QStringLiteral("preço inválido"), parts.at(2));
                return false;
            }
            // The "1/2 " prefix counts toward the 50-character name limit checked below.
            item.name = prefix + parts.at(0);
            item.description = parts.at(1);
            item.price = options.half ? halfPrice(price) : price;
        }
        if (item.name.size() > ItemNameSize) {
            *error = lineError(i + 1,
                QStringLiteral("nome com mais de %1 caracteres").arg(ItemNameSize), item.name);
            return false;
        }
        if (item.description.size() > ItemDescriptionSize) {
            *error = lineError(i + 1,
                QStringLiteral("descrição com mais de %1 caracteres").arg(ItemDescriptionSize),
                item.description);
            return false;
        }
        read << item;
    }
    *items = read;
    // *items is written only after every line has passed, so on failure it keeps its previous
    // content.
    return true;
}

QString sqlInsertItems(const QString &variationId, const QList<ListItem> &items,
    const ListOptions &options, QStringList *ids)
{
    const QString sep = QStringLiteral(", ");
    QString sql = options.nameOnly
        ? QStringLiteral(
            "insert into variation_item (id, variation_id, name, price, enabled) values ")
        : QStringLiteral("insert into variation_item (id, variation_id, name, description, price, "
                         "enabled) values ");
    for (qsizetype i = 0; i < items.size(); ++i) {
        const ListItem &item = items.at(i);
        // Each row gets a fresh NovoID, appended to *ids in row order.
        const QString id = NovoID();
        ids->append(id);
        if (i > 0)
            sql += sep;
        sql += QLatin1Char('(') + QuotedSQL(id) + sep + QuotedSQL(variationId) + sep
            + QuotedSQL(item.name) + sep;
        // Name-only rows leave out the description and store price 0. Every row is inserted
        // enabled, as 1.
        if (options.nameOnly)
            sql += QStringLiteral("0, 1)");
        else
            sql += QuotedSQL(item.description) + sep + formatarValor(item.price)
                + QStringLiteral(", 1)");
    }
    return sql + QLatin1Char(';');
}

QString sqlDeleteIds(const QString &table, const QStringList &ids)
{
    QStringList quoted;
    quoted.reserve(ids.size());
    for (const QString &id : ids)
        quoted << QuotedSQL(id);
    // The table name goes into the statement unquoted, so only fixed table names are passed in.
    return QStringLiteral("delete from ") + table + QStringLiteral(" where id in (")
        + quoted.join(QStringLiteral(", ")) + QLatin1Char(')');
}

} // namespace mivo
