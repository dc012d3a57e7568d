/*
 * Adapts a RecordSet to Qt's table-model interface and reads every cell on demand through the
 * record set's row accessors. setRecordSet() ties each record-set signal to the matching begin/end
 * pair of QAbstractTableModel and keeps the connections, so a later call can drop them. The
 * effective column list is rebuilt from the chosen columns, or from every field, whenever the
 * record set or the choice changes. m_fieldOf maps each column to the field index that data()
 * reads. The row count is kept locally and changes only inside the insert, remove and reset
 * handlers, so it matches what the views were last told.
 */
#include "recordsetmodel.h"

#include "recordset.h"

#include <QSize>

namespace mivo
{

namespace
{

bool isNumeric(FieldKind kind)
{
    return kind == FieldKind::Integer || kind == FieldKind::Float || kind == FieldKind::Currency;
}

} // namespace

RecordSetModel::RecordSetModel(RecordSet *recordSet, QObject *parent)
    : QAbstractTableModel(parent)
{
    setRecordSet(recordSet);
}

void RecordSetModel::setRecordSet(RecordSet *recordSet)
{
    // The whole switch runs inside one reset, including dropping the old connections, so views
    // never read a half-wired model.
    beginResetModel();
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_rs = recordSet;
    rebuildColumns();
    m_rowCount = m_rs ? m_rs->recordCount() : 0;
    if (m_rs) {
        // aboutToReset opens the reset, and m_resetting records that so dataReset does not open a
        // second one.
        m_connections << connect(m_rs, &RecordSet::aboutToReset, this, [this] {
            if (!m_resetting) {
                m_resetting = true;
                beginResetModel();
            }
        });
        // A dataReset that came without aboutToReset still gets a begin/end pair. The row count is
        // read again only here, after the record set has been refilled.
        m_connections << connect(m_rs, &RecordSet::dataReset, this, [this] {
            if (!m_resetting)
                beginResetModel();
            m_resetting = false;
            m_rowCount = m_rs->recordCount();
            endResetModel();
        });
        m_connections << connect(m_rs, &RecordSet::rowsAboutToBeInserted, this,
            [this](int first, int last) { beginInsertRows(QModelIndex(), first, last); });
        m_connections << connect(m_rs, &RecordSet::rowsInserted, this, [this](int first, int last) {
            m_rowCount += last - first + 1;
            endInsertRows();
        });
        m_connections << connect(m_rs, &RecordSet::rowAboutToBeRemoved, this,
            [this](int row) { beginRemoveRows(QModelIndex(), row, row); });
        m_connections << connect(m_rs, &RecordSet::rowRemoved, this, [this] {
            --m_rowCount;
            endRemoveRows();
        });
        m_connections << connect(m_rs, &RecordSet::rowAboutToMove, this, [this](int from, int to) {
            // Qt's destination is the row the item goes before, counted before the move, while
            // `to` is its row afterwards. Moving row 2 to row 5 passes 6; moving row 5 to row 2
            // passes 2.
            beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
        });
        m_connections << connect(m_rs, &RecordSet::rowMoved, this, [this] { endMoveRows(); });
        m_connections << connect(m_rs, &RecordSet::rowChanged, this, &RecordSetModel::onRowChanged);
        m_connections << connect(
            m_rs, &RecordSet::currentChanged, this, &RecordSetModel::currentRowChanged);
        // The model empties itself when the record set goes away. m_chosen is kept, so a later
        // setRecordSet() resolves the same columns again.
        m_connections << connect(m_rs, &QObject::destroyed, this, [this] {
            beginResetModel();
            m_rowCount = 0;
            m_columns.clear();
            m_fieldOf.clear();
            endResetModel();
        });
    }
    endResetModel();
}

void RecordSetModel::setColumns(const QList<Column> &columns)
{
    beginResetModel();
    m_chosen = columns;
    rebuildColumns();
    endResetModel();
}

QList<RecordSetModel::Column> RecordSetModel::columns() const
{
    return m_columns;
}

void RecordSetModel::rebuildColumns()
{
    m_columns.clear();
    m_fieldOf.clear();
    if (!m_rs)
        return;
    // With no chosen columns, each field becomes a column with its own name and width 0. A chosen
    // column whose field is unknown keeps index -1, and data() returns nothing for it.
    if (m_chosen.isEmpty()) {
        for (int f = 0; f < m_rs->fieldCount(); ++f) {
            const FieldDef &def = m_rs->fieldDef(f);
            m_columns << Column { def.name, def.name, 0, QString() };
            m_fieldOf << f;
        }
    } else {
        for (const Column &c : std::as_const(m_chosen)) {
            m_columns << c;
            m_fieldOf << m_rs->fieldIndex(c.field);
        }
    }
    for (int i = 0; i < m_columns.size(); ++i) {
        Column &c = m_columns[i];
        if (c.caption.isEmpty())
            c.caption = c.field;
        const int f = m_fieldOf[i];
        // An explicit column format wins. Otherwise the field's own format is used, and a Currency
        // field with neither gets the money pattern.
        if (c.displayFormat.isEmpty() && f >= 0) {
            const FieldDef &def = m_rs->fieldDef(f);
            c.displayFormat = def.displayFormat;
            if (c.displayFormat.isEmpty() && def.kind == FieldKind::Currency)
                c.displayFormat = QStringLiteral("R$ #,##0.00");
        }
    }
}

int RecordSetModel::columnWidth(int column) const
{
    return column >= 0 && column < m_columns.size() ? m_columns[column].width : 0;
}

int RecordSetModel::fieldOfColumn(int column) const
{
    return column >= 0 && column < m_fieldOf.size() ? m_fieldOf[column] : -1;
}

int RecordSetModel::currentRow() const
{
    return m_rs ? m_rs->recNo() : -1;
}

void RecordSetModel::setCurrentRow(int row)
{
    // The record set is asked to move only when the row differs. A view that answers
    // currentRowChanged by setting the same row therefore ends the exchange here.
    if (m_rs && row != m_rs->recNo())
        m_rs->setRecNo(row);
}

int RecordSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int RecordSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant RecordSetModel::data(const QModelIndex &index, int role) const
{
    // Rows are checked against the count the views were last told, not against recordCount().
    if (!m_rs || !index.isValid() || index.row() >= m_rowCount
        || index.column() >= m_columns.size())
        return {};
    const int f = m_fieldOf[index.column()];
    if (f < 0)
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        const Column &c = m_columns[index.column()];
        // Only numeric kinds go through the format pattern. Other kinds show the record set's own
        // text even when they have a format. An empty numeric cell shows as an empty string rather
        // than a formatted zero.
        if (!c.displayFormat.isEmpty() && isNumeric(m_rs->fieldDef(f).kind)) {
            if (m_rs->isNullAt(index.row(), f))
                return QString();
            return br::formatNumber(m_rs->numberAt(index.row(), f), c.displayFormat);
        }
        return m_rs->textAt(index.row(), f);
    }
    case Qt::EditRole:
        return m_rs->valueAt(index.row(), f);
    case Qt::TextAlignmentRole:
        if (isNumeric(m_rs->fieldDef(f).kind))
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    case FieldNameRole:
        return m_rs->fieldDef(f).name;
    default:
        return {};
    }
}

QVariant RecordSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    const Column &c = m_columns[section];
    switch (role) {
    case Qt::DisplayRole:
        return c.caption;
    case FieldNameRole:
        return c.field;
    case WidthRole:
        return c.width;
    default:
        return QAbstractTableModel::headerData(section, orientation, role);
    }
}

void RecordSetModel::onRowChanged(int row)
{
    // One signal covers every column of the row. Rows outside the known count, such as -1, are
    // ignored.
    if (row >= 0 && row < m_rowCount && !m_columns.isEmpty())
        emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
}

} // namespace mivo
