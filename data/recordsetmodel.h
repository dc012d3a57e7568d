#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>

#include "recordset.h"

namespace mivo
{

// A grid's view of a record set. Cells are read in place from the record set, so a
// million rows cost nothing here. The model follows the record set's signals and
// relays its current record, so a view can keep selection and current record in step:
// call setCurrentRow() when the view's current row changes and follow
// currentRowChanged() to move the view.
class RecordSetModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    struct Column {
        QString field;
        QString caption; // header text; the field name when empty
        int width = 0; // pixels; 0 = let the view decide
        QString displayFormat; // e.g. "R$ #,##0.00" for money; empty = the field's text
    };

    // Extra roles beside Qt::DisplayRole (the shown text) and Qt::EditRole (the value).
    enum Role { FieldNameRole = Qt::UserRole + 1, WidthRole };

    explicit RecordSetModel(RecordSet *recordSet = nullptr, QObject *parent = nullptr);

    void setRecordSet(RecordSet *recordSet);
    RecordSet *recordSet() const { return m_rs; }

    // Every field in order when no columns are set.
    void setColumns(const QList<Column> &columns);
    QList<Column> columns() const;
    int columnWidth(int column) const;
    // The record set's field index shown in a column (-1 when unknown).
    int fieldOfColumn(int column) const;

    int currentRow() const;
    void setCurrentRow(int row);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void currentRowChanged(int row);

private:
    void rebuildColumns();
    void onRowChanged(int row);

    QPointer<RecordSet> m_rs;
    QList<Column> m_chosen;
    QList<Column> m_columns; // the effective columns
    QList<int> m_fieldOf;
    QList<QMetaObject::Connection> m_connections;
    bool m_resetting = false;
    int m_rowCount = 0; // follows the record set's signals, as Qt's model rules want
};

} // namespace mivo
