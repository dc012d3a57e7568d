/*
 * Supplies a report's cells straight from a RecordSet. Each Column pairs a title with a lambda
 * that reads one cell. The factory functions capture the field name by value and look up its index
 * on every cell read. sumOf and firstValue give totals and single figures from the same record
 * sets.
 */
#include "recordsetrows.h"

#include "recordset.h"

namespace mivo
{

int RecordSetRows::rowCount() const
{
    // A row source without a record set reports no rows, so a default-constructed one is an empty
    // report.
    return m_rows ? m_rows->recordCount() : 0;
}

RecordSetRows::Column dateColumn(const QString &title, const QString &field)
{
    return { title,
        [field](const RecordSet &rs, int row) { return rs.textAt(row, rs.fieldIndex(field)); } };
}

RecordSetRows::Column countColumn(const QString &title, const QString &field)
{
    return { title, [field](const RecordSet &rs, int row) {
                // Zero-padded to four digits: 7 gives "0007", while 12345 keeps all five. The
                // number is truncated to an integer first.
                return QStringLiteral("%1").arg(
                    qint64(rs.numberAt(row, rs.fieldIndex(field))), 4, 10, QLatin1Char('0'));
            } };
}

RecordSetRows::Column moneyColumn(const QString &title, const QString &field)
{
    return { title, [field](const RecordSet &rs, int row) {
                return moneyText(rs.numberAt(row, rs.fieldIndex(field)));
            } };
}

QString moneyText(double value)
{
    return br::formatNumber(value, QStringLiteral("#,##0.00"));
}

double sumOf(const RecordSet &rows, const QString &field)
{
    const int f = rows.fieldIndex(field);
    double sum = 0;
    for (int row = 0; row < rows.recordCount(); ++row)
        sum += rows.numberAt(row, f);
    return sum;
}

double firstValue(const RecordSet *rows, const QString &field)
{
    // A null record set or one with no rows gives 0 instead of reading a row.
    if (!rows || rows->recordCount() == 0)
        return 0;
    return rows->numberAt(0, rows->fieldIndex(field));
}

} // namespace mivo
