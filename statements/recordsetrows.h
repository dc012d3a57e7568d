#pragma once

#include "bandedreport.h"

#include <QList>
#include <QString>

#include <functional>

namespace mivo
{
class RecordSet;

// A report's detail rows read in place from a record set: one column per entry, each a
// title and how a row's cell reads.
class RecordSetRows final : public ReportRows
{
public:
    struct Column {
        QString title;
        std::function<QString(const RecordSet &, int row)> text;
    };

    RecordSetRows() = default;
    RecordSetRows(const RecordSet *rows, QList<Column> columns)
        : m_rows(rows)
        , m_columns(std::move(columns))
    {
    }

    int columnCount() const override { return int(m_columns.size()); }
    QString columnTitle(int column) const override { return m_columns.at(column).title; }
    int rowCount() const override;
    QString cellText(int row, int column) const override
    {
        return m_columns.at(column).text(*m_rows, row);
    }

private:
    const RecordSet *m_rows = nullptr;
    QList<Column> m_columns;
};

// Common cell readers: a date field as dd/MM/yyyy, a count with four digits ("0007"), money
// with grouping and two decimals ("1.234,50").
RecordSetRows::Column dateColumn(const QString &title, const QString &field);
RecordSetRows::Column countColumn(const QString &title, const QString &field);
RecordSetRows::Column moneyColumn(const QString &title, const QString &field);

// "1.234,50"
QString moneyText(double value);
// The sum of a numeric field over every row.
double sumOf(const RecordSet &rows, const QString &field);
// A field of the first row as a number (0 when there is none or it is empty).
double firstValue(const RecordSet *rows, const QString &field);

} // namespace mivo
